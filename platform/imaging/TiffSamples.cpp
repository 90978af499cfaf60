#include "platform/imaging/TiffSamples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

struct SampleLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    bool floating = false;       // IEEE floating point, else unsigned integers
    std::uint16_t perPixel = 0;  // samples a pixel
    bool planar = false;
    std::uint16_t PerChunk() const { return planar ? 1 : perPixel; }
};

bool ReadsSamples(std::uint16_t format, std::uint16_t bits) {
    switch (format) {
    case SAMPLEFORMAT_IEEEFP:
        return bits == 16 || bits == 24 || bits == 32 || bits == 64;
    case SAMPLEFORMAT_UINT:
        return (bits >= 1 && bits <= 16) || bits == 32;
    case SAMPLEFORMAT_INT:
        return bits >= 1 && bits <= 16;
    default:
        return false;
    }
}

// 0.0 to 1.0 as 0 to 65535, rounded; beyond clamped, not-a-number 0.
std::uint16_t Level16(double v) {
    if (!(v > 0.0))
        return 0;
    return v >= 1.0 ? 0xFFFF : static_cast<std::uint16_t>(std::lround(v * 65535.0));
}

// A floating-point number of `exponentBits` bits of exponent (biased by
// `bias`) and `mantissaBits` of mantissa after its sign bit, as IEEE lays
// them out: an exponent of all ones is an infinity or not a number, one of
// zero a subnormal number.
double Unpack(std::uint32_t bits, int exponentBits, int mantissaBits, int bias) {
    const std::uint32_t mantissa = bits & ((1u << mantissaBits) - 1);
    const int exponent = static_cast<int>(bits >> mantissaBits & ((1u << exponentBits) - 1));
    const bool negative = (bits >> (mantissaBits + exponentBits) & 1u) != 0;
    double v;
    if (exponent == (1 << exponentBits) - 1)
        v = mantissa != 0 ? std::nan("") : HUGE_VAL;
    else if (exponent == 0)
        v = std::ldexp(static_cast<double>(mantissa), 1 - bias - mantissaBits);
    else
        v = std::ldexp(static_cast<double>(mantissa | 1u << mantissaBits), exponent - bias - mantissaBits);
    return negative ? -v : v;
}

// A sample of `bytes` bytes in the machine's order, where libtiff has put it.
std::uint64_t NativeWord(const std::uint8_t* at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (bytes - 1 - i);
        v |= std::uint64_t{at[i]} << shift;
    }
    return v;
}

std::uint16_t FloatLevel(const std::uint8_t* at, std::uint16_t bits) {
    switch (bits) {
    case 16:
        return Level16(Unpack(static_cast<std::uint32_t>(NativeWord(at, 2)), 5, 10, 15));
    case 24:
        return Level16(Unpack(static_cast<std::uint32_t>(NativeWord(at, 3)), 7, 16, 64));
    case 32: {
        float v;
        std::memcpy(&v, at, 4);
        return Level16(v);
    }
    default: {
        double v;
        std::memcpy(&v, at, 8);
        return Level16(v);
    }
    }
}

// Unpacks `count` samples of a row that starts at `row` into every
// `step`-th value from `out`. Samples of whole bytes libtiff has already put
// in the machine's order; others are packed from the highest bit.
void UnpackRow(const std::uint8_t* row, std::size_t count, const SampleLayout& layout, std::uint16_t* out,
               std::size_t step) {
    const std::uint16_t bits = layout.bits;
    if (layout.floating) {
        for (std::size_t i = 0; i < count; ++i)
            out[i * step] = FloatLevel(row + i * (bits / 8), bits);
    } else if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            out[i * step] = row[i];
    } else if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * i, 2);
            out[i * step] = v;
        }
    } else if (bits == 32) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * i, 4);
            out[i * step] = static_cast<std::uint16_t>((std::uint64_t{v} * 0xFFFF + 0x7FFFFFFF) / 0xFFFFFFFF);
        }
    } else {
        std::uint64_t bit = 0;
        for (std::size_t i = 0; i < count; ++i, bit += bits) {
            std::uint32_t v = 0;
            for (std::uint16_t b = 0; b < bits; ++b) {
                const std::uint64_t at = bit + b;
                v = v << 1 | (row[at / 8] >> (7 - at % 8) & 1u);
            }
            out[i * step] = static_cast<std::uint16_t>(v);
        }
    }
}

std::size_t RowBytes(std::uint32_t pixels, std::uint16_t samplesPerPixel, std::uint16_t bits) {
    return (std::size_t{pixels} * samplesPerPixel * bits + 7) / 8;
}

// The strips or tiles the samples are read in: `rows` rows of `rowBytes`
// bytes each (a tile's size is the file's word, unbounded by the
// picture's).
struct Chunks {
    std::uint32_t width = 0;  // of a tile
    std::uint32_t rows = 0;
    std::uint64_t rowBytes = 0;
};

