/*
 * These tests cover how imaging::Bitmap creates, clones, locks and decodes pictures, mostly
 * through its public calls and its QImage. Creation refuses bad sizes and formats, and Create
 * clears the pixels while CreateUninitialised only shares Create's layout. LockBits hands out one
 * lock at a time over a rectangle inside the image, in three-byte pixels, and copies back into the
 * bitmap only for writing modes. Decoding refuses garbage, empty input and files that are not
 * regular files. Each test builds its own bitmap, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "ImagingFixtures.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BitmapLock.h"
#include "support/BitmapTestSupport.h"
#include "support/FifoFixtures.h"

#include <QTemporaryDir>

using namespace imaging;

namespace {

// Each call hits one refusal: zero width, negative height, a byte count that overflows int, a size
// that fits in the types but is too large at 8 bytes a pixel, a CMYK format and an undefined one.
TEST(Bitmap, CreateRefusesBadSizesAndFormats) {
    EXPECT_EQ(Bitmap::Create(0, 5, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(Bitmap::Create(5, -1, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(Bitmap::Create(INT_MAX, INT_MAX, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(Bitmap::Create(100000, 100000, PixelFormat64bppARGB), nullptr);  // 80 GB
    EXPECT_EQ(Bitmap::Create(4, 4, PixelFormat32bppCMYK), nullptr);
    EXPECT_EQ(Bitmap::Create(4, 4, PixelFormatUndefined), nullptr);
}

TEST(Bitmap, CreatedBitmapIsBlackAtTheDefaultResolution) {
    const PixelFormat formats[] = {PixelFormat1bppIndexed, PixelFormat8bppIndexed, PixelFormat16bppGrayScale,
                                   PixelFormat24bppRGB,    PixelFormat32bppARGB,   PixelFormat48bppRGB};
    for (PixelFormat format : formats) {
        auto bitmap = Bitmap::Create(5, 3, format);
        ASSERT_NE(bitmap, nullptr) << std::hex << format;
        EXPECT_EQ(bitmap->GetPixelFormat(), format);
        EXPECT_EQ(bitmap->HorizontalResolution(), kDefaultDpi);
        // A read lock of the whole picture; a 5 x 3 bitmap has 15 pixels to check.
        auto lock = bitmap->LockBits({0, 0, 5, 3}, LockMode::Read);
        ASSERT_NE(lock, nullptr);
        // The stride is 16 for every format here, including 1 and 48 bits a pixel, so the lock
        // gives three bytes a pixel whatever is stored: 5 x 3 = 15 bytes, rounded up to a multiple
        // of 4.
        EXPECT_EQ(lock->Stride(), 16);  // 15 bytes padded to 4
        // Only the 15 used bytes of each row are checked, not the padding byte.
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < 15; ++i)
                EXPECT_EQ(lock->Scan0()[y * lock->Stride() + i], 0) << std::hex << format;
    }
}

// The same six refusals as Create's test, so both factories share their size and format checks.
TEST(Bitmap, CreateUninitialisedRefusesWhatCreateRefuses) {
    EXPECT_EQ(Bitmap::CreateUninitialised(0, 5, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(Bitmap::CreateUninitialised(5, -1, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(Bitmap::CreateUninitialised(INT_MAX, INT_MAX, PixelFormat24bppRGB), nullptr);
    EXPECT_EQ(Bitmap::CreateUninitialised(100000, 100000, PixelFormat64bppARGB), nullptr);
    EXPECT_EQ(Bitmap::CreateUninitialised(4, 4, PixelFormat32bppCMYK), nullptr);
    EXPECT_EQ(Bitmap::CreateUninitialised(4, 4, PixelFormatUndefined), nullptr);
}

// Only the bytes differ from Create's bitmap: the layout, the palette and the
// resolution are the same, and what is written is what is read back (small
// bitmaps and one of several megabytes).
TEST(Bitmap, CreateUninitialisedHasCreatesLayoutAndKeepsWhatIsWritten) {
    const PixelFormat formats[] = {PixelFormat1bppIndexed, PixelFormat4bppIndexed, PixelFormat8bppIndexed,
                                   PixelFormat24bppRGB,    PixelFormat32bppARGB,   PixelFormat48bppRGB};
    for (PixelFormat format : formats)
        for (auto [w, h] : {std::pair{5, 3}, std::pair{1001, 1203}}) {
            auto made = Bitmap::CreateUninitialised(w, h, format);
            auto cleared = Bitmap::Create(w, h, format);
            ASSERT_NE(made, nullptr) << std::hex << format;
            EXPECT_EQ(made->GetPixelFormat(), format);
            EXPECT_EQ(made->Width(), w);
            EXPECT_EQ(made->Height(), h);
            EXPECT_EQ(made->HorizontalResolution(), kDefaultDpi);
            // The QImage format, row length and colour table must match Create's for the same size
            // and format.
            EXPECT_EQ(made->Image().format(), cleared->Image().format());
            EXPECT_EQ(made->Image().bytesPerLine(), cleared->Image().bytesPerLine());
            EXPECT_EQ(made->Image().colorTable(), cleared->Image().colorTable()) << std::hex << format;
            if (format != PixelFormat24bppRGB)
                continue;  // the others go through a conversion on locking
            {
                // The write lock lives in its own block so it is released, and its bytes written
                // back, before the read lock is taken; a second lock would be refused while it was
                // held.
                auto lock = made->LockBits({0, 0, w, h}, LockMode::Write);
                ASSERT_NE(lock, nullptr);
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < 3 * w; ++i)
                        lock->Scan0()[y * lock->Stride() + i] = static_cast<std::uint8_t>(y * 7 + i);
            }
            auto lock = made->LockBits({0, 0, w, h}, LockMode::Read);
            ASSERT_NE(lock, nullptr);
            for (int y = 0; y < h; ++y)
                for (int i = 0; i < 3 * w; ++i)
                    ASSERT_EQ(lock->Scan0()[y * lock->Stride() + i], static_cast<std::uint8_t>(y * 7 + i));
        }
}

TEST(Bitmap, CloneOfARectangleOutsideTheImageFails) {
    auto bitmap = CoordinateBitmap(10, 8);
    // Rectangles with a negative origin, one running past the right edge (8 + 3 > 10) or the
    // bottom (6 + 3 > 8), zero width or height, one wider than the image, and two whose x + width
    // overflows int.
    const Rect outside[] = {{-1, 0, 3, 3}, {0, -1, 3, 3}, {8, 0, 3, 3},       {0, 6, 3, 3},      {0, 0, 0, 3},
                            {0, 0, 3, 0},  {0, 0, 11, 8}, {INT_MAX, 0, 2, 2}, {2, 2, INT_MAX, 1}};
    for (const Rect& r : outside)
        EXPECT_EQ(bitmap->Clone(r, PixelFormat24bppRGB), nullptr)
            << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

TEST(Bitmap, CloneOfARectangleHoldsItsPixelsAndKeepsResolution) {
    auto bitmap = CoordinateBitmap(10, 8);
    ASSERT_TRUE(bitmap->SetResolution(300, 150));
    // Part pixel (x, y) comes from source (x + 3, y + 2), whose first two bytes hold its column
    // and row, so part pixel (1, 4) reads 4 and 6.
    auto part = bitmap->Clone({3, 2, 4, 5}, PixelFormat24bppRGB);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Width(), 4);
    EXPECT_EQ(part->Height(), 5);
    EXPECT_EQ(part->HorizontalResolution(), 300);
    EXPECT_EQ(part->VerticalResolution(), 150);
    auto lock = part->LockBits({0, 0, 4, 5}, LockMode::Read);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = lock->Scan0() + y * lock->Stride() + 3 * x;
            EXPECT_EQ(p[0], x + 3);
            EXPECT_EQ(p[1], y + 2);
        }
}

TEST(Bitmap, WholeCloneIsIndependentOfTheOriginal) {
    auto bitmap = CoordinateBitmap(6, 4);
    auto clone = bitmap->Clone();
    {
        auto lock = clone->LockBits({0, 0, 6, 4}, LockMode::Write);
        // Only the first row of the clone is overwritten; byte 3 of the original's first row must
        // keep its value.
        std::memset(lock->Scan0(), 0xEE, 6 * 3);
    }
    auto lock = bitmap->LockBits({0, 0, 6, 4}, LockMode::Read);
    EXPECT_EQ(lock->Scan0()[3], 1);  // B of pixel (1, 0)
}

TEST(Bitmap, OnlyOneLockAtATimeAndNeverOutside) {
    auto bitmap = CoordinateBitmap(6, 4);
    // The rectangle runs one pixel past width 6, so it is refused before any lock exists.
    EXPECT_EQ(bitmap->LockBits({5, 0, 2, 1}, LockMode::Read), nullptr);
    auto first = bitmap->LockBits({0, 0, 6, 4}, LockMode::Read);
    ASSERT_NE(first, nullptr);
    // Refused because the first lock is still held; after Unlock the same request succeeds.
    EXPECT_EQ(bitmap->LockBits({0, 0, 1, 1}, LockMode::Read), nullptr);
    first->Unlock();
    EXPECT_NE(bitmap->LockBits({0, 0, 1, 1}, LockMode::Read), nullptr);
}

TEST(Bitmap, LockConvertsOtherFormatsAndWritesBack) {
    QImage rgb32(7, 3, QImage::Format_RGB32);
    rgb32.fill(qRgb(10, 20, 30));
    auto bitmap = Bitmap::FromImage(rgb32, PixelFormat32bppRGB);
    ASSERT_NE(bitmap, nullptr);
    {
        // A 3 x 2 rectangle at (2, 1): 3 pixels of 3 bytes is 9, padded to a stride of 12.
        auto lock = bitmap->LockBits({2, 1, 3, 2}, LockMode::ReadWrite);
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->Stride(), 12);
        const std::uint8_t* p = lock->Scan0();
        EXPECT_EQ(p[0], 30);  // B
        EXPECT_EQ(p[1], 20);  // G
        EXPECT_EQ(p[2], 10);  // R
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                std::uint8_t* q = lock->Scan0() + y * lock->Stride() + 3 * x;
                // Every pixel of the rectangle is set to B 200, G 100, R 50.
                q[0] = 200, q[1] = 100, q[2] = 50;
            }
    }
    // The lock's end wrote the bytes back as qRgb(50, 100, 200) inside the rectangle, while (1, 1)
    // and (5, 2), just outside it, keep their colour and the pixel format is unchanged.
    EXPECT_EQ(bitmap->Image().pixel(2, 1), qRgb(50, 100, 200));
    EXPECT_EQ(bitmap->Image().pixel(4, 2), qRgb(50, 100, 200));
    EXPECT_EQ(bitmap->Image().pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(bitmap->Image().pixel(5, 2), qRgb(10, 20, 30));
    EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppRGB);
}

TEST(Bitmap, ReadOnlyLockDoesNotWriteBack) {
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(77);
    auto bitmap = Bitmap::FromImage(grey, PixelFormat16bppGrayScale);
    ASSERT_NE(bitmap, nullptr);
    {
        auto lock = bitmap->LockBits({0, 0, 4, 4}, LockMode::Read);
        // Writing through a read lock only changes its buffer, so the grey 77 survives release.
        lock->Scan0()[0] = 0;  // a read lock's buffer, not the bitmap
    }
    EXPECT_EQ(qGray(bitmap->Image().pixel(0, 0)), 77);
}

TEST(Bitmap, DecodingRefusesGarbageAndKeepsOrientationUnapplied) {
    // Random bytes, no bytes and a missing path each give null rather than a bitmap.
    EXPECT_EQ(Bitmap::FromMemory(Bytes{1, 2, 3, 4, 5}), nullptr);
    EXPECT_EQ(Bitmap::FromMemory(Bytes{}), nullptr);
    EXPECT_EQ(Bitmap::FromFile("/nonexistent/file.jpg"), nullptr);
    // A 16 x 8 JPEG marked "rotated 90 degrees" stays 16 x 8.
    const Bytes jpeg = LibjpegEncode({16, 8, 3, 0, 1, 1, ExifApp1({{274, 3, 1, Le(6, 2)}})});
    auto bitmap = Bitmap::FromMemory(jpeg);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 16);
    EXPECT_EQ(bitmap->Height(), 8);
}

// Opening, Next, Image Info and the batch all read pictures through here: a
// named pipe or a device is refused without blocking.
TEST(Bitmap, FromFileReadsOnlyRegularFiles) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(fifotests::MakeFifo(pipe));
    bool refused = false;
    // FinishesWithin guards against a hang: opening a FIFO for reading blocks until a writer
    // appears, so a reader that opened it would never finish.
    ASSERT_TRUE(fifotests::FinishesWithin({pipe}, [&] {
        // Refused only when the pipe, the device and the directory all give null.
        refused = !imaging::Bitmap::FromFile(QFile::encodeName(pipe).toStdString()) &&
                  !imaging::Bitmap::FromFile("/dev/zero") && !imaging::Bitmap::FromFile(dir.path().toStdString());
    }));
    EXPECT_TRUE(refused);
}

TEST(Bitmap, SetResolutionRefusesNonsense) {
    auto bitmap = Bitmap::Create(2, 2, PixelFormat24bppRGB);
    // Zero, negative and infinite values are each refused and leave the default resolution in
    // place.
    EXPECT_FALSE(bitmap->SetResolution(0, 72));
    EXPECT_FALSE(bitmap->SetResolution(72, -1));
    EXPECT_FALSE(bitmap->SetResolution(72, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(bitmap->HorizontalResolution(), kDefaultDpi);
    // A fractional resolution is accepted and read back exactly.
    EXPECT_TRUE(bitmap->SetResolution(72.5, 300));
    EXPECT_EQ(bitmap->HorizontalResolution(), 72.5);
}

TEST(Bitmap, PropertyItemsAreReplacedById) {
    auto bitmap = Bitmap::Create(2, 2, PixelFormat24bppRGB);
    bitmap->SetPropertyItem({0x010F, PropertyTypeASCII, 4, {'A', 'B', 'C', 0}});
    bitmap->SetPropertyItem({0x0112, PropertyTypeShort, 1, {1, 0}});
    // The same id as the first item: it replaces that item, so two items remain and the id holds
    // the newer value.
    bitmap->SetPropertyItem({0x010F, PropertyTypeASCII, 3, {'X', 'Y', 0}});
    ASSERT_EQ(bitmap->PropertyItems().size(), 2u);
    EXPECT_EQ(bitmap->GetPropertyItem(0x010F)->value, (Bytes{'X', 'Y', 0}));
    EXPECT_TRUE(bitmap->RemovePropertyItem(0x0112));
    // A second removal of the same id finds nothing and returns false.
    EXPECT_FALSE(bitmap->RemovePropertyItem(0x0112));
    EXPECT_EQ(bitmap->GetPropertyItem(0x0112), nullptr);
}

// Rows of 3 grey bytes or 3 three-byte pixels are padded to 4 and 12 bytes:
// the padding of a decoded picture is zero, whatever its memory held before.
TEST(Bitmap, DecodedRowsArePaddedWithZeros) {
    JpegOptions options;
    options.width = 3;
    options.height = 5;
    options.components = 1;
    const Bytes greyJpeg = LibjpegEncode(options);
    // The same 3 x 5 options with three components give the colour JPEG.
    options.components = 3;
    const Bytes colourJpeg = LibjpegEncode(options);
    QImage grey(3, 5, QImage::Format_Grayscale8);
    grey.fill(Qt::gray);
    const Bytes greyPng = QtEncode(grey, "png");
    // The cases hold references to the encoded files above, which outlive the loop.
    const struct {
        const char* name;
        const Bytes& file;
        ColourLayout layout;
    } cases[] = {{"grey JPEG", greyJpeg, ColourLayout::Rgb32},
                 {"colour JPEG in three bytes", colourJpeg, ColourLayout::Bgr24},
                 {"grey PNG", greyPng, ColourLayout::Rgb32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Freed blocks of a pattern, where the picture's rows may land.
            std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
            for (int i = 0; i < 8; ++i) {
                blocks.emplace_back(new std::uint8_t[60]);
                std::memset(blocks.back().get(), 0xA7, 60);
                // The empty asm marks each block as read, so the compiler cannot drop the memset
                // of memory that is freed unread.
                asm volatile("" : : "r"(blocks.back().get()) : "memory");
            }
        }
        const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(c.file, nullptr, c.layout);
        ASSERT_NE(bitmap, nullptr);
        const QImage& image = bitmap->Image();
        // The bytes a row's pixels use: 3 x 8 / 8 = 3 for grey, 3 x 24 / 8 = 9 for three-byte
        // pixels, below the 4 and 12 of the padded rows.
        const qsizetype used = image.width() * image.depth() / 8;
        // Without padding the loop below would check nothing, so the case fails instead.
        ASSERT_LT(used, image.bytesPerLine());
        for (int y = 0; y < image.height(); ++y)
            for (qsizetype x = used; x < image.bytesPerLine(); ++x)
                EXPECT_EQ(image.constScanLine(y)[x], 0) << x << "," << y;
    }
}

}  // namespace
