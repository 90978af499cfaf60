/*
 * First-generation resampler built on the shared steps. ResizeImageV1 turns sharpness into a
 * contrast factor, optionally pre-sharpens each source plane, and sends each plane through
 * ResizePlaneV1, which wraps DetailResampleV1 as the core of ResizePlaneByStrategy.
 * DetailResampleV1 runs one KernelResample pass. For core 3 above a factor of 1.5,
 * SharpenAgainstLocalRange then blurs, clamps against a Catmull-Rom reference, and blurs again.
 * ResizeImageV1WorkBytes walks the same allocations on a WorkMemory.
 */
#include "engine/DetailResampleV1.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "engine/DericheGaussian.h"
#include "engine/DetailResampleSteps.h"
#include "engine/KernelResample.h"
#include "engine/LocalRangeClamp.h"
#include "engine/Plane.h"
#include "engine/RSProgress.h"
#include "engine/Unsharp3x3.h"
#include "platform/memory/WorkMemory.h"

namespace {

constexpr int kDetailCore = 3;
// Core 4 is core 3 with a 3x3 pre-sharpening of each source plane; ResizeImageV1 maps it to core 3
// before any plane is resized.
constexpr int kPresharpenedCore = 4;
constexpr int kLanczosWindow = 1;

// Stages of the detail core above a factor of 1.5: Lanczos, Catmull-Rom
// reference, Gaussian, clamp, Gaussian.
constexpr int kDetailCoreStages = 5;

// The Catmull-Rom reference, the clamp against it, and the two blurs.
int SharpenAgainstLocalRange(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH,
                             const ScaleFactors& f, double cf, CRSProgress* progress) {
    PlaneBuffer reference;
    try {
        // Only this allocation is caught: failure sets g_bResizeOutOfMemory and returns 0 instead
        // of throwing.
        reference = NewPlane(PlaneBytes(dstW, dstH));
    } catch (const std::bad_alloc&) {
        g_bResizeOutOfMemory = 1;
        return 0;
    }
    // Catmull-Rom (type 2, support 0, parameter 0.5) from the source to the destination size gives
    // the values the clamp compares against.
    if (!KernelResample(reference.get(), src, srcW, srcH, dstW, dstH, 0, 0.5, 2, progress))
        return 0;

    // DericheGaussian refuses a null abort pointer, so a byte that is never set is passed, and
    // stopping goes only through progress.
    const std::atomic<std::uint8_t> neverAbort{0};
    const EngineRect whole{0, 0, dstW, dstH};
    // The horizontal parameter comes from sx and the vertical from sy, never below 10. Any factor
    // under 11 gives 10: radius 10 / 10 + 1 = 2, sigma about 0.6.
    if (!DericheGaussian(whole, dst, &neverAbort, std::max(10, TruncToInt(f.sx)), std::max(10, TruncToInt(f.sy)),
                         progress))
        return 0;

    // The window is twice the factor, at least 2 and at most half the plane. Example: sx 3 on a
    // 1000-wide plane gives 6, while a 10-wide plane caps sx 8 at 5.
    const int winW = std::min(dstW / 2, std::max(2, TruncToInt(2 * f.sx)));
    const int winH = std::min(dstH / 2, std::max(2, TruncToInt(2 * f.sy)));
    if (!LocalRangeClamp(dst, reference.get(), dstW, dstH, dstW, winW, winH, f.sx, f.sy, cf, progress))
        return 0;
    // The reference is freed before the final blur, which works on dst alone.
    reference.reset();

    // The final softening always uses 10, 10, whatever the factors.
    return DericheGaussian(whole, dst, &neverAbort, 10, 10, progress) ? 1 : 0;
}

// The memory of DetailResampleV1, in the order it allocates.
void DetailResampleV1Memory(platform::WorkMemory& memory, int dstW, int dstH, int srcW, int srcH, double wf, int core) {
    // As in DetailResampleV1, the detail core's pass is walked with type 3 and support wf + 1, and
    // any other core with its own type and support 0.
    const bool detail = core == kDetailCore;
    if (detail)
        KernelResampleMemory(memory, srcW, dstW, dstH, wf + 1, 3);
    else
        KernelResampleMemory(memory, srcW, dstW, dstH, 0, core);
    if (!detail || ScaleFactorsOf(dstW, dstH, srcW, srcH).max <= 1.5)
        return;
    // Above 1.5, the reference block is held through the Catmull-Rom, blur and clamp walks and
    // given back last.
    const int reference = memory.TakeBlock(static_cast<std::int64_t>(PlaneBytes(dstW, dstH)));
    KernelResampleMemory(memory, srcW, dstW, dstH, 0, 2);
    DericheGaussianMemory(memory, dstW, dstH);
    const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);
    LocalRangeClampMemory(memory, dstW, dstH, dstW, std::min(dstH / 2, std::max(2, TruncToInt(2 * f.sy))));
    memory.GiveBlock(reference);
}

}  // namespace

