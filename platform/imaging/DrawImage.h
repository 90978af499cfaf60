#pragma once
// Drawing one bitmap into another, scaled, with the wrap mode that mirrors
// the source at its edges (so a scaled image keeps its colours to the border).
//
// srcRect must lie wholly inside the source; dstRect may reach outside the
// target, whose visible part alone is computed. Opaque sources replace the
// target's pixels; sources with alpha are composed over them.

#include <memory>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Resampler.h"

namespace platform {
class WorkMemory;
}

namespace imaging {

// False for a source rectangle outside the source, an empty rectangle, a
// target that is locked, or lack of memory. Nothing to draw is success.
bool DrawImage(Bitmap& target, const Rect& dstRect, const Bitmap& source, const Rect& srcRect, InterpolationMode mode);

// A new 24-bit bitmap of the whole source scaled to width x height with the
// high-quality bicubic mode, at the source's resolution (the thumbnails of
// saved files and of the browser's cells). Null for a size of 0 or less or
// lack of memory.
// A picture's pixels as DrawImage meets them, for the estimate of its memory.
struct ImageShape {
    QImage::Format format = QImage::Format_BGR888;
    int width = 0;
    int height = 0;
    bool alpha = false;  // QImage::hasAlphaChannel
};

// What DrawImage holds while it draws `source` into a target held as
// `target` (WorkMemory.h): a converted copy of the source when its layout is
// not one the resampler reads, the lock of the target, the resampler's own,
// and for sources with alpha the premultiplied drawing.
void DrawImageMemory(platform::WorkMemory& memory, const ImageShape& target, const Rect& dstRect,
                     const ImageShape& source, const Rect& srcRect, InterpolationMode mode);

std::unique_ptr<Bitmap> ScaledCopy(const Bitmap& source, int width, int height);

}  // namespace imaging
