/*
 * Enlarges a top-down BGR image in stages: it validates the request, derives a plan from the
 * sizes, resamples with the Lanczos resampler (or copies rows when sizes match), then moves the
 * luminance into a 16-padded plane for smoothing, an optional Gaussian, an unsharp mask and an
 * optional envelope stretch, before merging it back into the destination. Every stage shares the
 * same abort flag and the global out-of-memory flag, and the call returns 0 at the first stop.
 * SuperResolutionWorkBytes replays the same stages and plane lifetimes against a WorkMemory model
 * to predict peak use.
 */
#include "engine/SuperResolutionEnlarge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/DirectionalSmooth.h"
#include "engine/Plane.h"
#include "engine/RSProgress.h"
#include "engine/SuperResColour.h"
#include "engine/SuperResEnvelope.h"
#include "engine/SuperResGaussian.h"
#include "engine/SuperResLanczos.h"
#include "platform/memory/WorkMemory.h"

namespace {

constexpr int kConfidenceThreshold = 55;  // at least 5 of the 9 votes
constexpr int kStrengthThreshold = 15;
constexpr int kMaxSmoothingPasses = 4;
constexpr double kSmoothingSigma = 0.80;
constexpr int kMaxSide = 1 << 30;  // keeps the padded sizes and the band arithmetic in int

// Rounds up to a multiple of 16 in 64-bit arithmetic, e.g. 1000 becomes (1015 / 16) * 16 = 1008.
int Padded(int size) { return static_cast<int>((static_cast<long long>(size) + 15) / 16 * 16); }

// Without a progress object there is nothing to report and no one to refuse, so the call goes on;
// otherwise a 0 answer stops it.
bool Report(CRSProgress* progress, int percent) { return !progress || progress->Progress(percent) != 0; }

// The tables built once for the process: colours, gradient classes, roots.
constexpr std::int64_t kSharedTableBytes = std::int64_t{1} << 20;

bool ValidRequest(const SuperResolutionParams& p) {
    if (!p.dst || !p.src || p.dstW <= 0 || p.dstH <= 0 || p.srcW <= 0 || p.srcH <= 0)
        return false;
    // The stride checks below multiply in long long, so 3 * width cannot overflow int even at
    // kMaxSide.
    if (p.dstW > kMaxSide || p.dstH > kMaxSide || p.srcW > kMaxSide || p.srcH > kMaxSide)
        return false;
    // Top-down rows of three bytes per pixel.
    return p.dstStride >= 3LL * p.dstW && p.srcStride >= 3LL * p.srcW;
}

}  // namespace

// Example: 100x100 to 300x200 gives scale 2.5, wholeScale 2, one smoothing pass with sigma 0.8,
// base 50 (halved to 25 with envelope contrast, giving amount 64), unsharp sigma 2.5, envelope
// radius min(100, 2) = 2 and contrast threshold about 31.6.
SuperResolutionPlan PlanSuperResolution(int srcW, int srcH, int dstW, int dstH, int envelopeContrast) {
    SuperResolutionPlan plan;
    const double sx = static_cast<double>(dstW) / srcW;
    const double sy = static_cast<double>(dstH) / srcH;
    plan.scale = (sx + sy) / 2;
    plan.wholeScale = static_cast<int>(plan.scale);
    plan.smoothingPasses = std::clamp(plan.wholeScale - 1, 0, kMaxSmoothingPasses);
    plan.gaussianSigma = plan.smoothingPasses > 0 ? kSmoothingSigma : 0.0;
    int base = plan.smoothingPasses > 0 ? 50 : 30;
    if (envelopeContrast)
        base /= 2;
    // Without smoothing the base is 30, giving 76, or 38 when halved.
    plan.unsharpAmount = static_cast<int>(base * 256.0 / 100);
    plan.unsharpSigma = std::trunc(plan.scale * 100) / 100;
    plan.envelopeRadius = std::min(std::min(dstW, dstH) / 2, plan.wholeScale);
    plan.contrastThreshold = std::sqrt(plan.scale) * 2 * 1000 / 100;
    return plan;
}

