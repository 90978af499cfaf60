/*
 * Shared steps of the detail resamplers. ResizeImageByChannels walks an interleaved image one
 * channel at a time: it copies the channel into a tight plane, hands it to a caller-supplied
 * resizer and copies the result back. ResizePlaneByStrategy uses the two scale factors to choose
 * between area reduction, a single core pass, or a core pass followed by area reduction, then
 * finishes with sharpening or noise. StrategyPhaseCount counts the reporting stages these paths
 * run. The two *Memory functions take and give the same blocks on a WorkMemory, in the same order.
 */
#include "engine/DetailResampleSteps.h"

#include <algorithm>
#include <cmath>

#include "engine/AreaResample.h"
#include "engine/GaussianNoise.h"
#include "engine/ParallelRows.h"
#include "engine/Plane.h"
#include "engine/RSProgress.h"
#include "engine/Unsharp3x3.h"
#include "platform/memory/WorkMemory.h"

// Example: 300x150 from 100x100 gives sx 3, sy 1.5, min 1.5 and max 3. Dividing by srcW and srcH
// relies on callers having checked them positive, as ValidPlanes does.
ScaleFactors ScaleFactorsOf(int dstW, int dstH, int srcW, int srcH) {
    ScaleFactors f;
    f.sx = static_cast<double>(dstW) / srcW;
    f.sy = static_cast<double>(dstH) / srcH;
    f.min = std::min(f.sx, f.sy);
    f.max = std::max(f.sx, f.sy);
    return f;
}

bool ValidPlanes(const std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH) {
    return dst && src && dstW > 0 && dstH > 0 && srcW > 0 && srcH > 0;
}

namespace {

// Byte `channel` of every pixel of `rows` rows into a tight plane, reporting
// after each row.
int CopyChannelIn(std::uint8_t* plane, const std::uint8_t* bits, long long stride, int channels, int channel, int width,
                  int rows, CRSProgress* progress) {
    // The int result of ParallelLinesInOrder is returned unchanged, and callers treat 0 as a stop,
    // leaving the channel plane incomplete.
    return ParallelLinesInOrder(
        rows, width,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                // y * stride is computed in long long because stride is long long. The channel
                // offset picks one byte within each pixel of `channels` bytes.
                const std::uint8_t* in = bits + y * stride + channel;
                std::uint8_t* out = plane + PlaneBytes(y, width);
                for (int x = 0; x < width; ++x)
                    out[x] = in[static_cast<std::ptrdiff_t>(x) * channels];
            }
        },
        [&](int y) { return ReportRow(progress, y, rows); });
}

// A tight plane into byte `channel` of every pixel. Rows are written in
// blocks ahead of their reports, so a stop may leave up to a block of rows
// past the stopping one written.
int CopyChannelOut(std::uint8_t* bits, long long stride, int channels, int channel, const std::uint8_t* plane,
                   int width, int rows, CRSProgress* progress) {
    return ParallelLinesInOrder(
        rows, width,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                std::uint8_t* out = bits + y * stride + channel;
                const std::uint8_t* in = plane + PlaneBytes(y, width);
                for (int x = 0; x < width; ++x)
                    out[static_cast<std::ptrdiff_t>(x) * channels] = in[x];
            }
        },
        [&](int y) { return ReportRow(progress, y, rows); });
}

int AreaReduceBoth(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH,
                   CRSProgress* progress) {
    // The horizontal pass runs first, into a dstW x srcH temporary, so the vertical pass works on
    // rows that are already narrowed. Example: 400x300 to 100x75 goes 400x300 -> 100x300 ->
    // 100x75.
    const PlaneBuffer temp = NewPlane(PlaneBytes(dstW, srcH));
    return AreaResampleHorizontal(temp.get(), src, srcW, srcH, dstW, progress) &&
           AreaResampleVertical(dst, temp.get(), dstW, srcH, dstH, progress);
}

