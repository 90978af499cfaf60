#pragma once
// BMP decoding of the 1-, 4- and 8-bit pictures whose pixels are palette
// indices: uncompressed, RLE8 (8 bits) and RLE4 (4 bits), after an OS/2 1.x
// core header (12 bytes, 3-byte palette entries), an OS/2 2.x info header
// (16 to 64 bytes) or a Windows one (40 bytes or more), both with 4-byte
// entries (BmpHeader.h).
//
// A picture comes out as Format_Indexed8, top row first, its colour table
// the file's palette: as many entries as the header says (all 2^bits when it
// says none, as an OS/2 1.x header and a short OS/2 2.x one cannot), fewer
// when the pixels start before that many end. Indices past the palette are opaque black, so that
// the table holds a colour for every pixel.
//
// Every byte of the picture starts as index 0, so the pixels a run-length
// stream leaves out (after an end-of-bitmap marker before the last row,
// under a delta jump) are the colour of palette index 0; pixels a run puts
// past its row's end are dropped, and so are rows past the last. A stream
// that ends before its end-of-bitmap marker and before its last pixel is a
// truncated file.
//
// Refused (a null image): other depths and compressions (an OS/2 2.x
// header's Huffman 1-D and RLE24 among them); an empty palette;
// pixels said to start inside the headers; uncompressed rows that the file
// does not hold; a truncated run-length stream; a picture that needs more
// than `memoryBudget` bytes, checked before its memory is taken.
//
// The data is untrusted.

#include <cstdint>
#include <span>

#include <QImage>

#include "platform/imaging/JpegDecoder.h"

namespace imaging {

// Whether the file is a BMP of 1, 4 or 8 bits a pixel, the files
// DecodeBmpIndexed is for (which refuses those it cannot read).
bool IsIndexedBmp(std::span<const std::uint8_t> data);

// A null image on failure.
QImage DecodeBmpIndexed(std::span<const std::uint8_t> data, std::int64_t memoryBudget,
                        const ImageAllocator& allocate = AllocateImage);

}  // namespace imaging