int SuperResolutionEnlarge(SuperResolutionParams p) {
    // Cleared first, because stopped() reads this flag and a value left over from an earlier call
    // would end this one.
    g_bResizeOutOfMemory = 0;
    if (!ValidRequest(p))
        return 0;
    // The planes of every stage come from one arena for the call.
    const PlaneArenaScope arena;
    CRSProgress* progress = p.progress;
    if (progress)
        progress->m_nPhases = 1;
    const SuperResolutionPlan plan = PlanSuperResolution(p.srcW, p.srcH, p.dstW, p.dstH, p.envelopeContrast);
    const SuperRes::AbortFlag ownAbort{0};
    // With no progress object, a local zero flag still gives the filters a flag to test; nothing
    // here sets it.
    const SuperRes::AbortFlag* abort = progress ? progress->GetCancelFlag() : &ownAbort;
    // Also covers the stages whose results are not checked, which can only signal failure through
    // these two flags.
    auto stopped = [&] { return SuperRes::Stopped(abort) || g_bResizeOutOfMemory; };
    if (!Report(progress, 0))
        return 0;
    // The shared tables are built once for the process, on first use.
    if (!Report(progress, 10))
        return 0;

    // Equal sizes copy only 3 * dstW bytes per row, leaving any stride padding in the destination
    // untouched.
    if (p.dstW == p.srcW && p.dstH == p.srcH) {
        for (int y = 0; y < p.dstH; ++y)
            std::memcpy(p.dst + static_cast<std::ptrdiff_t>(y) * p.dstStride,
                        p.src + static_cast<std::ptrdiff_t>(y) * p.srcStride, 3 * static_cast<std::size_t>(p.dstW));
    } else {
        SuperRes::ResampleParams r;
        r.colour = 1;
        r.dst = p.dst;
        r.src = p.src;
        r.srcW = p.srcW;
        r.srcH = p.srcH;
        r.srcStride = p.srcStride;
        r.dstW = p.dstW;
        r.dstH = p.dstH;
        r.dstStride = p.dstStride;
        r.support = 4.0;
        r.window = 1.0;
        r.type = 3;
        r.parallel = true;
        r.abort = abort;
        if (!SuperRes::ResampleLanczos(r))
            return 0;
    }
    if (!Report(progress, 20))
        return 0;

    // The plane covers the padded area; split and merge run over h16 / kBlockRows row blocks.
    const int w16 = Padded(p.dstW), h16 = Padded(p.dstH);
    const std::size_t planeBytes = PlaneBytes(w16, h16);
    // Only the luminance is enhanced: the chrominance stays in the resampled
    // image until the way back, so only the Y plane is kept.
    auto lumaPlane = SuperRes::TryAllocatePlane(planeBytes);
    if (!lumaPlane)
        return 0;
    SuperRes::ColourPlanes colour{lumaPlane.get(), nullptr, nullptr, w16, h16};
    const SuperRes::PlaneSplitJob split{colour, p.dst, p.dstStride, p.dstW, p.dstH, abort};
    ParallelFor(0, h16 / SuperRes::kBlockRows, [&](int first, int end) {
        for (int b = first; b < end; ++b)
            SuperRes::SplitPlanesChunk(split, b);
    });
    if (stopped() || !Report(progress, 30) || !Report(progress, 40))
        return 0;

    std::uint8_t* luma = colour.y;
    DirectionalSmooth(luma, w16, h16, kConfidenceThreshold, kStrengthThreshold, plan.smoothingPasses, true, abort);
    if (stopped() || !Report(progress, 50))
        return 0;

    // A false result from the Gaussian ends the call without checking the flags.
    if (plan.smoothingPasses > 0 && !SuperRes::RecursiveGaussian(w16, h16, w16, luma, plan.gaussianSigma, abort))
        return 0;
    if (!Report(progress, 60))
        return 0;

    SuperRes::UnsharpMask(luma, w16, h16, plan.unsharpAmount, plan.unsharpSigma, 0, true, abort);
    if (stopped() || !Report(progress, 70))
        return 0;

    if (p.envelopeContrast) {
        // The envelopes (local minimum, maximum and mean) are read from the
        // unsharpened luminance while the stretched one goes to a new plane.
        auto stretched = SuperRes::TryAllocatePlane(planeBytes);
        // A second plane is needed because the stretch reads the unsharpened luminance while
        // writing the stretched one.
        if (!stretched || !SuperRes::StretchToEnvelopes(stretched.get(), luma, w16, h16, plan.envelopeRadius,
                                                        plan.contrastThreshold, abort))
            return 0;
        // The stretched plane replaces the luminance that the merge reads.
        lumaPlane = std::move(stretched);
        colour.y = luma = lumaPlane.get();
    }
    if (!Report(progress, 90))
        return 0;

    // Cb and Cr stay null, so the merge takes only the luminance plane.
    const SuperRes::PlaneMergeJob merge{colour, p.dst, p.dstStride, p.dstW, p.dstH};
    ParallelFor(0, h16 / SuperRes::kBlockRows, [&](int first, int end) {
        for (int b = first; b < end; ++b)
            SuperRes::MergePlanesChunk(merge, b);
    });
    if (!Report(progress, 100))
        return 0;
    return 1;
}

// Returns 0 for sizes the enlargement itself would refuse.
std::int64_t SuperResolutionWorkBytes(int dstW, int dstH, int srcW, int srcH, int envelopeContrast, int threads) {
    platform::WorkMemory memory(threads);
    if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0 || dstW > kMaxSide || dstH > kMaxSide)
        return 0;
    const SuperResolutionPlan plan = PlanSuperResolution(srcW, srcH, dstW, dstH, envelopeContrast);
    memory.Hold(kSharedTableBytes);
    if (dstW != srcW || dstH != srcH)
        SuperRes::ResampleLanczosMemory(memory, srcW, dstW, dstH, 4.0);
    const int w16 = Padded(dstW), h16 = Padded(dstH);
    const auto planeBytes = static_cast<std::int64_t>(PlaneBytes(w16, h16));
    // The luminance block is taken before the filters' own holdings, so the peak counts it beneath
    // each of them.
    int luma = memory.TakeBlock(planeBytes);
    DirectionalSmoothMemory(memory, w16, h16, plan.smoothingPasses);
    if (plan.smoothingPasses > 0)
        SuperRes::RecursiveGaussianMemory(memory, w16, h16);
    SuperRes::UnsharpMaskMemory(memory, w16, h16);
    if (envelopeContrast) {
        // The stretched plane is taken before the luminance is given back, so the peak counts both
        // planes at once, as in the enlargement.
        const int stretched = memory.TakeBlock(planeBytes);
        SuperRes::StretchToEnvelopesMemory(memory, w16);
        memory.GiveBlock(luma);
        luma = stretched;
    }
    memory.GiveBlock(luma);
    memory.EndArena();
    return memory.Peak();
}
