// BMP pictures of palette indices: run-length streams that leave pixels out
// or run past their rows decode to the same pixels every time (index 0
// where the stream gives none), OS/2 1.x palettes of 3-byte entries, every
// depth uncompressed, and the files that cannot be decoded refused.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BmpIndexedDecoder.h"
#include "platform/imaging/ImageEncoder.h"
#include "tests/support/IndexedBmp.h"

using namespace imaging;
using indexedbmp::Header;

namespace {

constexpr std::int64_t kPlenty = std::int64_t{1} << 30;

const std::vector<QRgb> kPalette = {qRgb(10, 20, 30), qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};

// Leaves freed heap blocks of `bytes` full of a pattern, where the next
// allocation of that size is likely to land.
void DirtyTheHeap(std::size_t bytes) {
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.emplace_back(new std::uint8_t[bytes]);
        std::memset(blocks.back().get(), 0xA7, bytes);
        asm volatile("" : : "r"(blocks.back().get()) : "memory");
    }
}

// The picture's pixels as indices into kPalette, top row first.
void ExpectIndices(const QImage& image, int width, const std::vector<std::uint8_t>& indices) {
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height() * width, static_cast<int>(indices.size()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(image.pixel(x, y), kPalette[indices[static_cast<std::size_t>(y * width + x)]])
                << "at " << x << "," << y;
}

struct RunLengthCase {
    const char* name;
    Header header;
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> indices;  // what the picture shows, top row first
};

const RunLengthCase kRunLengthCases[] = {
    {"RLE8 ending its bitmap after the bottom row",
     {4, 4, 8, indexedbmp::kRle8},
     {4, 1, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
    // A pixel, a jump 2 right and 1 up, two pixels, the next row whole.
    {"RLE8 jumping over pixels",
     {5, 3, 8, indexedbmp::kRle8},
     {1, 1, 0, 2, 2, 1, 2, 2, 0, 0, 5, 3, 0, 1},
     {3, 3, 3, 3, 3, 0, 0, 0, 2, 2, 1, 0, 0, 0, 0}},
    // A run of 6 in a row of 4, then 2 pixels and 3 literal ones (the last
    // past the row's end, the literals padded to a 16-bit word).
    {"RLE8 running past its rows",
     {4, 2, 8, indexedbmp::kRle8},
     {6, 1, 0, 0, 2, 2, 0, 3, 3, 1, 2, 0, 0, 1},
     {2, 2, 3, 1, 1, 1, 1, 1}},
    // A run of 7 alternating nibbles in a row of 5, 3 literal nibbles, a
    // jump 1 right and 1 up, one pixel and the end of the bitmap.
    {"RLE4 running past its row, jumping and ending early",
     {5, 3, 4, indexedbmp::kRle4},
     {7, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 2, 1, 1, 1, 0x30, 0, 1},
     {0, 0, 0, 0, 3, 3, 1, 2, 0, 0, 1, 2, 1, 2, 1}},
};

TEST(BmpIndexed, RunLengthStreamsDecodeToTheSamePixelsEveryTime) {
    for (const RunLengthCase& c : kRunLengthCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = indexedbmp::File(c.header, kPalette, c.stream);
        std::vector<std::uint8_t> saved[2];
        for (std::vector<std::uint8_t>& png : saved) {
            DirtyTheHeap(static_cast<std::size_t>((c.header.width + 3) / 4 * 4 * c.header.height));
            const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(file);
            ASSERT_NE(bitmap, nullptr);
            ExpectIndices(bitmap->Image(), c.header.width, c.indices);
            ASSERT_TRUE(EncodeBitmap(*bitmap, "image/png", {}, png));
        }
        EXPECT_EQ(saved[0], saved[1]);
    }
}

TEST(BmpIndexed, Os2PaletteEntriesAreThreeBytes) {
    // Four colours of the 256 an 8-bit picture may have: the pixels start
    // right after them.
    const Header header{32, 24, 8, 0, true};
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x + 2 * y + 1) % 4));
    const std::unique_ptr<Bitmap> bitmap =
        Bitmap::FromMemory(indexedbmp::File(header, kPalette, indexedbmp::Rows(header, indices)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Image().pixel(0, 0), qRgb(200, 0, 0));
    ExpectIndices(bitmap->Image(), header.width, indices);
}

TEST(BmpIndexed, UncompressedRowsOfEveryDepth) {
    const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2, 3, 0, 3, 0, 1, 2};
    const Header headers[] = {{9, 2, 4}, {9, -2, 8}, {6, 3, 4, 0, true}};
    for (const Header& header : headers) {
        SCOPED_TRACE(std::to_string(header.bits) + " bits, height " + std::to_string(header.height));
        const QImage image =
            DecodeBmpIndexed(indexedbmp::File(header, kPalette, indexedbmp::Rows(header, indices)), kPlenty);
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        ExpectIndices(image, header.width, indices);
    }
    // One bit a pixel, and an index past a palette of one colour: black.
    const Header mono{10, 1, 1};
    const std::vector<std::uint8_t> bits = {1, 0, 0, 1, 1, 0, 1, 0, 0, 1};
    const QImage image = DecodeBmpIndexed(indexedbmp::File(mono, {kPalette[1]}, indexedbmp::Rows(mono, bits)), kPlenty);
    ASSERT_FALSE(image.isNull());
    for (int x = 0; x < mono.width; ++x)
        EXPECT_EQ(image.pixel(x, 0), bits[static_cast<std::size_t>(x)] ? qRgb(0, 0, 0) : kPalette[1]) << x;
}

