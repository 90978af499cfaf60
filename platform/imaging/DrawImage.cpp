/*
 * Draws a rectangle of one bitmap, scaled, into the part of a target it covers, and estimates the
 * memory that takes. SourceLayoutOf decides whether the resampler reads the source's own bytes or
 * a converted copy, and SourceView turns that into a ResampleSource. DrawImage locks only the
 * visible part and resamples that window of the whole scaled picture. Sources with alpha are
 * resampled into a premultiplied buffer first, then composed over the locked pixels.
 * DrawImageMemory takes and releases memory in the same order that DrawImage holds its copy, lock
 * and buffer.
 */
#include "platform/imaging/DrawImage.h"

#include <algorithm>
#include <new>
#include <vector>

#include <QtGlobal>

#include "platform/imaging/BitmapLock.h"
#include "platform/memory/WorkMemory.h"

namespace imaging {

namespace {

// How the resampler reads a source's pixels: in place when their layout
// suits it, else from a copy converted to `convertTo`.
struct SourceLayout {
    // step is the bytes per pixel and channels the bytes the resampler uses; RGB32 has step 4 but
    // 3 channels, skipping its unused byte, and 4 channels means alpha composition.
    bool inPlace;
    QImage::Format convertTo;
    int step;
    int channels;
};

SourceLayout SourceLayoutOf(QImage::Format format, bool alpha) {
    // RGB32 and ARGB32_Premultiplied hold 32-bit words whose bytes lie in memory as B, G, R, A
    // only on little-endian machines; elsewhere they are converted.
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if (format == QImage::Format_BGR888)
        return {true, format, 3, 3};
    if (littleEndian && format == QImage::Format_RGB32)
        return {true, format, 4, 3};  // B, G, R, unused
    if (littleEndian && format == QImage::Format_ARGB32_Premultiplied)
        return {true, format, 4, 4};
    if (alpha)
        return {false, QImage::Format_ARGB32_Premultiplied, 4, 4};
    return {false, QImage::Format_BGR888, 3, 3};
}

// The source rectangle as rows the resampler reads: the bitmap's own bytes
// when their layout suits it, else a converted copy kept in `holder`.
ResampleSource SourceView(const QImage& image, const Rect& r, QImage& holder) {
    const SourceLayout layout = SourceLayoutOf(image.format(), image.hasAlphaChannel());
    const int step = layout.step, channels = layout.channels;
    const QImage* pixels = &image;
    int x = r.x, y = r.y;
    if (!layout.inPlace) {
        // Only the rectangle is copied, so the conversion costs srcRect's size, and the copy
        // starts at its origin; a null result is reported as lack of memory.
        holder = image.copy(r.x, r.y, r.width, r.height).convertToFormat(layout.convertTo);
        if (holder.isNull())
            throw std::bad_alloc();
        pixels = &holder;
        x = y = 0;
    }
    ResampleSource src;
    src.stride = pixels->bytesPerLine();
    // For example x 10, y 2, stride 400 and step 4 start the rows 2 * 400 + 10 * 4 = 840 bytes in.
    src.bits =
        pixels->constBits() + static_cast<std::ptrdiff_t>(y) * src.stride + static_cast<std::ptrdiff_t>(x) * step;
    src.width = r.width;
    src.height = r.height;
    src.step = step;
    src.channels = channels;
    return src;
}

// Premultiplied B, G, R, A over opaque B, G, R.
void ComposeOver(const std::uint8_t* src, int w, int h, std::uint8_t* dst, std::ptrdiff_t dstStride) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * w * 4;
        std::uint8_t* d = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            // The target keeps the share the source's alpha leaves: alpha 128, source 100 and
            // target 200 give 100 + (200 * 127 + 127) / 255 = 200; min keeps the sum within a
            // byte.
            const int keep = 255 - s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>(std::min(255, s[c] + (d[c] * keep + 127) / 255));
        }
    }
}

// The part of the target that dstRect covers; empty when none.
Rect VisiblePart(int targetW, int targetH, const Rect& dstRect) {
    // In 64 bits, so x + width cannot overflow; target 100 x 80 and dstRect {-20, 70, 50, 30} give
    // {0, 70, 30, 10}.
    const std::int64_t left = std::max<std::int64_t>(0, dstRect.x), top = std::max<std::int64_t>(0, dstRect.y);
    const std::int64_t right = std::min<std::int64_t>(targetW, std::int64_t{dstRect.x} + dstRect.width);
    const std::int64_t bottom = std::min<std::int64_t>(targetH, std::int64_t{dstRect.y} + dstRect.height);
    if (left >= right || top >= bottom)
        return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

}  // namespace

