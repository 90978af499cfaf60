#include "platform/imaging/TiffSamples.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

struct SampleLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    std::uint16_t perPixel = 0;  // samples a pixel
    bool planar = false;
    std::uint16_t PerChunk() const { return planar ? 1 : perPixel; }
};

// Unpacks `count` samples of a row that starts at `row` into every
// `step`-th value from `out`. 8- and 16-bit samples libtiff has already
// put in the machine's order; others are packed from the highest bit.
void UnpackRow(const std::uint8_t* row, std::size_t count, std::uint16_t bits, std::uint16_t* out, std::size_t step) {
    if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            out[i * step] = row[i];
    } else if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * i, 2);
            out[i * step] = v;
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

// Each strip decoded whole; a short one is damage.
bool ReadStrips(TIFF* tiff, const SampleLayout& layout, std::vector<std::uint8_t>& buffer,
                std::vector<std::uint16_t>& samples) {
    std::uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.height);
    const std::uint32_t stripsPerPlane = (layout.height - 1) / rowsPerStrip + 1;
    const std::size_t rowBytes = RowBytes(layout.width, layout.PerChunk(), layout.bits);
    buffer.resize(rowBytes * rowsPerStrip);
    for (std::uint16_t plane = 0; plane < (layout.planar ? layout.perPixel : 1); ++plane)
        for (std::uint32_t s = 0; s < stripsPerPlane; ++s) {
            const std::uint32_t first = s * rowsPerStrip;
            const std::uint32_t rows = std::min(rowsPerStrip, layout.height - first);
            const tmsize_t wanted = static_cast<tmsize_t>(rowBytes * rows);
            if (TIFFReadEncodedStrip(tiff, plane * stripsPerPlane + s, buffer.data(), wanted) != wanted)
                return false;
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::uint16_t* out = samples.data() + (std::size_t{first + r} * layout.width * layout.perPixel) + plane;
                UnpackRow(buffer.data() + r * rowBytes, std::size_t{layout.width} * layout.PerChunk(), layout.bits, out,
                          layout.planar ? layout.perPixel : 1);
            }
        }
    return true;
}

// Each tile decoded whole, its part inside the picture kept. A tile may be
// far larger than the picture (its size is the file's word): one that needs
// more than `memoryBudget` bytes is refused before its buffer is taken.
bool ReadTiles(TIFF* tiff, const SampleLayout& layout, std::int64_t memoryBudget, std::vector<std::uint8_t>& buffer,
               std::vector<std::uint16_t>& samples) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight) ||
        tileWidth == 0 || tileHeight == 0)
        return false;
    const std::size_t rowBytes = RowBytes(tileWidth, layout.PerChunk(), layout.bits);
    if (std::uint64_t{tileHeight} > static_cast<std::uint64_t>(memoryBudget) / rowBytes)
        return false;
    const tmsize_t tileBytes = static_cast<tmsize_t>(rowBytes * tileHeight);
    if (TIFFTileSize(tiff) != tileBytes)
        return false;
    buffer.resize(static_cast<std::size_t>(tileBytes));
    // The samples of a tile's row inside the picture.
    std::vector<std::uint16_t> row(std::size_t{std::min(tileWidth, layout.width)} * layout.PerChunk());
    for (std::uint16_t plane = 0; plane < (layout.planar ? layout.perPixel : 1); ++plane)
        for (std::uint32_t y0 = 0; y0 < layout.height; y0 += tileHeight)
            for (std::uint32_t x0 = 0; x0 < layout.width; x0 += tileWidth) {
                const ttile_t tile = TIFFComputeTile(tiff, x0, y0, 0, plane);
                if (TIFFReadEncodedTile(tiff, tile, buffer.data(), tileBytes) != tileBytes)
                    return false;
                const std::uint32_t columns = std::min(tileWidth, layout.width - x0);
                const std::uint32_t rows = std::min(tileHeight, layout.height - y0);
                for (std::uint32_t r = 0; r < rows; ++r) {
                    UnpackRow(buffer.data() + r * rowBytes, std::size_t{columns} * layout.PerChunk(), layout.bits,
                              row.data(), 1);
                    std::uint16_t* out =
                        samples.data() + (std::size_t{y0 + r} * layout.width + x0) * layout.perPixel + plane;
                    if (layout.planar)
                        for (std::uint32_t x = 0; x < columns; ++x)
                            out[std::size_t{x} * layout.perPixel] = row[x];
                    else
                        std::copy_n(row.data(), std::size_t{columns} * layout.perPixel, out);
                }
            }
    return true;
}

}  // namespace

bool ReadTiffSamples(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::int64_t memoryBudget,
                     std::vector<std::uint16_t>& samples) {
    SampleLayout layout;
    layout.width = width;
    layout.height = height;
    std::uint16_t planarConfig = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.perPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);
    layout.planar = planarConfig == PLANARCONFIG_SEPARATE && layout.perPixel > 1;
    if (layout.bits < 1 || layout.bits > 16 || layout.perPixel < 1 || width == 0 || height == 0)
        return false;
    const std::int64_t values = std::int64_t{width} * height * layout.perPixel;
    if (values > memoryBudget / 2)
        return false;
    samples.assign(static_cast<std::size_t>(values), 0);
    std::vector<std::uint8_t> buffer;
    return TIFFIsTiled(tiff) ? ReadTiles(tiff, layout, memoryBudget, buffer, samples)
                             : ReadStrips(tiff, layout, buffer, samples);
}

}  // namespace imaging
