/*
 * Estimates the peak memory of a resize without allocating any pixels. AllocatedBytes replays the
 * resize's steps in order on a WorkMemory counter and reads its peak: the crop's cover, the locks
 * on the source and work bitmaps, then the engine's work or the drawing, then the centre cut. The
 * public functions add the target and the encoder's bytes to that peak and pad it with
 * WithAllocatorShare. FitsInMemory compares the result with the machine's free memory, or with a
 * figure a test set.
 */
#include "core/resize/ResizeMemory.h"

#include <algorithm>
#include <atomic>

#include <tbb/task_arena.h>

#include "core/resize/InterpolMode.h"
#include "core/resize/ResizeBitmap.h"
#include "core/resize/ResizeEngine.h"
#include "engine/DetailResampleV1.h"
#include "engine/DetailResampleV2.h"
#include "engine/SuperResolutionEnlarge.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BitmapLock.h"
#include "platform/imaging/DecodeBudget.h"
#include "platform/imaging/ImageEncoder.h"
#include "platform/memory/WorkMemory.h"

using imaging::ImageShape;
using imaging::LockMode;

namespace {

// A negative value means no test figure is set, so AvailableResizeMemory asks the machine instead.
std::atomic<std::int64_t> g_availableForTests{-1};

// The format of every bitmap the estimate makes itself: the target from tgtW and tgtH, and the
// crop's cover.
constexpr QImage::Format kWorkFormat = QImage::Format_BGR888;

// What the allocators take beside the bytes asked for: pages rounded up, the
// stacks of the threads and the free memory each thread's arena keeps.
std::int64_t WithAllocatorShare(std::int64_t bytes) { return bytes + bytes / 16 + (std::int64_t{1} << 20); }

// The engine call of a mode for the work size, as ResizeBitmap makes it.
std::int64_t EngineWorkBytes(int mode, int dstW, int dstH, int srcW, int srcH, int threads) {
    // SetModeArguments fills the mode's own fields of the call, which the cases below read. A mode
    // without an engine case adds no engine bytes.
    EngineCall call;
    call.dstW = dstW;
    call.dstH = dstH;
    call.srcW = srcW;
    call.srcH = srcH;
    SetModeArguments(mode, call);
    switch (mode) {
    case INTERPOL_ARTIFICIAL_SCENES:
    case INTERPOL_ADVANCED_NATURAL_SCENES:
        return ResizeImageV1WorkBytes(call.colour, dstW, dstH, srcW, srcH, call.wholeFactor, call.core, threads);
    case INTERPOL_NATURAL_SCENES:
        return ResizeImageV2WorkBytes(call.colour, dstW, dstH, srcW, srcH, call.core, threads);
    case INTERPOL_SUPERRES_ARTIFICIAL_SCENES:
    case INTERPOL_SUPERRESOLUTION:
        return SuperResolutionWorkBytes(dstW, dstH, srcW, srcH, call.envelopeContrast, threads);
    default:
        return 0;
    }
}

// The engine on the locked bits of the source and the work picture.
void EngineMemory(platform::WorkMemory& memory, const ImageShape& source, const ImageShape& work, int mode) {
    // Both locks are counted before the engine's bytes are held, so the peak sees all three at
    // once. They are unlocked in the reverse order of locking.
    const std::int64_t from =
        imaging::LockBitsMemory(memory, source.format, source.width, source.height, LockMode::Read);
    const std::int64_t to = imaging::LockBitsMemory(memory, work.format, work.width, work.height, LockMode::Write);
    const platform::HeldWhileRunning engine(
        memory, EngineWorkBytes(mode, work.width, work.height, source.width, source.height, memory.Threads()));
    imaging::UnlockMemory(memory, work.format, work.width, work.height, LockMode::Write, to);
    imaging::UnlockMemory(memory, source.format, source.width, source.height, LockMode::Read, from);
}

// The centre of the cover copied into the target.
void CentreCutMemory(platform::WorkMemory& memory, const ImageShape& target) {
    // Only the target's write lock is counted, on top of whatever the counter already holds.
    const std::int64_t to =
        imaging::LockBitsMemory(memory, target.format, target.width, target.height, LockMode::Write);
    imaging::UnlockMemory(memory, target.format, target.width, target.height, LockMode::Write, to);
}

bool Valid(const ImageShape& shape) { return shape.width > 0 && shape.height > 0; }

// Whether a 24-bit bitmap of the size can be made, as the target and the
// cover are.
bool CanMakeWorkBitmap(int width, int height) {
    return imaging::BitmapSizeAllowed(width, height, imaging::PixelFormat24bppRGB);
}

// What ResizeBitmap allocates at its peak, without the allocators' share.
std::int64_t AllocatedBytes(const ImageShape& source, const ImageShape& target, int mode, int crop) {
    // Zero or negative sizes are refused, and so are modes that neither draw nor run an engine.
    if (!Valid(source) || !Valid(target) || (!IsDrawingMode(mode) && !IsEngineMode(mode)))
        return kCannotBeMade;
    // The counter covers as many threads as the current task arena can run, because per-thread
    // buffers grow the estimate with each thread.
    platform::WorkMemory memory(tbb::this_task_arena::max_concurrency());
    const imaging::Rect whole{0, 0, source.width, source.height};
    ImageShape work = target;
    if (crop) {
        int interW = 0, interH = 0;
        // interW x interH is the cover the source is resized to before its centre is cut. A
        // failure here means no cover can be made.
        if (!CoveringSize(source.width, source.height, target.width, target.height, interW, interH))
            return kCannotBeMade;
        if (IsDrawingMode(mode) && target.format == kWorkFormat) {
            // Only the centre is drawn, straight into the target.
            const imaging::Rect cover{-(interW - target.width) / 2, -(interH - target.height) / 2, interW, interH};
            imaging::DrawImageMemory(memory, target, cover, source, whole, DrawingInterpolation(mode));
            return memory.Peak();
        }
        // The cover must exist as a bitmap of its own, so a cover beyond the largest allowed size
        // refuses the whole output.
        if (!CanMakeWorkBitmap(interW, interH))
            return kCannotBeMade;
        work = {kWorkFormat, interW, interH, false};
        // The cover is held from here on, so the resize and the centre cut below are counted on
        // top of it.
        memory.Hold(imaging::ImageBytes(kWorkFormat, interW, interH));
    }
    if (IsEngineMode(mode))
        EngineMemory(memory, source, work, mode);
    else
        imaging::DrawImageMemory(memory, work, {0, 0, work.width, work.height}, source, whole,
                                 DrawingInterpolation(mode));
    if (crop)
        CentreCutMemory(memory, target);
    return memory.Peak();
}

}  // namespace

