#pragma once
// The samples of a TIFF picture as its file stores them, for the kinds that
// libtiff's RGBA reader does not convert: 1 to 16 bits a sample, read from
// strips or tiles, chunky or planar, each sample a 16-bit value as stored
// (not scaled), the samples of a pixel together, rows top first as stored.

#include <cstdint>
#include <vector>

#include <tiffio.h>

namespace imaging {

// False when the file's strips or tiles cannot be read whole (damage), its
// bits a sample are not 1 to 16, or the samples, or the buffer of one of
// its tiles, would need more than `memoryBudget` bytes.
bool ReadTiffSamples(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::int64_t memoryBudget,
                     std::vector<std::uint16_t>& samples);

}  // namespace imaging