bool DrawImage(Bitmap& target, const Rect& dstRect, const Bitmap& source, const Rect& srcRect, InterpolationMode mode) {
    if (dstRect.Empty() || !srcRect.InsideOf(source.Width(), source.Height()))
        return false;
    const Rect visible = VisiblePart(target.Width(), target.Height(), dstRect);
    if (visible.Empty())
        return true;
    // The visible part in the coordinates of the whole scaled picture, {20, 0, 30, 10} in the
    // example above; Resample still gets dstRect's full size, so clipped pixels sample as if all
    // were drawn.
    const Rect window{visible.x - dstRect.x, visible.y - dstRect.y, visible.width, visible.height};
    try {
        // Drawing a bitmap into itself reads from a snapshot of its pixels.
        const QImage pixels = source.Image();
        QImage holder;
        const ResampleSource src = SourceView(pixels, srcRect, holder);
        const bool alpha = src.channels == 4;
        // Composition reads the target's pixels, so only an opaque source may lock for writing
        // alone.
        auto lock = target.LockBits(visible, alpha ? LockMode::ReadWrite : LockMode::Write);
        if (!lock)
            return false;
        bool ok;
        if (!alpha) {
            ok = Resample(src, dstRect.width, dstRect.height, window, lock->Scan0(), lock->Stride(), mode);
        } else {
            // Tightly packed rows of width * 4 bytes, the layout ComposeOver reads.
            std::vector<std::uint8_t> premultiplied(static_cast<std::size_t>(visible.width) * visible.height * 4);
            ok = Resample(src, dstRect.width, dstRect.height, window, premultiplied.data(),
                          static_cast<std::ptrdiff_t>(visible.width) * 4, mode);
            if (ok)
                ComposeOver(premultiplied.data(), visible.width, visible.height, lock->Scan0(), lock->Stride());
        }
        // Unlock runs even when resampling failed, so the target is never left locked.
        return lock->Unlock() && ok;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::unique_ptr<Bitmap> ScaledCopy(const Bitmap& source, int width, int height) {
    auto copy = Bitmap::Create(width, height, PixelFormat24bppRGB);
    if (!copy || !DrawImage(*copy, {0, 0, width, height}, source, {0, 0, source.Width(), source.Height()},
                            InterpolationMode::HighQualityBicubic))
        return nullptr;
    copy->SetResolution(source.HorizontalResolution(), source.VerticalResolution());
    return copy;
}

void DrawImageMemory(platform::WorkMemory& memory, const ImageShape& target, const Rect& dstRect,
                     const ImageShape& source, const Rect& srcRect, InterpolationMode mode) {
    const Rect visible = VisiblePart(target.width, target.height, dstRect);
    if (dstRect.Empty() || visible.Empty())
        return;
    const Rect window{visible.x - dstRect.x, visible.y - dstRect.y, visible.width, visible.height};
    const SourceLayout layout = SourceLayoutOf(source.format, source.alpha);
    std::int64_t holder = 0;
    if (!layout.inPlace) {
        // The converted copy is held until the end, as DrawImage's holder outlives its lock.
        ConversionMemory(memory, source.format, layout.convertTo, srcRect.width, srcRect.height);
        holder = ImageBytes(layout.convertTo, srcRect.width, srcRect.height);
    }
    const bool alpha = layout.channels == 4;
    const LockMode lockMode = alpha ? LockMode::ReadWrite : LockMode::Write;
    const std::int64_t lock = LockBitsMemory(memory, target.format, visible.width, visible.height, lockMode);
    {
        // Held during resampling and released before the unlock, as the premultiplied vector's
        // scope ends before Unlock in DrawImage.
        const platform::HeldWhileRunning premultiplied(memory,
                                                       alpha ? std::int64_t{visible.width} * visible.height * 4 : 0);
        ResampleMemory(memory, srcRect.width, srcRect.height, layout.step, layout.channels, dstRect.width,
                       dstRect.height, window, mode);
    }
    UnlockMemory(memory, target.format, visible.width, visible.height, lockMode, lock);
    memory.Release(holder);
}

}  // namespace imaging
