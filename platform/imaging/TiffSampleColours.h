#pragma once
// The TIFF pictures whose colours libtiff's RGBA reader gets wrong or does
// not convert, turned to 8-bit sRGB from their stored samples:
// - CIELab and ICCLab (8 or 16 bits a sample), converted as the colour
//   science has it for a D65 white (a neutral sample stays neutral), then
//   to sRGB;
// - grey (either polarity), RGB and CMYK of floating-point samples (16, 24,
//   32 or 64 bits; 0.0 to 1.0, clamped) and of 32-bit unsigned ones;
// - grey, palette, RGB and CMYK with an alpha sample, 1 to 16 bits a sample
//   (an RGB picture of four samples without ExtraSamples has alpha too);
// - grey (either polarity), palette, RGB and CMYK of 3 to 15 bits a sample
//   other than 4 and 8, and CMYK of 16 bits;
// each sample scaled to 8 bits as 16-bit ones are (rounded to the nearest
// level). An alpha sample among the extra ones is kept: Format_ARGB32 when
// it is unassociated, Format_ARGB32_Premultiplied when associated (the
// colours held within the alpha); Format_RGB32 else.

#include <cstdint>

#include <tiffio.h>
#include <QImage>

#include "platform/imaging/JpegDecoder.h"

namespace imaging {

bool TiffNeedsOwnColours(TIFF* tiff);

// A null image when the file is not one of those kinds, is damaged, or
// needs more than `memoryBudget` bytes.
QImage DecodeTiffSampleColours(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::int64_t memoryBudget,
                               const ImageAllocator& allocate);

}  // namespace imaging