// Examples: sharpness 50 gives 103 / 28 ≈ 3.68, sharpness 25 gives 103 / 9.25 ≈ 11.1, and
// sharpness 0 gives 103 / 3 ≈ 34.3.
double ContrastFactor(double sharpness) { return 103 / (sharpness * sharpness / 100 + 3); }

double WholeFactorFlag(int dstW, int dstH, int srcW, int srcH) {
    const double qx = static_cast<double>(dstW) / srcW;
    const double qy = static_cast<double>(dstH) / srcH;
    // The doubles are compared exactly: 200 / 100 = 2 is whole and gives 1, while 150 / 100 = 1.5
    // gives 2.
    return (qx == std::trunc(qx) && qy == std::trunc(qy)) ? 1 : 2;
}

int ResizeImageV1(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int color, int dstW,
                  int dstH, int srcW, int srcH, double sharpness, double wf, int noise, int core,
                  CRSProgress* progress) {
    const double cf = ContrastFactor(sharpness);
    const bool presharpen = core == kPresharpenedCore;
    const int planeCore = presharpen ? kDetailCore : core;

    return ResizeImageByChannels(dst, dstStride, src, srcStride, color, dstW, dstH, srcW, srcH, ProgressPhaseCount,
                                 progress, [&](std::uint8_t* dstPlane, std::uint8_t* srcPlane) {
                                     // Pre-sharpening works in place on the channel's source copy
                                     // and gets no progress object, so it adds no reporting stage.
                                     if (presharpen && !Unsharp3x3(srcPlane, srcW, srcH, 25, nullptr))
                                         return 0;
                                     return ResizePlaneV1(dstPlane, srcPlane, dstW, dstH, srcW, srcH, cf, wf, noise,
                                                          planeCore, progress);
                                 });
}

int ResizePlaneV1(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH, double cf,
                  double wf, int noise, int core, CRSProgress* progress) {
    return ResizePlaneByStrategy(
        dst, src, dstW, dstH, srcW, srcH, cf, noise,
        [&](std::uint8_t* d, const std::uint8_t* s, int dw, int dh, int sw, int sh) {
            return DetailResampleV1(d, s, dw, dh, sw, sh, cf, wf, core, progress);
        },
        progress);
}

int DetailResampleV1(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH, double cf,
                     double wf, int core, CRSProgress* progress) {
    g_bResizeOutOfMemory = 0;
    if (!ValidPlanes(dst, src, dstW, dstH, srcW, srcH))
        return 0;
    const bool detail = core == kDetailCore;
    // Core 3 uses kernel type 3 with support wf + 1 and the Lanczos window; for example, wf 2
    // gives support 3.
    const int ok = detail ? KernelResample(dst, src, srcW, srcH, dstW, dstH, wf + 1, kLanczosWindow, 3, progress)
                          : KernelResample(dst, src, srcW, srcH, dstW, dstH, 0, 0.5, core, progress);
    if (!ok)
        return 0;
    const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);
    // cf is checked only on the path that uses it, so other cores, or max <= 1.5, succeed here
    // whatever cf is.
    if (!detail || f.max <= 1.5)
        return 1;
    if (!(cf > 0) || !std::isfinite(cf))
        return 0;
    return SharpenAgainstLocalRange(dst, src, dstW, dstH, srcW, srcH, f, cf, progress);
}

// The detail core counts kDetailCoreStages, 5, whatever the factors.
int ProgressPhaseCount(double min, double max) { return StrategyPhaseCount(min, max, kDetailCoreStages); }

std::int64_t ResizeImageV1WorkBytes(int color, int dstW, int dstH, int srcW, int srcH, double wf, int core,
                                    int threads) {
    platform::WorkMemory memory(threads);
    const bool presharpen = core == kPresharpenedCore;
    const int planeCore = presharpen ? kDetailCore : core;
    // Per channel, the walk takes the pre-sharpening's memory when the core is 4, then the
    // strategy with the V1 core's memory.
    ResizeImageByChannelsMemory(memory, color, dstW, dstH, srcW, srcH, [&](platform::WorkMemory& m) {
        if (presharpen)
            Unsharp3x3Memory(m, srcW, srcH);
        ResizePlaneByStrategyMemory(m, dstW, dstH, srcW, srcH,
                                    [&](platform::WorkMemory& mm, int dw, int dh, int sw, int sh) {
                                        DetailResampleV1Memory(mm, dw, dh, sw, sh, wf, planeCore);
                                    });
    });
    return memory.Peak();
}
