#pragma once
// PNG files written by libpng itself, of any colour type and bit depth, with
// or without a tRNS chunk, interlaced or not, for the PNG decoder's tests
// and fuzz seeds; and such a file cut after a text chunk's declared length. Every sample follows from its place and the
// depth alone
// (`Sample`), so a reader can tell what each pixel must be.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <png.h>

namespace pngfiles {

struct PngCase {
    int colourType;
    int depth;
    bool transparency;
    bool interlaced;
};

inline int Channels(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// The sample of `channel` at (x, y): spread over the depth's whole range.
inline unsigned Sample(int x, int y, int channel, int depth) {
    const unsigned levels = 1u << depth;
    return static_cast<unsigned>((x * 61 + y * 127 + channel * 29) * 977) % levels;
}

// Palette entry i and, with tRNS, its alpha (the table is shorter than the
// palette: later entries are opaque).
inline png_color PaletteEntry(int i) {
    return {static_cast<png_byte>(i * 37 % 256), static_cast<png_byte>(i * 91 % 256),
            static_cast<png_byte>(255 - i * 13 % 256)};
}
inline int PaletteAlpha(int i, int entries) { return i < entries / 2 + 1 ? i * 53 % 256 : 255; }

// The transparent colour of a grey or RGB file: the samples of one pixel,
// so that some pixels match it.
inline constexpr int kTransparentX = 2, kTransparentY = 1;

inline void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Empty when libpng refuses the case.
inline std::vector<std::uint8_t> WritePng(const PngCase& c, int width, int height) {
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), c.depth, c.colourType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int entries = 1 << c.depth;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i)
            palette.push_back(PaletteEntry(i));
        png_set_PLTE(png, info, palette.data(), entries);
        if (c.transparency) {
            for (int i = 0; i < entries / 2 + 1; ++i)
                alphas.push_back(static_cast<png_byte>(PaletteAlpha(i, entries)));
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    } else if (c.transparency) {
        png_color_16 colour{};
        colour.gray = static_cast<png_uint_16>(Sample(kTransparentX, kTransparentY, 0, c.depth));
        colour.red = colour.gray;
        colour.green = static_cast<png_uint_16>(Sample(kTransparentX, kTransparentY, 1, c.depth));
        colour.blue = static_cast<png_uint_16>(Sample(kTransparentX, kTransparentY, 2, c.depth));
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // Rows as the file stores them: samples packed from the highest bit,
    // 16-bit ones big-endian.
    const int channels = Channels(c.colourType);
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * c.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height), std::vector<png_byte>(rowBytes, 0));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
        std::size_t bit = 0;
        for (int x = 0; x < width; ++x)
            for (int ch = 0; ch < channels; ++ch, bit += static_cast<std::size_t>(c.depth)) {
                const unsigned v = Sample(x, y, ch, c.depth);
                if (c.depth == 16) {
                    row[bit / 8] = static_cast<png_byte>(v >> 8);
                    row[bit / 8 + 1] = static_cast<png_byte>(v & 0xFF);
                } else {
                    row[bit / 8] |= static_cast<png_byte>(v << (8 - static_cast<std::size_t>(c.depth) - bit % 8));
                }
            }
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// The signature and IHDR chunk of a libpng file, then the start of a
// `type` chunk ("zTXt" or "iTXt") whose length field says `declaredLength`:
// its keyword, compression fields and a compressed "hello", where the file
// ends. A reader that believes the length allocates it before it finds the
// bytes missing.
inline std::vector<std::uint8_t> WithDeclaredTextChunk(const std::vector<std::uint8_t>& png, std::string_view type,
                                                       std::uint32_t declaredLength) {
    constexpr std::size_t kThroughIhdr = 8 + 4 + 4 + 13 + 4;
    std::vector<std::uint8_t> file(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(kThroughIhdr));
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(declaredLength >> shift));
    file.insert(file.end(), type.begin(), type.end());
    const std::string_view keyword("Comment", 8);  // with its terminating zero
    file.insert(file.end(), keyword.begin(), keyword.end());
    if (type == "iTXt")
        file.insert(file.end(), {1, 0, 0, 0});  // compressed, by zlib; no language, no translated keyword
    else
        file.push_back(0);  // by zlib
    file.insert(file.end(), {0x78, 0x9C, 0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x07, 0x00, 0x06, 0x2C, 0x02, 0x15});
    return file;
}

}  // namespace pngfiles
