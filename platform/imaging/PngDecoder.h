#pragma once
// PNG decoding through libpng's own transformations.
//
// Every colour type and bit depth: palettes and grey levels of fewer than
// 8 bits expanded, grey turned to RGB, a tRNS chunk made into alpha (the
// palette's alphas, or the one transparent grey level or colour, compared
// at the file's full depth), interlaced files put together. 8-bit files come
// out as QImage::Format_ARGB32 when they have alpha or a tRNS chunk, else
// Format_RGB32; 16-bit ones as Format_RGBA64 or Format_RGBX64, their
// samples kept whole. Alpha is straight, as the file stores it.
//
// A file that libpng reports damaged (a bad CRC, bad compressed data, too
// few rows) fails. The picture and libpng's own memory (chunks, text,
// row buffers) together get at most `memoryBudget` bytes: a picture that
// needs more is refused before its memory is taken, and so is any block
// libpng asks for past it (a text chunk it gets no memory for is skipped).
//
// The data is untrusted.

#include <cstdint>
#include <span>

#include <QImage>

#include "platform/imaging/JpegDecoder.h"

namespace imaging {

// A null image on failure.
QImage DecodePng(std::span<const std::uint8_t> data, std::int64_t memoryBudget,
                 const ImageAllocator& allocate = AllocateImage);

}  // namespace imaging
