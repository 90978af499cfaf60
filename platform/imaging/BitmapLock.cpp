/*
 * Carries a lock from start to end. Begin points Scan0 into the bitmap's own pixels when they are
 * already BGR888; otherwise it builds a BGR888 buffer, zeroed for Write or a converted copy of the
 * rectangle for Read and ReadWrite. Unlock, for write modes, converts that buffer back to the
 * bitmap's format and copies it into the rectangle, then clears the lock flag on both the lock and
 * the bitmap. The second block models the memory these steps hold in a WorkMemory: LockBitsMemory
 * follows Begin and UnlockMemory follows Unlock.
 */
#include "platform/imaging/BitmapLock.h"

#include <cstring>

#include "platform/memory/WorkMemory.h"

namespace imaging {

// Unlock returns at once when the lock has already ended, so an explicit Unlock followed by
// destruction writes back only once.
BitmapLock::~BitmapLock() { Unlock(); }

bool BitmapLock::Begin() {
    QImage& image = bitmap_->image_;
    const bool writes = mode_ != LockMode::Read;
    if (image.format() == QImage::Format_BGR888) {
        // In place. Writing detaches pixels shared with clones first; reading
        // leaves them shared.
        std::uint8_t* bits = writes ? image.bits() : const_cast<std::uint8_t*>(image.constBits());
        if (!bits)
            return false;
        stride_ = image.bytesPerLine();
        // The casts come before the multiply so that large images do not overflow int. For x=10,
        // y=2 and a stride of 3000, Scan0 lies 2*3000+10*3 = 6030 bytes past the first pixel.
        scan0_ = bits + static_cast<std::ptrdiff_t>(rect_.y) * stride_ + static_cast<std::ptrdiff_t>(rect_.x) * 3;
        return true;
    }
    // A pure Write never reads the old pixels; because the buffer starts at zero, any pixel the
    // caller leaves unwritten comes back black on Unlock.
    if (mode_ == LockMode::Write) {
        buffer_ = QImage(rect_.width, rect_.height, QImage::Format_BGR888);
        if (buffer_.isNull())
            return false;
        buffer_.fill(0);
    } else {
        buffer_ = image.copy(rect_.x, rect_.y, rect_.width, rect_.height).convertToFormat(QImage::Format_BGR888);
        if (buffer_.isNull())
            return false;
    }
    scan0_ = buffer_.bits();
    stride_ = buffer_.bytesPerLine();
    return scan0_ != nullptr;
}

bool BitmapLock::WriteBack() {
    QImage& image = bitmap_->image_;
    QImage converted;
    // Indexed and one-bit formats convert with the bitmap's own colour table, so the indices
    // written back refer to its palette.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB)
        converted = buffer_.convertToFormat(image.format(), image.colorTable());
    else
        converted = buffer_.convertToFormat(image.format());
    std::uint8_t* dst = image.bits();
    if (converted.isNull() || !dst)
        return false;
    const int depth = image.depth();
    // Pixels of whole bytes are copied row by row. For RGB32 (depth 32), x=10 and width 100, each
    // row starts 40 bytes in and copies 400 bytes.
    if (depth >= 8) {
        const std::size_t rowBytes = static_cast<std::size_t>(rect_.width) * (depth / 8);
        const std::size_t offset = static_cast<std::size_t>(rect_.x) * (depth / 8);
        for (int y = 0; y < rect_.height; ++y)
            std::memcpy(dst + static_cast<std::ptrdiff_t>(rect_.y + y) * image.bytesPerLine() + offset,
                        converted.constScanLine(y), rowBytes);
    } else {
        // Below 8 bits several pixels share a byte, so each one is set by its index.
        for (int y = 0; y < rect_.height; ++y)
            for (int x = 0; x < rect_.width; ++x)
                image.setPixel(rect_.x + x, rect_.y + y, converted.pixelIndex(x, y));
    }
    return true;
}

bool BitmapLock::Unlock() {
    if (!locked_)
        return true;
    bool ok = true;
    // A null buffer means the lock was in place, and any writes are already in the bitmap.
    if (mode_ != LockMode::Read && !buffer_.isNull()) {
        try {
            ok = WriteBack();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    buffer_ = QImage();
    scan0_ = nullptr;
    // Clearing both flags makes a later Unlock a no-op and lets the bitmap be locked again.
    locked_ = false;
    bitmap_->locked_ = false;
    return ok;
}

}  // namespace imaging

namespace imaging {

std::int64_t ImageBytes(QImage::Format format, int width, int height) {
    const std::int64_t bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Each row is rounded up to 32 bits. For 24-bit pixels and width 10: (240+31)/32 = 8 words,
    // which is 32 bytes per row.
    return (std::int64_t{width} * bits + 31) / 32 * 4 * height;
}

void ConversionMemory(platform::WorkMemory& memory, QImage::Format from, QImage::Format to, int width, int height) {
    const std::int64_t copy = ImageBytes(from, width, height), converted = ImageBytes(to, width, height);
    const std::int64_t pixels = std::int64_t{width} * height;
    const int fromBits = QImage::toPixelFormat(from).bitsPerPixel(), toBits = QImage::toPixelFormat(to).bitsPerPixel();
    // Qt converts a large picture on the threads of its pool, each with a
    // stack and allocator arena it keeps.
    static const char conversionThreads = 0;
    memory.KeepPerThread(&conversionThreads, std::int64_t{256} << 10);
    memory.Hold(copy);
    // For RGB32 to BGR888 at 1000x1000, the copy is 4,000,000 bytes and the converted image
    // 3,000,000. The model holds 250,000 of scratch, then releases 1,250,000, which leaves
    // 3,000,000 held.
    if (fromBits >= 24 && toBits <= fromBits) {
        // In place, in parallel segments with a little scratch each; the
        // pixels shrink to the new size.
        memory.Hold(pixels / 4);
        memory.Release(pixels / 4 + copy - converted);
        return;
    }
    // Beside the copy, through rows of 32-bit pixels for the smaller formats.
    memory.Hold(converted + pixels);
    memory.Release(copy + pixels);
}

std::int64_t LockBitsMemory(platform::WorkMemory& memory, QImage::Format format, int width, int height, LockMode mode) {
    // Nothing is held, so UnlockMemory gets 0 and releases nothing.
    if (format == QImage::Format_BGR888)
        return 0;  // in place
    const std::int64_t buffer = ImageBytes(QImage::Format_BGR888, width, height);
    if (mode == LockMode::Write)
        memory.Hold(buffer);
    else
        ConversionMemory(memory, format, QImage::Format_BGR888, width, height);
    return buffer;
}

void UnlockMemory(platform::WorkMemory& memory, QImage::Format format, int width, int height, LockMode mode,
                  std::int64_t held) {
    // A read lock converts nothing back. The hold is scoped to this block, so the write-back's
    // peak is counted before the buffer is released.
    if (held > 0 && mode != LockMode::Read) {
        // The buffer converted back beside it.
        const platform::HeldWhileRunning back(memory, ImageBytes(format, width, height));
    }
    memory.Release(held);
}

}  // namespace imaging