TEST(BmpIndexed, FilesThatCannotBeDecodedAreRefused) {
    int allocations = 0;
    const ImageAllocator counting = [&](int w, int h, QImage::Format f) {
        ++allocations;
        return AllocateImage(w, h, f);
    };
    const Header rle{2, 2, 8, indexedbmp::kRle8};
    // A stream that fills its last pixel needs no end-of-bitmap marker.
    EXPECT_FALSE(DecodeBmpIndexed(indexedbmp::File(rle, kPalette, {2, 1, 0, 0, 2, 2}), kPlenty).isNull());
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } refused[] = {
        {"stream ending early", indexedbmp::File(rle, kPalette, {2, 1})},
        {"literals past the end", indexedbmp::File(rle, kPalette, {2, 1, 0, 3, 1, 2})},
        {"RLE8 of 4 bits", indexedbmp::File({2, 2, 4, indexedbmp::kRle8}, kPalette, {2, 1, 0, 1})},
        {"RLE4 of 8 bits", indexedbmp::File({2, 2, 8, indexedbmp::kRle4}, kPalette, {2, 1, 0, 1})},
        {"no palette", indexedbmp::File({2, 1, 8}, {}, {1, 1, 0, 0})},
        {"a row missing", indexedbmp::File({2, 2, 8}, kPalette, {1, 1, 0, 0})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsIndexedBmp(c.file));
        EXPECT_TRUE(DecodeBmpIndexed(c.file, kPlenty, counting).isNull());
    }
    allocations = 0;
    std::vector<std::uint8_t> inside = indexedbmp::File({2, 1, 8}, kPalette, {1, 1, 0, 0});
    inside[10] = 20;  // the pixels said to start inside the info header
    EXPECT_TRUE(DecodeBmpIndexed(inside, kPlenty, counting).isNull());
    // 30000 x 30000 claimed by a file of a few bytes, and a budget a byte short.
    std::vector<std::uint8_t> claim = indexedbmp::File({30000, 30000, 8, indexedbmp::kRle8}, kPalette, {0, 1});
    EXPECT_TRUE(DecodeBmpIndexed(claim, std::int64_t{30000} * 30000 - 1, counting).isNull());
    EXPECT_EQ(allocations, 0);
}

}  // namespace