// Each band of `strips.rows` rows from the strips of each plane, each
// decoded whole; a short one is damage.
bool ReadStrips(TIFF* tiff, const SampleLayout& layout, const Chunks& strips, std::vector<std::uint8_t>& buffer,
                std::vector<std::uint16_t>& band, const TiffSampleRows& take) {
    const std::uint32_t stripsPerPlane = (layout.height - 1) / strips.rows + 1;
    const std::size_t rowValues = std::size_t{layout.width} * layout.perPixel;
    for (std::uint32_t s = 0; s < stripsPerPlane; ++s) {
        const std::uint32_t first = s * strips.rows;
        const std::uint32_t rows = std::min(strips.rows, layout.height - first);
        const tmsize_t wanted = static_cast<tmsize_t>(strips.rowBytes * rows);
        for (std::uint16_t plane = 0; plane < (layout.planar ? layout.perPixel : 1); ++plane) {
            if (TIFFReadEncodedStrip(tiff, plane * stripsPerPlane + s, buffer.data(), wanted) != wanted)
                return false;
            for (std::uint32_t r = 0; r < rows; ++r)
                UnpackRow(buffer.data() + r * strips.rowBytes, std::size_t{layout.width} * layout.PerChunk(), layout,
                          band.data() + r * rowValues + plane, layout.planar ? layout.perPixel : 1);
        }
        if (!take(first, rows, band.data()))
            return false;
    }
    return true;
}

// Each band of a row of tiles, each tile decoded whole, its part inside the
// picture kept.
bool ReadTiles(TIFF* tiff, const SampleLayout& layout, const Chunks& tiles, std::vector<std::uint8_t>& buffer,
               std::vector<std::uint16_t>& band, const TiffSampleRows& take) {
    const tmsize_t tileBytes = static_cast<tmsize_t>(buffer.size());
    const std::size_t rowValues = std::size_t{layout.width} * layout.perPixel;
    // The samples of a tile's row inside the picture.
    std::vector<std::uint16_t> row(std::size_t{std::min(tiles.width, layout.width)} * layout.PerChunk());
    for (std::uint32_t y0 = 0; y0 < layout.height; y0 += tiles.rows) {
        const std::uint32_t rows = std::min(tiles.rows, layout.height - y0);
        for (std::uint16_t plane = 0; plane < (layout.planar ? layout.perPixel : 1); ++plane)
            for (std::uint32_t x0 = 0; x0 < layout.width; x0 += tiles.width) {
                const ttile_t tile = TIFFComputeTile(tiff, x0, y0, 0, plane);
                if (TIFFReadEncodedTile(tiff, tile, buffer.data(), tileBytes) != tileBytes)
                    return false;
                const std::uint32_t columns = std::min(tiles.width, layout.width - x0);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    UnpackRow(buffer.data() + r * tiles.rowBytes, std::size_t{columns} * layout.PerChunk(), layout,
                              row.data(), 1);
                    std::uint16_t* out = band.data() + r * rowValues + std::size_t{x0} * layout.perPixel + plane;
                    if (layout.planar)
                        for (std::uint32_t x = 0; x < columns; ++x)
                            out[std::size_t{x} * layout.perPixel] = row[x];
                    else
                        std::copy_n(row.data(), std::size_t{columns} * layout.perPixel, out);
                }
            }
        if (!take(y0, rows, band.data()))
            return false;
    }
    return true;
}

// The strips or tiles of the file; false when its tile size is missing or
// differs from libtiff's.
bool ChunksOf(TIFF* tiff, const SampleLayout& layout, Chunks& chunks) {
    if (!TIFFIsTiled(tiff)) {
        std::uint32_t rowsPerStrip = layout.height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        chunks.width = layout.width;
        chunks.rows = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.height);
    } else if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunks.width) ||
               !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunks.rows) || chunks.width == 0 || chunks.rows == 0) {
        return false;
    }
    chunks.rowBytes = RowBytes(chunks.width, layout.PerChunk(), layout.bits);
    return true;
}

}  // namespace

int TiffSampleValueBits(TIFF* tiff) {
    std::uint16_t bits = 1, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    if (format == SAMPLEFORMAT_INT || !ReadsSamples(format, bits))
        return 0;
    return format == SAMPLEFORMAT_UINT && bits <= 16 ? bits : 16;
}

bool ReadTiffSamples(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::int64_t memoryBudget,
                     const TiffSampleRows& rows) {
    SampleLayout layout;
    layout.width = width;
    layout.height = height;
    std::uint16_t planarConfig = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.perPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    layout.floating = format == SAMPLEFORMAT_IEEEFP;
    layout.planar = planarConfig == PLANARCONFIG_SEPARATE && layout.perPixel > 1;
    Chunks chunks;
    if (!ReadsSamples(format, layout.bits) || layout.perPixel < 1 || width == 0 || height == 0 || memoryBudget <= 0 ||
        !ChunksOf(tiff, layout, chunks))
        return false;
    // A band's samples and the buffer of one strip or tile, within the
    // budget: a tile may be far larger than the picture.
    const std::uint64_t budget = static_cast<std::uint64_t>(memoryBudget);
    const std::uint32_t bandRows = std::min(chunks.rows, height);
    const std::uint64_t rowValueBytes = std::uint64_t{width} * layout.perPixel * 2;
    if (chunks.rows > budget / chunks.rowBytes || bandRows > budget / rowValueBytes)
        return false;
    const std::uint64_t bufferBytes = chunks.rows * chunks.rowBytes;
    const std::uint64_t bandBytes = bandRows * rowValueBytes;
    if (bufferBytes > budget - bandBytes ||
        (TIFFIsTiled(tiff) && static_cast<std::uint64_t>(TIFFTileSize64(tiff)) != bufferBytes))
        return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferBytes));
    std::vector<std::uint16_t> band(static_cast<std::size_t>(bandBytes / 2));
    return TIFFIsTiled(tiff) ? ReadTiles(tiff, layout, chunks, buffer, band, rows)
                             : ReadStrips(tiff, layout, chunks, buffer, band, rows);
}

}  // namespace imaging
