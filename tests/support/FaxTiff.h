#pragma once
// Fax-coded TIFF files written by libtiff, whole and with a code word broken
// in the middle of their coded rows: libtiff's fax decoders report the bad
// code word, fill the row and go on with the next, and their results say all
// went well.

#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fax {

inline constexpr std::uint32_t kWidth = 200, kHeight = 120;

struct Coding {
    const char* name;
    std::uint16_t compression;    // COMPRESSION_CCITTFAX3 or _CCITTFAX4
    std::uint32_t group3Options;  // GROUP3OPT_2DENCODING for two-dimensional G3
};

inline constexpr Coding kCodings[] = {
    {"G3, one-dimensional", COMPRESSION_CCITTFAX3, 0},
    {"G3, two-dimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
    {"G4", COMPRESSION_CCITTFAX4, 0},
};

// Whether the pixel is black: stripes and rings, so that every row codes
// many runs of both colours.
inline bool Ink(std::uint32_t x, std::uint32_t y) { return (x / 7 + y / 5) % 3 == 0 || (x * x + y * y) % 97 < 20; }

// The rows packed a bit a pixel from the highest bit, 1 for ink.
inline std::vector<std::uint8_t> PackedRows() {
    std::vector<std::uint8_t> rows(kWidth / 8 * kHeight, 0);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            if (Ink(x, y))
                rows[y * (kWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    return rows;
}

struct File {
    std::vector<std::uint8_t> bytes;
    std::uint64_t stripOffset = 0;
    std::uint64_t stripBytes = 0;
};

// The picture in one strip, white is zero, as fax files keep it; `path` is
// where libtiff writes it. Empty bytes when it cannot.
inline File Write(const std::string& path, const Coding& coding) {
    File file;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        return file;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, coding.compression);
    if (coding.compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, coding.group3Options);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    std::vector<std::uint8_t> rows = PackedRows();
    const bool written = TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())) > 0;
    TIFFClose(tiff);
    if (!written)
        return file;
    tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return file;
    file.stripOffset = TIFFGetStrileOffset(tiff, 0);
    file.stripBytes = TIFFGetStrileByteCount(tiff, 0);
    TIFFClose(tiff);
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            file.bytes.insert(file.bytes.end(), buffer, buffer + n);
        std::fclose(in);
    }
    return file;
}

// The file with the byte in the middle of its coded rows zeroed: eight
// zero bits amid the codes of a row, which libtiff's decoders of each
// coding above take for a bad code word.
inline std::vector<std::uint8_t> BrokenInTheMiddle(const File& file) {
    std::vector<std::uint8_t> broken = file.bytes;
    broken.at(file.stripOffset + file.stripBytes / 2) = 0x00;
    return broken;
}

// What libtiff itself says of `path`: the first error it reports while the
// strip is read, and whether the strip came back whole.
struct LibtiffSays {
    std::string firstError;
    bool wholeStrip = false;
};

inline LibtiffSays ReadWithLibtiff(const std::string& path) {
    LibtiffSays says;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(
        options,
        [](TIFF*, void* out, const char*, const char* format, va_list args) {
            auto* first = static_cast<std::string*>(out);
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            if (first->empty())
                *first = text;
            return 1;
        },
        &says.firstError);
    TIFFOpenOptionsSetWarningHandlerExtR(
        options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr)
        return says;
    std::vector<std::uint8_t> rows(kWidth / 8 * kHeight);
    const tmsize_t wanted = static_cast<tmsize_t>(rows.size());
    says.wholeStrip = TIFFReadEncodedStrip(tiff, 0, rows.data(), wanted) == wanted;
    TIFFClose(tiff);
    return says;
}

}  // namespace fax
