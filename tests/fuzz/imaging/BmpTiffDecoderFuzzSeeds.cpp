// Writes the seeds of the BMP colour-mask and TIFF decoders' fuzz target into
// the folder named on the command line: BMPs of wide, narrow and alpha
// masks; libtiff files in strips and tiles (one larger than the picture),
// chunky and planar, 8, 12 and 16 bits, uncompressed, LZW and Deflate, of
// RGB, CIELab and CMYK samples, grey and palette pictures with alpha,
// floating-point samples of 16 to 64 bits with and without libtiff's
// predictor, and fax pictures whole and with a broken code word; and small
// files whose directories claim far more than they hold (a tag of 2^28
// values, strips of 2^28 rows, a tile of 65520 x 65520 pixels) or whose
// Deflate strip expands a thousandfold, for libtiff's own allocations.

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/imaging/SeedFolder.h"
#include "tests/support/BitfieldsBmp.h"
#include "tests/support/FaxTiff.h"

namespace {

struct TiffLayout {
    const char* name;
    std::uint32_t width, height;
    std::uint16_t bits;
    std::uint16_t planar;                         // PLANARCONFIG_CONTIG or PLANARCONFIG_SEPARATE
    std::uint32_t tile;                           // 0: strips of 4 rows
    std::uint16_t compression;                    // COMPRESSION_NONE, _LZW or _ADOBE_DEFLATE
    std::uint16_t photometric = PHOTOMETRIC_RGB;  // or _CIELAB, _SEPARATED (CMYK), _MINISBLACK, _PALETTE
    std::uint16_t samples = 3;
    std::uint16_t extra = 0;  // the one extra sample's kind (EXTRASAMPLE_*), 0: none
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t predictor = PREDICTOR_NONE;
};

// A picture of the layout, every byte of its samples from its place.
bool WriteTiff(const std::filesystem::path& path, const TiffLayout& layout) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.format);
    if (layout.predictor != PREDICTOR_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.predictor);
    if (layout.extra != 0)
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &layout.extra);
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<std::uint16_t> map(std::size_t{1} << layout.bits);
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = static_cast<std::uint16_t>(i * 40503u);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    const bool planar = layout.planar == PLANARCONFIG_SEPARATE;
    const std::uint32_t samplesPerPixel = planar ? 1 : layout.samples;
    // One strip or tile at a time, of `w` x `h` pixels at (x0, y0) in plane
    // `plane`, each row whole bytes.
    auto block = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, std::uint32_t plane) {
        const std::size_t rowBytes = (static_cast<std::size_t>(w) * samplesPerPixel * layout.bits + 7) / 8;
        std::vector<std::uint8_t> bytes(rowBytes * h);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((x0 + y0 * 7 + plane * 31 + i * 13) & 0xFF);
        return bytes;
    };
    bool ok = true;
    for (std::uint32_t plane = 0; plane < (planar ? layout.samples : 1u); ++plane) {
        if (layout.tile != 0) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
            for (std::uint32_t y = 0; y < layout.height; y += layout.tile)
                for (std::uint32_t x = 0; x < layout.width; x += layout.tile) {
                    std::vector<std::uint8_t> tile = block(x, y, layout.tile, layout.tile, plane);
                    ok = ok && TIFFWriteTile(tiff, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane)) >= 0;
                }
        } else {
            constexpr std::uint32_t kRows = 4;
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRows);
            const std::uint32_t strips = (layout.height + kRows - 1) / kRows;
            for (std::uint32_t s = 0; s < strips; ++s) {
                const std::uint32_t rows = std::min(kRows, layout.height - s * kRows);
                std::vector<std::uint8_t> strip = block(0, s * kRows, layout.width, rows, plane);
                ok = ok && TIFFWriteEncodedStrip(tiff, plane * strips + s, strip.data(),
                                                 static_cast<tmsize_t>(strip.size())) >= 0;
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

// A little-endian file of one directory with these entries (tag, type,
// count, value or offset), sorted, and `tail` after it: a directory that
// claims what the file does not hold. "At" values count from the tail.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
    bool atTail = false;
};

