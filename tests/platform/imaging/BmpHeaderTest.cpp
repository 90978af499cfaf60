// OS/2 2.x info headers of every length from 16 to 64 bytes give the picture
// the same file gives with a Windows info header: the same pixels, size,
// pixel format and resolution, through the whole decode and the header
// probe; what such a header says that no reader here decodes (Huffman 1-D,
// RLE24) is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/HeaderProbe.h"
#include "tests/support/IndexedBmp.h"

using namespace imaging;
using indexedbmp::Header;

namespace {

constexpr int kWidth = 13, kHeight = 7;

// A palette far from grey, so that a colour read from the wrong entry shows.
std::vector<QRgb> Palette(int bits) {
    std::vector<QRgb> palette;
    for (int i = 0; i < (1 << bits); ++i)
        palette.push_back(qRgb((i * 37 + 11) % 256, (i * 91 + 200) % 256, (255 - i * 13) % 256));
    return palette;
}

std::uint8_t Index(int x, int y, int bits) { return static_cast<std::uint8_t>((x * 3 + y * 5 + 1) % (1 << bits)); }

std::vector<std::uint8_t> Indices(int bits) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            indices.push_back(Index(x, y, bits));
    return indices;
}

// The picture's rows as a run-length stream of one pixel a run (RLE8, or
// RLE4 with the index in both nibbles), bottom row first.
std::vector<std::uint8_t> RunLengths(int bits) {
    std::vector<std::uint8_t> stream;
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t index = Index(x, y, bits);
            stream.insert(stream.end(), {1, static_cast<std::uint8_t>(bits == 4 ? index << 4 | index : index)});
        }
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

// 24-bit rows, bottom row first, padded to 32 bits.
std::vector<std::uint8_t> Rows24() {
    std::vector<std::uint8_t> rows;
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x)
            rows.insert(rows.end(), {static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(y * 37),
                                     static_cast<std::uint8_t>(255 - x * y)});
        rows.resize(rows.size() + (4 - kWidth * 3 % 4) % 4, 0);
    }
    return rows;
}

struct Os2Case {
    int bits;
    std::uint32_t compression;
    std::vector<std::uint32_t> headerSizes;
};

std::string Describe(const Header& header) {
    return std::to_string(header.bits) + " bits, compression " + std::to_string(header.compression) + ", " +
           std::to_string(header.os2v2Size) + "-byte OS/2 2.x header";
}

TEST(BmpHeader, Os2v2HeadersOfAnyLengthGiveTheWindowsPicture) {
    // A header of 16 bytes ends after the bit count, 20 after the
    // compression, 37 inside the count of important colours; 40 is laid out
    // as Windows' is, 64 holds every field.
    const Os2Case cases[] = {
        {8, 0, {16, 24, 37, 40, 64}},     {4, 0, {16, 64}},      {1, 0, {16, 40}}, {8, indexedbmp::kRle8, {20, 64}},
        {4, indexedbmp::kRle4, {24, 64}}, {24, 0, {16, 30, 64}},
    };
    for (const Os2Case& c : cases) {
        const std::vector<QRgb> palette = c.bits <= 8 ? Palette(c.bits) : std::vector<QRgb>{};
        const Header windows{kWidth, kHeight, c.bits, c.compression};
        const std::vector<std::uint8_t> pixels = c.bits > 8           ? Rows24()
                                                 : c.compression != 0 ? RunLengths(c.bits)
                                                                      : indexedbmp::Rows(windows, Indices(c.bits));
        const std::vector<std::uint8_t> windowsFile = indexedbmp::File(windows, palette, pixels);
        const std::unique_ptr<Bitmap> expected = Bitmap::FromMemory(windowsFile);
        ASSERT_NE(expected, nullptr) << c.bits << " bits";
        const std::optional<ImageHeader> expectedHeader = ProbeImageHeader(windowsFile);
        ASSERT_TRUE(expectedHeader);
        for (const std::uint32_t size : c.headerSizes) {
            Header os2 = windows;
            os2.os2v2Size = size;
            SCOPED_TRACE(Describe(os2));
            const std::vector<std::uint8_t> file = indexedbmp::File(os2, palette, pixels);
            const std::optional<ImageHeader> header = ProbeImageHeader(file);
            ASSERT_TRUE(header);
            EXPECT_EQ(header->width, kWidth);
            EXPECT_EQ(header->height, kHeight);
            EXPECT_EQ(header->pixelFormat, expectedHeader->pixelFormat);
            // The horizontal resolution ends at 28 bytes; a shorter header
            // has none.
            EXPECT_EQ(header->dpiX, size >= 28 ? expectedHeader->dpiX : kDefaultDpi);
            const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(file);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->GetPixelFormat(), expected->GetPixelFormat());
            const QImage ours = bitmap->Image().convertToFormat(QImage::Format_RGB32);
            const QImage theirs = expected->Image().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(ours.size(), theirs.size());
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(ours.pixel(x, y), theirs.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

TEST(BmpHeader, Os2v2CompressionsNoReaderDecodesAreRefused) {
    // Compression 3 after an OS/2 2.x header is Huffman 1-D, not colour
    // masks; 4 is RLE24, not JPEG. The stream bytes here would decode as
    // pixels if a reader took them for either.
    const struct {
        const char* name;
        Header header;
    } refused[] = {
        {"1-bit Huffman 1-D", {kWidth, kHeight, 1, 3, false, 64}},
        {"8-bit Huffman 1-D", {kWidth, kHeight, 8, 3, false, 24}},
        {"16-bit compression 3", {kWidth, kHeight, 16, 3, false, 64}},
        {"32-bit compression 3", {kWidth, kHeight, 32, 3, false, 48}},
        {"24-bit RLE24", {kWidth, kHeight, 24, 4, false, 64}},
        {"8-bit compression 4", {kWidth, kHeight, 8, 4, false, 64}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::vector<QRgb> palette = c.header.bits <= 8 ? Palette(c.header.bits) : std::vector<QRgb>{};
        const std::vector<std::uint8_t> stream(static_cast<std::size_t>(kWidth * kHeight * 4), 0x5A);
        EXPECT_EQ(Bitmap::FromMemory(indexedbmp::File(c.header, palette, stream)), nullptr);
    }
}

}  // namespace
