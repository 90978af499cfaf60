// TIFF files in the layouts libtiff reads (tiles larger than the picture,
// planar samples, 16 bits a sample) decode as ImageMagick reads them; fax
// pictures with a broken code word are refused; pictures that claim more
// than their strips hold, or than the budget allows with libtiff's own
// buffer, are refused before their memory is taken.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <limits>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/ImageMagickReference.h"
#include "platform/imaging/TiffDecoder.h"
#include "tests/support/FaxTiff.h"

using namespace imaging;

namespace {

constexpr std::int64_t kPlenty = std::int64_t{1} << 30;

// Sets the value of `tag` in the first directory of a little-endian file
// (a SHORT of one value), adding nothing; false when the tag is not there.
bool SetShortTag(std::vector<std::uint8_t>& file, std::uint16_t tag, std::uint16_t value) {
    auto read = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | file.at(at + static_cast<std::size_t>(i));
        return v;
    };
    if (file.at(0) != 'I')
        return false;
    const std::size_t directory = read(4, 4);
    for (std::uint32_t i = 0, entries = read(directory, 2); i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t{i};
        if (read(entry, 2) == tag && read(entry + 2, 2) == TIFF_SHORT) {
            file.at(entry + 8) = static_cast<std::uint8_t>(value);
            file.at(entry + 9) = static_cast<std::uint8_t>(value >> 8);
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// A 100 x 40 picture of 16-bit samples, every pixel its own colour, as a
// binary PPM.
QByteArray SixteenBitPicture() {
    constexpr int kWidth = 100, kHeight = 40;
    QByteArray ppm = QByteArray("P6\n") + QByteArray::number(kWidth) + " " + QByteArray::number(kHeight) + "\n65535\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (const unsigned sample : {x * 661u + 37, y * 1637u + 11, (x * 97u + y * 389u) * 13})
                ppm.append(static_cast<char>(sample >> 8 & 0xFF)).append(static_cast<char>(sample & 0xFF));
    return ppm;
}

bool RunConvert(const QStringList& arguments) {
    QProcess process;
    process.start(reference::ConvertTool(), arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

TEST(TiffDecoder, LayoutsLibtiffReadsDecodeAsImageMagickReadsThem) {
    if (reference::ConvertTool().isEmpty())
        GTEST_SKIP() << "needs ImageMagick (tools/deps installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.ppm"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SixteenBitPicture());
    }
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {
        {"8 bits, a tile larger than the picture", {"-depth", "8", "-define", "tiff:tile-geometry=256x256"}},
        {"16 bits, a tile larger than the picture", {"-depth", "16", "-define", "tiff:tile-geometry=256x256"}},
        {"16 bits, tiled and planar", {"-depth", "16", "-interlace", "plane", "-define", "tiff:tile-geometry=32x32"}},
        {"16 bits, planar strips", {"-depth", "16", "-interlace", "plane"}},
        {"8 bits, tiled and planar", {"-depth", "8", "-interlace", "plane", "-define", "tiff:tile-geometry=32x32"}},
        {"16 bits, Deflate tiles", {"-depth", "16", "-compress", "zip", "-define", "tiff:tile-geometry=64x64"}},
        {"8 bits, LZW strips", {"-depth", "8", "-compress", "lzw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tiff = dir.filePath(QStringLiteral("picture.tif"));
        QFile::remove(tiff);
        ASSERT_TRUE(RunConvert(QStringList{source} + c.options + QStringList{tiff}));
        const std::optional<reference::Rgb8> theirs = reference::ImageMagickReads(tiff, dir);
        ASSERT_TRUE(theirs);
        const std::unique_ptr<Bitmap> ours = Bitmap::FromMemory(ReadAll(tiff));
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(reference::LargestDifference(ours->Image(), *theirs), 0);
    }
}

// A fax picture whose coded rows hold a broken code word: libtiff reports
// the bad code word, fills the row and goes on, and its results say the
// strip was read whole. The error refuses the file; the whole file decodes
// to its pixels, and so does one whose Orientation tag holds a value libtiff
// reports as an error while it reads the directory and then ignores.
TEST(TiffDecoder, FaxPicturesWithABrokenCodeWordAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const fax::Coding& coding : fax::kCodings) {
        SCOPED_TRACE(coding.name);
        const fax::File whole = fax::Write(dir.filePath(QStringLiteral("whole.tif")).toStdString(), coding);
        ASSERT_FALSE(whole.bytes.empty());
        const QImage picture = DecodeTiff(whole.bytes, kPlenty);
        ASSERT_EQ(picture.size(), QSize(fax::kWidth, fax::kHeight));
        int wrong = 0;
        for (std::uint32_t y = 0; y < fax::kHeight; ++y)
            for (std::uint32_t x = 0; x < fax::kWidth; ++x)
                wrong += picture.pixel(static_cast<int>(x), static_cast<int>(y)) !=
                         (fax::Ink(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        EXPECT_EQ(wrong, 0);

        const std::vector<std::uint8_t> broken = fax::BrokenInTheMiddle(whole);
        const QString brokenPath = dir.filePath(QStringLiteral("broken.tif"));
        {
            QFile file(brokenPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(broken.data()), static_cast<qint64>(broken.size()));
        }
        const fax::LibtiffSays says = fax::ReadWithLibtiff(brokenPath.toStdString());
        ASSERT_TRUE(says.wholeStrip);
        ASSERT_NE(says.firstError.find("Bad code word"), std::string::npos) << says.firstError;
        EXPECT_TRUE(DecodeTiff(broken, kPlenty).isNull());
        EXPECT_EQ(Bitmap::FromMemory(broken), nullptr);

        std::vector<std::uint8_t> badOrientation = whole.bytes;
        ASSERT_TRUE(SetShortTag(badOrientation, TIFFTAG_ORIENTATION, 9));
        EXPECT_EQ(DecodeTiff(badOrientation, kPlenty), picture);
    }
}

// A new chunky 8-bit RGB TIFF of `width` x `height` in one strip, open for
// writing through libtiff; null when it cannot be made.
TIFF* NewRgbTiff(const QString& path, std::uint32_t width, std::uint32_t height, std::uint16_t compression) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (tiff == nullptr)
        return nullptr;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    return tiff;
}

// A chunky 8-bit RGB TIFF of `width` x `height` in one strip, of which only
// `stripBytes` bytes are written, through libtiff.
std::vector<std::uint8_t> ClaimingTiff(const QString& path, std::uint32_t width, std::uint32_t height,
                                       std::size_t stripBytes) {
    TIFF* tiff = NewRgbTiff(path, width, height, COMPRESSION_NONE);
    if (tiff == nullptr)
        return {};
    std::vector<std::uint8_t> strip(stripBytes, 0x80);
    TIFFWriteRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tiff);
    return ReadAll(path);
}

// A grey-ramp 8-bit RGB TIFF of `width` x `height` in one Deflate strip,
// through libtiff.
std::vector<std::uint8_t> DeflatedTiff(const QString& path, std::uint32_t width, std::uint32_t height) {
    TIFF* tiff = NewRgbTiff(path, width, height, COMPRESSION_ADOBE_DEFLATE);
    if (tiff == nullptr)
        return {};
    std::vector<std::uint8_t> strip(std::size_t{width} * height * 3);
    for (std::size_t i = 0; i < strip.size(); ++i)
        strip[i] = static_cast<std::uint8_t>(i / 3 % width * 255 / width);
    const bool written = TIFFWriteEncodedStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())) > 0;
    TIFFClose(tiff);
    return written ? ReadAll(path) : std::vector<std::uint8_t>{};
}

TEST(TiffDecoder, ClaimsBeyondTheStripsOrTheBudgetTakeNoMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int allocations = 0;
    const ImageAllocator counting = [&](int w, int h, QImage::Format f) {
        ++allocations;
        return AllocateImage(w, h, f);
    };
    const std::vector<std::uint8_t> whole = ClaimingTiff(dir.filePath(QStringLiteral("whole.tif")), 100, 40, 12000);
    ASSERT_FALSE(whole.empty());
    EXPECT_FALSE(DecodeTiff(whole, kPlenty, counting).isNull());
    EXPECT_EQ(allocations, 1);
    EXPECT_TRUE(DecodeTiff(whole, 100 * 40 * 4 - 1, counting).isNull());
    // libtiff decodes a compressed strip whole into a buffer of its own,
    // here 3 MB beside the picture's 4 MB: both count in the budget.
    const std::vector<std::uint8_t> deflated = DeflatedTiff(dir.filePath(QStringLiteral("deflated.tif")), 1000, 1000);
    ASSERT_FALSE(deflated.empty());
    constexpr std::int64_t kPicture = 1000 * 1000 * 4, kStrip = 1000 * 1000 * 3;
    EXPECT_FALSE(DecodeTiff(deflated, kPicture + kStrip + (1 << 20), counting).isNull());
    EXPECT_EQ(allocations, 2);
    EXPECT_TRUE(DecodeTiff(deflated, kPicture + kStrip - 1, counting).isNull());
    // Half a strip (libtiff takes a strip of a single-strip file for as
    // long as the picture needs, so it would run past the file's end), and
    // 30000 x 30000 pixels from 300 bytes.
    EXPECT_TRUE(
        DecodeTiff(ClaimingTiff(dir.filePath(QStringLiteral("short.tif")), 100, 40, 6000), kPlenty, counting).isNull());
    EXPECT_TRUE(DecodeTiff(ClaimingTiff(dir.filePath(QStringLiteral("claim.tif")), 30000, 30000, 300),
                           std::numeric_limits<std::int64_t>::max(), counting)
                    .isNull());
    EXPECT_EQ(allocations, 2);
}

}  // namespace