// One axis enlarged a lot and the other little or reduced: the core takes
// the less enlarged axis to 1.5 times its size, the area reduction brings it
// down to the target.
int CoreThenAreaReduce(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH,
                       const ScaleFactors& f, const PlaneResampler& core, CRSProgress* progress) {
    // sx and sy are never equal here: equal factors make min equal max, and the caller sends those
    // to the single core pass. Example: 100x100 to 300x120 has sy 1.2 < sx 3, so the core makes
    // 300x150 and the vertical area pass takes 150 rows down to 120.
    if (f.sy < f.sx) {
        const int interH = TruncToInt(1.5 * srcH);
        const PlaneBuffer temp = NewPlane(PlaneBytes(dstW, interH));
        return core(temp.get(), src, dstW, interH, srcW, srcH) &&
               AreaResampleVertical(dst, temp.get(), dstW, interH, dstH, progress);
    }
    // Here sx is the smaller factor. Example: 100x100 to 120x300 enlarges to 150x300, then the
    // horizontal area pass narrows 150 columns to 120.
    const int interW = TruncToInt(1.5 * srcW);
    const PlaneBuffer temp = NewPlane(PlaneBytes(interW, dstH));
    return core(temp.get(), src, interW, dstH, srcW, srcH) &&
           AreaResampleHorizontal(dst, temp.get(), interW, dstH, dstW, progress);
}

}  // namespace

int ResizeImageByChannels(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int color, int dstW,
                          int dstH, int srcW, int srcH, int (*phaseCount)(double min, double max),
                          CRSProgress* progress, const ChannelResizer& resizeChannel) {
    // Cleared on entry, so after a failure only a stage of this call can have set it.
    g_bResizeOutOfMemory = 0;
    // The planes of every stage and channel come from one arena for the call.
    const PlaneArenaScope arena;
    const int channels = color ? 3 : 1;
    // Row sizes are computed in long long so srcW * channels cannot overflow int. A stride shorter
    // than a row is refused before anything is allocated.
    if (!ValidPlanes(dst, src, dstW, dstH, srcW, srcH) || dstStride < static_cast<long long>(dstW) * channels ||
        srcStride < static_cast<long long>(srcW) * channels)
        return 0;
    if (progress) {
        const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);
        progress->m_nPhases = phaseCount(f.min, f.max) * channels;
    }

    // Channels run one after another, so an early return leaves the earlier channels written into
    // dst and the later ones untouched.
    for (int channel = 0; channel < channels; ++channel) {
        PlaneBuffer source = NewPlane(PlaneBytes(srcW, srcH));
        if (!CopyChannelIn(source.get(), src, srcStride, channels, channel, srcW, srcH, progress))
            return 0;
        const PlaneBuffer result = NewPlane(PlaneBytes(dstW, dstH));
        if (!resizeChannel(result.get(), source.get()))
            return 0;
        // The source plane is released before the copy-out, so only the result plane is held
        // during the last stage.
        source.reset();
        if (!CopyChannelOut(dst, dstStride, channels, channel, result.get(), dstW, dstH, progress))
            return 0;
    }
    return 1;
}

int ResizePlaneByStrategy(std::uint8_t* dst, const std::uint8_t* src, int dstW, int dstH, int srcW, int srcH, double cf,
                          int noise, const PlaneResampler& core, CRSProgress* progress) {
    g_bResizeOutOfMemory = 0;
    // !(cf > 0) also rejects NaN, and isfinite rejects infinity; cf divides both finishing
    // strengths below.
    if (!ValidPlanes(dst, src, dstW, dstH, srcW, srcH) || !(cf > 0) || !std::isfinite(cf))
        return 0;
    const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);

    // Factor bands, for example: max 0.4 reduces both axes by area; max 1.2 or min 1.8 takes one
    // core pass; max 3 with min 1.2 takes the core, then area reduction.
    if (f.max <= 0.5) {
        if (!AreaReduceBoth(dst, src, dstW, dstH, srcW, srcH, progress) || !Unsharp3x3(dst, dstW, dstH, 25, progress))
            return 0;
    } else if (f.max <= 1.5 || f.min > 1.5) {
        if (!core(dst, src, dstW, dstH, srcW, srcH))
            return 0;
    } else if (!CoreThenAreaReduce(dst, src, dstW, dstH, srcW, srcH, f, core, progress)) {
        return 0;
    }

    // Since max <= 0.5 implies min <= 0.5, the area branch always gets this second sharpening too.
    // Example: sharpness 50 gives cf 103 / 28 ≈ 3.68 and strength trunc(13.6) = 13.
    if (f.min <= 0.5)
        return Unsharp3x3(dst, dstW, dstH, TruncToInt(50 / cf), progress);
    // Example with cf 3.68 and min 1.2: trunc(2.7 * 20 / 1.918) = trunc(28.2) = 28. Only min of
    // 1.5 or more reaches the noise step below, whose call returns nothing to check.
    if (f.min < 1.5)
        return Unsharp3x3(dst, dstW, dstH, TruncToInt((f.min + 1.5) * 20 / std::sqrt(cf)), progress);
    AddGaussianNoise(dst, PlaneBytes(dstW, dstH), noise);
    return 1;
}