std::vector<std::uint8_t> HandMadeTiff(std::vector<Entry> entries, const std::vector<std::uint8_t>& tail) {
    std::vector<std::uint8_t> file{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint32_t tailAt = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        put(e.atTail ? tailAt + e.value : e.value, 4);
    }
    put(0, 4);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

constexpr std::uint16_t kShort = 3, kLong = 4;

// An 8-bit grey picture's own entries, `width` x `height`.
std::vector<Entry> GreyEntries(std::uint32_t width, std::uint32_t height, std::uint16_t compression) {
    return {{TIFFTAG_IMAGEWIDTH, kLong, 1, width},
            {TIFFTAG_IMAGELENGTH, kLong, 1, height},
            {TIFFTAG_BITSPERSAMPLE, kShort, 1, 8},
            {TIFFTAG_COMPRESSION, kShort, 1, compression},
            {TIFFTAG_PHOTOMETRIC, kShort, 1, PHOTOMETRIC_MINISBLACK},
            {TIFFTAG_SAMPLESPERPIXEL, kShort, 1, 1}};
}

// Files that would have libtiff allocate far more than they hold.
bool WriteClaimingSeeds(const std::filesystem::path& folder) {
    const std::vector<std::uint8_t> grey(64, 0x80);
    std::vector<Entry> hugeTag = GreyEntries(1, 1, COMPRESSION_NONE);
    hugeTag.insert(hugeTag.end(), {{TIFFTAG_STRIPOFFSETS, kLong, 1, 0, true},
                                   {TIFFTAG_ROWSPERSTRIP, kLong, 1, 1},
                                   {TIFFTAG_STRIPBYTECOUNTS, kLong, 1, 1},
                                   {65000, kLong, 1u << 28, 0, true}});
    std::vector<Entry> hugeStrips = GreyEntries(1, 1u << 28, COMPRESSION_NONE);
    hugeStrips.insert(hugeStrips.end(), {{TIFFTAG_STRIPOFFSETS, kLong, 1u << 28, 0, true},
                                         {TIFFTAG_ROWSPERSTRIP, kLong, 1, 1},
                                         {TIFFTAG_STRIPBYTECOUNTS, kLong, 1u << 28, 0, true}});
    // Deflate's stored zeros: a 65520 x 65520 tile from a few kilobytes.
    std::vector<std::uint8_t> zeros(std::size_t{1} << 22, 0);
    uLongf packedBytes = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> packed(packedBytes);
    if (compress2(packed.data(), &packedBytes, zeros.data(), static_cast<uLong>(zeros.size()), 9) != Z_OK)
        return false;
    packed.resize(packedBytes);
    std::vector<Entry> hugeTile = GreyEntries(1, 1, COMPRESSION_ADOBE_DEFLATE);
    hugeTile.insert(hugeTile.end(), {{TIFFTAG_TILEWIDTH, kLong, 1, 65520},
                                     {TIFFTAG_TILELENGTH, kLong, 1, 65520},
                                     {TIFFTAG_TILEOFFSETS, kLong, 1, 0, true},
                                     {TIFFTAG_TILEBYTECOUNTS, kLong, 1, static_cast<std::uint32_t>(packed.size())}});
    // A 2048 x 1024 strip of 16-bit RGB, 12 MB from some 12 kB.
    std::vector<Entry> bomb = {{TIFFTAG_IMAGEWIDTH, kLong, 1, 2048},
                               {TIFFTAG_IMAGELENGTH, kLong, 1, 1024},
                               {TIFFTAG_BITSPERSAMPLE, kShort, 1, 16},
                               {TIFFTAG_COMPRESSION, kShort, 1, COMPRESSION_ADOBE_DEFLATE},
                               {TIFFTAG_PHOTOMETRIC, kShort, 1, PHOTOMETRIC_RGB},
                               {TIFFTAG_STRIPOFFSETS, kLong, 1, 0, true},
                               {TIFFTAG_SAMPLESPERPIXEL, kShort, 1, 3},
                               {TIFFTAG_ROWSPERSTRIP, kLong, 1, 1024},
                               {TIFFTAG_STRIPBYTECOUNTS, kLong, 1, 0}};
    std::vector<std::uint8_t> strip(std::size_t{2048} * 1024 * 6, 0);
    uLongf bombBytes = compressBound(static_cast<uLong>(strip.size()));
    std::vector<std::uint8_t> bombPacked(bombBytes);
    if (compress2(bombPacked.data(), &bombBytes, strip.data(), static_cast<uLong>(strip.size()), 9) != Z_OK)
        return false;
    bombPacked.resize(bombBytes);
    bomb.back().value = static_cast<std::uint32_t>(bombPacked.size());
    return fuzzseeds::WriteSeed(folder / "claims_tag_of_2p28_values.tif", HandMadeTiff(hugeTag, grey)) &&
           fuzzseeds::WriteSeed(folder / "claims_strips_of_2p28_rows.tif", HandMadeTiff(hugeStrips, grey)) &&
           fuzzseeds::WriteSeed(folder / "claims_tile_65520_deflate.tif", HandMadeTiff(hugeTile, packed)) &&
           fuzzseeds::WriteSeed(folder / "deflate_strip_thousandfold.tif", HandMadeTiff(bomb, bombPacked));
}

// Fax pictures of each coding, whole and with a broken code word.
bool WriteFaxSeeds(const std::filesystem::path& folder) {
    const char* names[] = {"fax_g3_1d", "fax_g3_2d", "fax_g4"};
    for (std::size_t i = 0; i < std::size(fax::kCodings); ++i) {
        const std::filesystem::path whole = folder / (std::string(names[i]) + ".tif");
        const fax::File file = fax::Write(whole.string(), fax::kCodings[i]);
        if (file.bytes.empty() ||
            !fuzzseeds::WriteSeed(folder / (std::string(names[i]) + "_broken.tif"), fax::BrokenInTheMiddle(file)))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto seedFolder = fuzzseeds::SeedFolder(argc, argv);
    if (!seedFolder)
        return 2;
    const std::filesystem::path& folder = *seedFolder;
    const struct {
        const char* name;
        bitfields::Layout layout;
    } bmps[] = {{"rgb32_111110", {13, 5, 32, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}}},
                {"rgb16_565_topdown", {9, 4, 16, {0xF800, 0x07E0, 0x001F, 0}, true}},
                {"argb32_narrow", {7, 3, 32, {0x00000001, 0x0000003E, 0x00000FC0, 0xFF000000}}}};
    for (const auto& seed : bmps)
        if (!fuzzseeds::WriteSeed(folder / (std::string(seed.name) + ".bmp"),
                                  bitfields::File(seed.layout, bitfields::Ramps(seed.layout))))
            return 1;
    const TiffLayout tiffs[] = {
        {"tile_past_picture_8", 19, 7, 8, PLANARCONFIG_CONTIG, 32, COMPRESSION_NONE},
        {"tiled_planar_16", 37, 21, 16, PLANARCONFIG_SEPARATE, 16, COMPRESSION_NONE},
        {"planar_strips_16_lzw", 17, 11, 16, PLANARCONFIG_SEPARATE, 0, COMPRESSION_LZW},
        {"strips_8_deflate", 17, 11, 8, PLANARCONFIG_CONTIG, 0, COMPRESSION_ADOBE_DEFLATE},
        {"strips_12", 17, 11, 12, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE},
        {"tiled_planar_12_lzw", 37, 21, 12, PLANARCONFIG_SEPARATE, 16, COMPRESSION_LZW},
        {"cielab_8", 17, 11, 8, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE, PHOTOMETRIC_CIELAB},
        {"cielab_16_deflate", 17, 11, 16, PLANARCONFIG_CONTIG, 0, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_CIELAB},
        {"cmyk_16", 17, 11, 16, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE, PHOTOMETRIC_SEPARATED, 4},
        {"cmyk_16_planar_tiles", 19, 7, 16, PLANARCONFIG_SEPARATE, 16, COMPRESSION_NONE, PHOTOMETRIC_SEPARATED, 4},
        {"grey_alpha_8", 17, 11, 8, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 2,
         EXTRASAMPLE_UNASSALPHA},
        {"grey_alpha_16_planar_tiles", 19, 7, 16, PLANARCONFIG_SEPARATE, 16, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 2,
         EXTRASAMPLE_ASSOCALPHA},
        {"palette_alpha_8", 17, 11, 8, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 2,
         EXTRASAMPLE_UNASSALPHA},
        {"rgb_four_samples_untagged", 17, 11, 8, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE, PHOTOMETRIC_RGB, 4},
        {"float_32_predictor", 17, 11, 32, PLANARCONFIG_CONTIG, 0, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 3, 0,
         SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT},
        {"float_16_tiles", 19, 7, 16, PLANARCONFIG_CONTIG, 16, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, 0,
         SAMPLEFORMAT_IEEEFP},
        {"float_24_predictor_planar", 17, 11, 24, PLANARCONFIG_SEPARATE, 0, COMPRESSION_LZW, PHOTOMETRIC_RGB, 3, 0,
         SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT},
        {"float_64_alpha", 17, 11, 64, PLANARCONFIG_CONTIG, 0, COMPRESSION_NONE, PHOTOMETRIC_RGB, 4,
         EXTRASAMPLE_UNASSALPHA, SAMPLEFORMAT_IEEEFP},
    };
    for (const TiffLayout& seed : tiffs)
        if (!WriteTiff(folder / (std::string(seed.name) + ".tif"), seed))
            return 1;
    return WriteFaxSeeds(folder) && WriteClaimingSeeds(folder) ? 0 : 1;
}
