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
#include "tests/support/LibpngFiles.h"
#include "tests/support/PeakMemory.h"

using namespace imaging;
using namespace pngfiles;

namespace {

constexpr int kWidth = 11, kHeight = 9;

std::string Describe(const PngCase& c) {
    return "colour type " + std::to_string(c.colourType) + ", " + std::to_string(c.depth) + " bits" +
           (c.transparency ? ", tRNS" : "") + (c.interlaced ? ", interlaced" : "");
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
        const std::vector<std::uint8_t> file = WritePng(c, kWidth, kHeight);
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
    std::vector<std::uint8_t> file = WritePng(c, kWidth, kHeight);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(DecodePng(file, kWidth * kHeight * 8 - 1).isNull());
    EXPECT_TRUE(DecodePng(std::span(file).first(file.size() - 30), std::int64_t{1} << 30).isNull());
    file[file.size() / 2] ^= 0x55;  // inside the image data: its CRC no longer holds
    EXPECT_TRUE(DecodePng(file, std::int64_t{1} << 30).isNull());
}

// A text chunk whose length field declares nearly 2 GB, in a file of a few
// dozen bytes: libpng would allocate the declared length before it finds
// the bytes missing (its chunk limit only warns), so each block it asks for
// is held to the decode's budget. Measured in a child process, whose
// address space grows by what the decode reserves.
TEST(PngDecode, ATextChunkDeclaringGigabytesTakesNoMoreThanTheBudget) {
    constexpr std::int64_t kBudget = std::int64_t{64} << 20;
    const std::vector<std::uint8_t> png = WritePng({PNG_COLOR_TYPE_RGB, 8, false, false}, kWidth, kHeight);
    ASSERT_FALSE(png.empty());
    const struct {
        const char* type;
        std::uint32_t declared;
    } chunks[] = {{"zTXt", 0x78000000}, {"iTXt", 0x77000000}};
    for (const auto& c : chunks) {
        SCOPED_TRACE(c.type);
        const std::vector<std::uint8_t> file = WithDeclaredTextChunk(png, c.type, c.declared);
        const peakmemory::Outcome outcome =
            peakmemory::MeasureInChild([&] { return DecodePng(file, kBudget).isNull(); });
        ASSERT_GE(outcome.peakGrowth, 0);
        EXPECT_TRUE(outcome.workSaid);
        EXPECT_LT(outcome.peakGrowth, kBudget);
    }
}

}  // namespace