// Each term is one reporting stage, starting with the two channel copies. Example: min 1.2, max 3
// and coreStages 5 give 2 + 5 + 1 (area reduction) + 1 (final unsharp) = 9; min 1.8 with max 3
// gives 7; min 0.9 with max 1.2 gives 4.
int StrategyPhaseCount(double min, double max, int coreStages) {
    const int copies = 2;
    if (max <= 0.5)
        return copies + 4;  // area horizontal, area vertical, unsharp 25, final unsharp
    if (max <= 1.5)
        return copies + 1 + (min < 1.5);
    // min equal to 1.5 with a larger max still runs the area reduction (the <= term) but not the
    // final unsharp (the < term), matching the tests in ResizePlaneByStrategy.
    return copies + coreStages + (min <= 1.5) + (min < 1.5);
}

void ResizeImageByChannelsMemory(platform::WorkMemory& memory, int color, int dstW, int dstH, int srcW, int srcH,
                                 const ChannelMemory& resizeChannel) {
    if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0)
        return;
    // For each channel, the source and result planes are held while the resizer's memory is
    // walked, then both are given back. EndArena corresponds to the PlaneArenaScope of
    // ResizeImageByChannels.
    for (int channel = 0; channel < (color ? 3 : 1); ++channel) {
        const int source = memory.TakeBlock(static_cast<std::int64_t>(PlaneBytes(srcW, srcH)));
        const int result = memory.TakeBlock(static_cast<std::int64_t>(PlaneBytes(dstW, dstH)));
        resizeChannel(memory);
        memory.GiveBlock(source);
        memory.GiveBlock(result);
    }
    memory.EndArena();
}

void ResizePlaneByStrategyMemory(platform::WorkMemory& memory, int dstW, int dstH, int srcW, int srcH,
                                 const CoreMemory& core) {
    if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0)
        return;
    const ScaleFactors f = ScaleFactorsOf(dstW, dstH, srcW, srcH);
    if (f.max <= 0.5) {
        // The area branch's only block is AreaReduceBoth's dstW x srcH temporary. The
        // Unsharp3x3Memory call here stands for the Unsharp3x3 25 step.
        memory.GiveBlock(memory.TakeBlock(static_cast<std::int64_t>(PlaneBytes(dstW, srcH))));
        Unsharp3x3Memory(memory, dstW, dstH);
    } else if (f.max <= 1.5 || f.min > 1.5) {
        core(memory, dstW, dstH, srcW, srcH);
    } else {
        // CoreThenAreaReduce's temporary at 1.5 times the less enlarged axis.
        const int interW = f.sy < f.sx ? dstW : TruncToInt(1.5 * srcW);
        const int interH = f.sy < f.sx ? TruncToInt(1.5 * srcH) : dstH;
        const int temp = memory.TakeBlock(static_cast<std::int64_t>(PlaneBytes(interW, interH)));
        core(memory, interW, interH, srcW, srcH);
        memory.GiveBlock(temp);
    }
    // This is the final Unsharp3x3 for any min below 1.5; the noise finish takes no block.
    if (f.min < 1.5)
        Unsharp3x3Memory(memory, dstW, dstH);
}