ImageShape ShapeOf(const imaging::Bitmap& bitmap) {
    const QImage& image = bitmap.Image();
    return {image.format(), image.width(), image.height(), image.hasAlphaChannel()};
}

std::int64_t ResizeWorkBytes(const ImageShape& source, const ImageShape& target, int mode, int crop) {
    const std::int64_t bytes = AllocatedBytes(source, target, mode, crop);
    // WithAllocatorShare pads the peak. For example, 160 MiB becomes 160 + 160/16 + 1 = 171 MiB.
    return bytes == kCannotBeMade ? kCannotBeMade : WithAllocatorShare(bytes);
}

std::int64_t ResizePeakBytes(const ImageShape& source, int tgtW, int tgtH, int mode, int crop) {
    // The target is checked here because AllocatedBytes only checks the cover. The target's own
    // pixels are not part of AllocatedBytes, so they are added before padding.
    if (!CanMakeWorkBitmap(tgtW, tgtH))
        return kCannotBeMade;
    const std::int64_t work = AllocatedBytes(source, {kWorkFormat, tgtW, tgtH, false}, mode, crop);
    return work == kCannotBeMade ? kCannotBeMade
                                 : WithAllocatorShare(imaging::ImageBytes(kWorkFormat, tgtW, tgtH) + work);
}

std::int64_t OutputPeakBytes(const ImageShape& source, int tgtW, int tgtH, int mode, int crop,
                             const std::string& mimeType) {
    const std::int64_t resize = ResizePeakBytes(source, tgtW, tgtH, mode, crop);
    if (resize == kCannotBeMade)
        return kCannotBeMade;
    const std::int64_t encode = imaging::EncodeWorkBytes(kWorkFormat, tgtW, tgtH, mimeType);
    // The resize's work is over before the target is encoded. The peak is therefore the larger of
    // the two phases, with the target counted once in each, not their sum.
    return std::max(resize, WithAllocatorShare(imaging::ImageBytes(kWorkFormat, tgtW, tgtH) + encode));
}

std::int64_t SavePeakBytes(const ImageShape& picture, const std::string& mimeType) {
    // The picture is already held, so only the encoder's bytes are counted.
    return WithAllocatorShare(imaging::EncodeWorkBytes(picture.format, picture.width, picture.height, mimeType));
}

std::int64_t AvailableResizeMemory() {
    const std::int64_t set = g_availableForTests.load();
    return set >= 0 ? set : imaging::AvailableMemoryBytes();
}

bool FitsInMemory(std::int64_t bytes) {
    // A machine that does not tell its memory gives the largest figure,
    // which an output that cannot be made must not pass either.
    return bytes < kCannotBeMade && bytes <= AvailableResizeMemory();
}

void SetAvailableResizeMemory(std::int64_t bytes) { g_availableForTests.store(bytes); }
