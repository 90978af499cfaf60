/*
 * Second-generation resampler built on the shared steps. ResizeImageV2 splits the image into
 * channel planes, and ResizePlaneV2 runs DetailResampleV2 either directly (core below 3) or as the
 * core of ResizePlaneByStrategy. DetailResampleV2 enlarges with Catmull-Rom or the tent. For core
 * 3 above 1.5 it then clamps the plane against its own local range with noise, and softens it once
 * a factor reaches 3. The stage count and the memory walk follow the same branches.
 */
#include "engine/DetailResampleV2.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/DericheGaussian.h"
#include "engine/DetailResampleSteps.h"
#include "engine/DetailResampleV1.h"
#include "engine/KernelResample.h"
#include "engine/LocalRangeClamp.h"
#include "engine/Plane.h"
#include "engine/RSProgress.h"
#include "platform/memory/WorkMemory.h"

namespace {

constexpr int kDetailCore = 3;

// Stages of the core above a factor of 1.5: Catmull-Rom and clamp, plus the
// Gaussian from a factor of 3.
int CoreStages(double max) { return 2 + (max >= 3); }

// The memory of DetailResampleV2, in the order it allocates.
void DetailResampleV2Memory(platform::WorkMemory& memory, int dstW, int dstH, int srcW, int srcH, int core) {
    // Uses the same kernel type as DetailResampleV2. The clamp's window height comes from sy as it
    // does there, and the Gaussian is walked only from max 3.
    KernelResampleMemory(memory, srcW, dstW, dstH, 0, std::min(core, 2));
    const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);
    if (core != kDetailCore || f.max <= 1.5)
        return;
    LocalRangeClampMemory(memory, dstW, dstH, dstW, std::max(2, TruncToInt((f.sy - 0.5) * 2)));
    if (f.max >= 3)
        DericheGaussianMemory(memory, dstW, dstH);
}

}  // namespace

int ResizeImageV2(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int color, int dstW,
                  int dstH, int srcW, int srcH, double sharpness, double wf, int noise, int core,
                  CRSProgress* progress) {
    const double cf = ContrastFactor(sharpness);
    // Truncates toward zero: noise 10 gives 3, noise 2 gives 0, noise -4 gives -1.
    const int planeNoise = static_cast<int>(noise / 3.0);

    return ResizeImageByChannels(dst, dstStride, src, srcStride, color, dstW, dstH, srcW, srcH, ProgressPhaseCount2,
                                 progress, [&](std::uint8_t* dstPlane, std::uint8_t* srcPlane) {
                                     return ResizePlaneV2(dstPlane, srcPlane, dstW, dstH, srcW, srcH, cf, wf,
                                                          planeNoise, core, progress);
                                 });
}

int ResizePlaneV2(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH, double cf,
                  double wf, int noise, int core, CRSProgress* progress) {
    g_bResizeOutOfMemory = 0;
    // Cores below 3 skip the strategy and the finishing, so the out-of-memory flag is cleared
    // here, since DetailResampleV2 does not clear it.
    if (core < kDetailCore)
        return DetailResampleV2(dst, src, dstW, dstH, srcW, srcH, cf, wf, core, noise, progress);
    return ResizePlaneByStrategy(
        dst, src, dstW, dstH, srcW, srcH, cf, noise,
        [&](std::uint8_t* d, const std::uint8_t* s, int dw, int dh, int sw, int sh) {
            return DetailResampleV2(d, s, dw, dh, sw, sh, cf, wf, core, noise, progress);
        },
        progress);
}

int DetailResampleV2(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH, double cf,
                     double /*wf*/, int core, double noise, CRSProgress* progress) {
    if (!ValidPlanes(dst, src, dstW, dstH, srcW, srcH))
        return 0;
    // min(core, 2) makes core 3 a Catmull-Rom pass.
    if (!KernelResample(dst, src, srcW, srcH, dstW, dstH, 0, 0.5, std::min(core, 2), progress))
        return 0;
    const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);
    if (core != kDetailCore || f.max <= 1.5)
        return 1;

    // Not capped by the plane: the clamp clips a window wider than the plane.
    const int winW = std::max(2, TruncToInt((f.sx - 0.5) * 2));
    const int winH = std::max(2, TruncToInt((f.sy - 0.5) * 2));
    // The plane is both input and reference, so no reference buffer is allocated.
    if (!LocalRangeClampNoise(dst, dst, dstW, dstH, dstW, winW, winH, f.sx, f.sy, cf, noise, progress))
        return 0;

    // Softening comes only from a factor of 3, matching the extra stage counted by CoreStages.
    if (f.max >= 3) {
        const std::atomic<std::uint8_t> neverAbort{0};
        if (!DericheGaussian(EngineRect{0, 0, dstW, dstH}, dst, &neverAbort, 8, 8, progress))
            return 0;
    }
    return 1;
}

// Example: min 1.2 and max 3 give 2 + 3 + 1 + 1 = 7; with max 2 the core counts 2, giving 6.
int ProgressPhaseCount2(double min, double max) { return StrategyPhaseCount(min, max, CoreStages(max)); }

std::int64_t ResizeImageV2WorkBytes(int color, int dstW, int dstH, int srcW, int srcH, int core, int threads) {
    platform::WorkMemory memory(threads);
    ResizeImageByChannelsMemory(memory, color, dstW, dstH, srcW, srcH, [&](platform::WorkMemory& m) {
        const auto coreMemory = [&](platform::WorkMemory& mm, int dw, int dh, int sw, int sh) {
            DetailResampleV2Memory(mm, dw, dh, sw, sh, core);
        };
        // As in ResizePlaneV2, cores below 3 walk the core alone, without the strategy's
        // temporaries or unsharp steps.
        if (core < kDetailCore)
            coreMemory(m, dstW, dstH, srcW, srcH);
        else
            ResizePlaneByStrategyMemory(m, dstW, dstH, srcW, srcH, coreMemory);
    });
    return memory.Peak();
}
