#pragma once
// TIFF decoding through libtiff, strict about damage.
//
// The first directory of the file, in whatever layout libtiff reads: strips
// or tiles (tiles larger than the picture among them), chunky or planar
// samples, grey, palette, RGB, CMYK, YCbCr, CIELab and ICCLab and the
// compressions libtiff was built with; unsigned samples of 1 to 16 and 32
// bits, floating-point ones of 16, 24, 32 and 64 bits (0.0 to 1.0). Rows
// come out as the file stores them, never turned by its Orientation tag;
// samples are scaled to 8 bits. Format_RGB32, or Format_ARGB32 (unassociated
// alpha) or Format_ARGB32_Premultiplied (associated) when the file has an
// alpha sample (TiffSampleColours.h). YCbCr of other than 8 bits a sample
// is not read, nor signed samples other than CIELab's.
//
// A file that libtiff reports damaged fails: any error it reports while it
// decodes the pixels, even where its results say all went well. Before any
// pixel memory is taken, a picture whose samples cannot come from the bytes
// its strips or tiles hold in the file (each compression expands a byte at
// most so far), or that needs more than `memoryBudget` bytes with the
// buffers libtiff decodes into, is refused; libtiff itself is held to that
// budget for each of its own allocations. Nothing is printed.
//
// The data is untrusted.

#include <cstdint>
#include <span>

#include <QImage>

#include "platform/imaging/JpegDecoder.h"

namespace imaging {

// A null image on failure.
QImage DecodeTiff(std::span<const std::uint8_t> data, std::int64_t memoryBudget,
                  const ImageAllocator& allocate = AllocateImage);

}  // namespace imaging
