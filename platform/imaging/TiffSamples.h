#pragma once
// The samples of a TIFF picture as its file stores them, for the kinds that
// libtiff's RGBA reader does not convert or converts wrongly, read from
// strips or tiles, chunky or planar, and handed over a band of rows at a
// time (a strip's or a row of tiles'), the samples of a pixel together,
// rows top first as stored. Each sample comes out as a 16-bit value:
// - integers of 1 to 16 bits as stored (not scaled; signed ones for the
//   caller to take as such);
// - unsigned integers of 32 bits scaled to 16 bits;
// - floating-point samples of 16 bits (IEEE half), 24 bits (as Adobe
//   defines them: a sign bit, 7 exponent bits biased by 64 and 16 bits of
//   mantissa), 32 and 64 bits, 0.0 to 1.0 scaled to 16 bits; others, the
//   infinities among them, clamped to that range, and not-a-number taken
//   as 0.0.

#include <cstdint>
#include <functional>

#include <tiffio.h>

namespace imaging {

// The bits of each value ReadTiffSamples gives for the file's unsigned or
// floating-point samples: the samples' own when they are unsigned integers
// of 1 to 16 bits, else 16. 0 for signed samples and those it does not read.
int TiffSampleValueBits(TIFF* tiff);

// Takes the rows from `first` on, `count` of them, `width` pixels each;
// false stops the reading.
using TiffSampleRows = std::function<bool(std::uint32_t first, std::uint32_t count, const std::uint16_t* samples)>;

// Hands over the bands of rows from the top to `rows`. False when the
// file's strips or tiles cannot be read whole (damage), its samples are not
// of a kind above, a band of them with the buffer of one strip or tile would
// need more than `memoryBudget` bytes (checked before any memory is taken),
// or `rows` stops it.
bool ReadTiffSamples(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::int64_t memoryBudget,
                     const TiffSampleRows& rows);

}  // namespace imaging
