// PNG files of every colour type and bit depth, with and without a tRNS
// chunk, interlaced or not, decode to the pixels their samples stand for:
// grey levels stretched to 8 bits, 16-bit samples rounded to 8, and
// whatever is transparent laid over white. The files are written here by
// libpng from samples the test chooses, so the expected pixels follow from
// the samples alone.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/FlattenOntoWhite.h"
#include "platform/imaging/PngDecoder.h"

using namespace imaging;

namespace {

constexpr int kWidth = 11, kHeight = 9;

struct PngCase {
    int colourType;
    int depth;
    bool transparency;
    bool interlaced;
};

std::string Describe(const PngCase& c) {
    return "colour type " + std::to_string(c.colourType) + ", " + std::to_string(c.depth) + " bits" +
           (c.transparency ? ", tRNS" : "") + (c.interlaced ? ", interlaced" : "");
}

int Channels(int colourType) {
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
unsigned Sample(int x, int y, int channel, int depth) {
    const unsigned levels = 1u << depth;
    return static_cast<unsigned>((x * 61 + y * 127 + channel * 29) * 977) % levels;
}

// Palette entry i and, with tRNS, its alpha (the table is shorter than the
// palette: later entries are opaque).
png_color PaletteEntry(int i) {
    return {static_cast<png_byte>(i * 37 % 256), static_cast<png_byte>(i * 91 % 256),
            static_cast<png_byte>(255 - i * 13 % 256)};
}
int PaletteAlpha(int i, int entries) { return i < entries / 2 + 1 ? i * 53 % 256 : 255; }

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The transparent colour of a grey or RGB file: the samples of one pixel,
// so that some pixels match it.
constexpr int kTransparentX = 2, kTransparentY = 1;

std::vector<std::uint8_t> WritePng(const PngCase& c) {
    std::vector<std::uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &file, AppendToVector, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, c.depth, c.colourType,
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
    const std::size_t rowBytes = (static_cast<std::size_t>(kWidth) * channels * c.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(kHeight, std::vector<png_byte>(rowBytes, 0));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < kHeight; ++y) {
        std::size_t bit = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int ch = 0; ch < channels; ++ch, bit += c.depth) {
                const unsigned v = Sample(x, y, ch, c.depth);
                if (c.depth == 16) {
                    rows[y][bit / 8] = static_cast<png_byte>(v >> 8);
                    rows[y][bit / 8 + 1] = static_cast<png_byte>(v & 0xFF);
                } else {
                    rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - c.depth - bit % 8));
                }
            }
        pointers.push_back(rows[y].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// A sample brought to 8 bits, and a colour of straight alpha `alpha`
// (0 to 1) laid over white.
double To8Bits(unsigned v, int depth) { return v * 255.0 / ((1u << depth) - 1); }
int OverWhite(double c8, double alpha) { return static_cast<int>(std::lround(c8 * alpha + 255.0 * (1.0 - alpha))); }

QRgb Expected(const PngCase& c, int x, int y) {
    auto s = [&](int ch) { return Sample(x, y, ch, c.depth); };
    auto level = [&](int ch) { return To8Bits(s(ch), c.depth); };
    switch (c.colourType) {
    case PNG_COLOR_TYPE_GRAY: {
        const bool clear = c.transparency && s(0) == Sample(kTransparentX, kTransparentY, 0, c.depth);
        const int v = clear ? 255 : static_cast<int>(std::lround(level(0)));
        return qRgb(v, v, v);
    }
    case PNG_COLOR_TYPE_RGB: {
        const bool clear = c.transparency && s(0) == Sample(kTransparentX, kTransparentY, 0, c.depth) &&
                           s(1) == Sample(kTransparentX, kTransparentY, 1, c.depth) &&
                           s(2) == Sample(kTransparentX, kTransparentY, 2, c.depth);
        if (clear)
            return qRgb(255, 255, 255);
        return qRgb(static_cast<int>(std::lround(level(0))), static_cast<int>(std::lround(level(1))),
                    static_cast<int>(std::lround(level(2))));
    }
    case PNG_COLOR_TYPE_PALETTE: {
        const int entries = 1 << c.depth;
        const png_color entry = PaletteEntry(static_cast<int>(s(0)));
        const double alpha = c.transparency ? PaletteAlpha(static_cast<int>(s(0)), entries) / 255.0 : 1.0;
        return qRgb(OverWhite(entry.red, alpha), OverWhite(entry.green, alpha), OverWhite(entry.blue, alpha));
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const int v = OverWhite(level(0), s(1) / double((1u << c.depth) - 1));
        return qRgb(v, v, v);
    }
    default: {
        const double alpha = s(3) / double((1u << c.depth) - 1);
        return qRgb(OverWhite(level(0), alpha), OverWhite(level(1), alpha), OverWhite(level(2), alpha));
    }
    }
}

std::vector<PngCase> EveryPngKind() {
    const struct {
        int colourType;
        std::vector<int> depths;
        bool mayHaveTransparency;  // a tRNS chunk; types with alpha never have one
    } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    std::vector<PngCase> cases;
    for (const auto& kind : kinds)
        for (const int depth : kind.depths)
            for (const bool transparency : {false, true})
                for (const bool interlaced : {false, true})
                    if (!transparency || kind.mayHaveTransparency)
                        cases.push_back({kind.colourType, depth, transparency, interlaced});
    return cases;
}

// The largest difference of a sample from the expected pixels.
int LargestDifference(const PngCase& c, const QImage& decoded) {
    const QImage image = decoded.convertToFormat(QImage::Format_RGB32);
    if (image.size() != QSize(kWidth, kHeight))
        return 256;
    int largest = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb ours = image.pixel(x, y), expected = Expected(c, x, y);
            largest = std::max({largest, std::abs(qRed(ours) - qRed(expected)),
                                std::abs(qGreen(ours) - qGreen(expected)), std::abs(qBlue(ours) - qBlue(expected))});
        }
    return largest;
}

// Both through the bitmap, whichever reader it takes for the file, and
// through libpng's decoder for every kind. 16-bit samples and partial alpha
// may round either way.
TEST(PngDecode, EveryColourTypeAndDepthDecodesToItsSamplesOverWhite) {
    for (const PngCase& c : EveryPngKind()) {
        SCOPED_TRACE(Describe(c));
        const std::vector<std::uint8_t> file = WritePng(c);
        ASSERT_FALSE(file.empty());
        const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(file);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_LE(LargestDifference(c, bitmap->Image()), 1);
        const QImage decoded = DecodePng(file, std::int64_t{1} << 30);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_LE(LargestDifference(c, FlattenOntoWhite(decoded)), 1);
    }
}

TEST(PngDecode, DamagedOrTooLargeFilesFail) {
    const PngCase c{PNG_COLOR_TYPE_RGB, 16, true, true};
    std::vector<std::uint8_t> file = WritePng(c);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(DecodePng(file, kWidth * kHeight * 8 - 1).isNull());
    EXPECT_TRUE(DecodePng(std::span(file).first(file.size() - 30), std::int64_t{1} << 30).isNull());
    file[file.size() / 2] ^= 0x55;  // inside the image data: its CRC no longer holds
    EXPECT_TRUE(DecodePng(file, std::int64_t{1} << 30).isNull());
}

}  // namespace
