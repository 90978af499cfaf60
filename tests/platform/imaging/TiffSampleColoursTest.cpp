// TIFF samples that libtiff's RGBA reader refuses or colours wrongly: deep
// samples of 9 to 15 bits in every layout (strips or tiles, chunky or
// planar) scaled to 8 bits, and CIELab and ICCLab pictures turned to sRGB
// with neutral greys kept neutral. The files are written here by libtiff.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/ImageMagickReference.h"
#include "platform/imaging/TiffDecoder.h"
#include "tests/support/PeakMemory.h"

using namespace imaging;

namespace {

constexpr std::uint32_t kWidth = 37, kHeight = 21;

std::vector<std::uint8_t> ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

struct TiffKind {
    std::string name;
    std::uint16_t photometric;
    std::uint16_t bits;
    std::uint16_t samples;
    bool planar = false;
    std::uint32_t tile = 0;  // 0: strips of 5 rows
    std::uint16_t compression = COMPRESSION_NONE;
};

using SampleOf = std::function<unsigned(std::uint32_t x, std::uint32_t y, unsigned sample)>;

// Packs the samples of a block from the highest bit, each row to a whole
// byte; 16-bit ones in the machine's order, as libtiff takes them.
std::vector<std::uint8_t> Block(const TiffKind& kind, const SampleOf& sample, std::uint32_t x0, std::uint32_t y0,
                                std::uint32_t w, std::uint32_t h, unsigned plane) {
    const unsigned perPixel = kind.planar ? 1 : kind.samples;
    const std::size_t rowBytes = (std::size_t{w} * perPixel * kind.bits + 7) / 8;
    std::vector<std::uint8_t> bytes(rowBytes * h, 0);
    for (std::uint32_t r = 0; r < h; ++r) {
        std::size_t bit = r * rowBytes * 8;
        for (std::uint32_t c = 0; c < w; ++c)
            for (unsigned s = 0; s < perPixel; ++s, bit += kind.bits) {
                const unsigned v = sample(x0 + c, y0 + r, kind.planar ? plane : s);
                if (kind.bits == 16) {
                    const std::uint16_t word = static_cast<std::uint16_t>(v);
                    std::memcpy(&bytes[bit / 8], &word, 2);
                    continue;
                }
                for (unsigned b = 0; b < kind.bits; ++b)
                    if (v >> (kind.bits - 1 - b) & 1u)
                        bytes[(bit + b) / 8] |= static_cast<std::uint8_t>(0x80u >> ((bit + b) % 8));
            }
    }
    return bytes;
}

bool WriteTiff(const QString& path, const TiffKind& kind, const SampleOf& sample) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (tiff == nullptr)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, kind.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
    if (kind.photometric == PHOTOMETRIC_CIELAB)
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    if (kind.samples == 4 && kind.photometric == PHOTOMETRIC_RGB) {
        const std::uint16_t unassociated = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &unassociated);
    }
    constexpr std::uint32_t kRows = 5;
    if (kind.tile != 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kind.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kind.tile);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRows);
    }
    bool ok = true;
    for (unsigned plane = 0; plane < (kind.planar ? kind.samples : 1u); ++plane) {
        if (kind.tile != 0) {
            for (std::uint32_t y = 0; y < kHeight; y += kind.tile)
                for (std::uint32_t x = 0; x < kWidth; x += kind.tile) {
                    std::vector<std::uint8_t> tile = Block(kind, sample, x, y, kind.tile, kind.tile, plane);
                    ok = ok &&
                         TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, static_cast<std::uint16_t>(plane)),
                                              tile.data(), static_cast<tmsize_t>(tile.size())) >= 0;
                }
        } else {
            const std::uint32_t strips = (kHeight + kRows - 1) / kRows;
            for (std::uint32_t s = 0; s < strips; ++s) {
                const std::uint32_t rows = std::min(kRows, kHeight - s * kRows);
                std::vector<std::uint8_t> strip = Block(kind, sample, 0, s * kRows, kWidth, rows, plane);
                ok = ok && TIFFWriteEncodedStrip(tiff, plane * strips + s, strip.data(),
                                                 static_cast<tmsize_t>(strip.size())) >= 0;
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

int To8Bits(unsigned v, unsigned bits) { return static_cast<int>(std::lround(v * 255.0 / ((1u << bits) - 1))); }

TEST(TiffSampleColours, DeepSamplesOfEveryLayoutAreScaledTo8Bits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TiffKind kinds[] = {
        {"12-bit RGB, strips", PHOTOMETRIC_RGB, 12, 3},
        {"12-bit RGB, planar strips, LZW", PHOTOMETRIC_RGB, 12, 3, true, 0, COMPRESSION_LZW},
        {"12-bit RGB, tiles", PHOTOMETRIC_RGB, 12, 3, false, 16},
        {"12-bit RGB, planar tiles, Deflate", PHOTOMETRIC_RGB, 12, 3, true, 16, COMPRESSION_ADOBE_DEFLATE},
        {"10-bit RGB and alpha, strips", PHOTOMETRIC_RGB, 10, 4},
        {"12-bit grey", PHOTOMETRIC_MINISBLACK, 12, 1},
        {"14-bit grey, white is zero, tiles", PHOTOMETRIC_MINISWHITE, 14, 1, false, 16},
        {"9-bit CMYK", PHOTOMETRIC_SEPARATED, 9, 4},
        {"16-bit CMYK, planar", PHOTOMETRIC_SEPARATED, 16, 4, true},
    };
    for (const TiffKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const unsigned levels = 1u << kind.bits;
        const SampleOf sample = [levels](std::uint32_t x, std::uint32_t y, unsigned s) {
            return (x * 523 + y * 1031 + s * 2053) * 7 % levels;
        };
        const QString path = dir.filePath(QStringLiteral("deep.tif"));
        QFile::remove(path);
        ASSERT_TRUE(WriteTiff(path, kind, sample));
        const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(ReadAll(path));
        ASSERT_NE(bitmap, nullptr);
        const QImage image = bitmap->Image().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        int largest = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                auto level = [&](unsigned s) { return To8Bits(sample(x, y, s), kind.bits); };
                int expected[3];
                if (kind.photometric == PHOTOMETRIC_MINISBLACK || kind.photometric == PHOTOMETRIC_MINISWHITE) {
                    const int v = kind.photometric == PHOTOMETRIC_MINISBLACK ? level(0) : 255 - level(0);
                    expected[0] = expected[1] = expected[2] = v;
                } else if (kind.photometric == PHOTOMETRIC_SEPARATED) {
                    for (int c = 0; c < 3; ++c)
                        expected[c] = static_cast<int>(std::lround((255 - level(c)) * (255 - level(3)) / 255.0));
                } else {
                    const double alpha = kind.samples == 4 ? level(3) / 255.0 : 1.0;
                    for (int c = 0; c < 3; ++c)
                        expected[c] = static_cast<int>(std::lround(level(c) * alpha + 255.0 * (1.0 - alpha)));
                }
                const QRgb ours = image.pixel(static_cast<int>(x), static_cast<int>(y));
                largest = std::max({largest, std::abs(qRed(ours) - expected[0]), std::abs(qGreen(ours) - expected[1]),
                                    std::abs(qBlue(ours) - expected[2])});
            }
        EXPECT_LE(largest, 1);
    }
}

// Greys of L* 0 to 100 and colours all round the a*-b* plane (mostly inside
// the sRGB gamut, where readers agree), as CIELab of
// 8 and 16 bits and as ICCLab of 8 bits.
TEST(TiffSampleColours, LabPicturesAreSrgbWithNeutralGreys) {
    if (reference::ConvertTool().isEmpty())
        GTEST_SKIP() << "needs ImageMagick (tools/deps installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // L* along x; rows 0-4 neutral, the others' a* and b* from the row.
    auto lab = [](std::uint32_t x, std::uint32_t y) {
        const double L = 100.0 * x / (kWidth - 1);
        const double a = y < 5 ? 0.0 : 25.0 * std::cos(y * 0.7), b = y < 5 ? 0.0 : 25.0 * std::sin(y * 0.7);
        return std::array<double, 3>{L, a, b};
    };
    const struct {
        TiffKind kind;
        SampleOf sample;
    } cases[] = {
        {{"8-bit CIELab", PHOTOMETRIC_CIELAB, 8, 3},
         [&](std::uint32_t x, std::uint32_t y, unsigned s) {
             const auto v = lab(x, y);
             return s == 0 ? static_cast<unsigned>(std::lround(v[0] * 255 / 100))
                           : static_cast<unsigned>(static_cast<std::uint8_t>(std::lround(v[s])));
         }},
        {{"16-bit CIELab, tiles", PHOTOMETRIC_CIELAB, 16, 3, false, 16},
         [&](std::uint32_t x, std::uint32_t y, unsigned s) {
             const auto v = lab(x, y);
             return s == 0 ? static_cast<unsigned>(std::lround(v[0] * 65535 / 100))
                           : static_cast<unsigned>(static_cast<std::uint16_t>(std::lround(v[s] * 256)));
         }},
        {{"8-bit ICCLab, planar", PHOTOMETRIC_ICCLAB, 8, 3, true},
         [&](std::uint32_t x, std::uint32_t y, unsigned s) {
             const auto v = lab(x, y);
             return s == 0 ? static_cast<unsigned>(std::lround(v[0] * 255 / 100))
                           : static_cast<unsigned>(std::lround(v[s] + 128));
         }},
    };
    // ImageMagick reads CIELab; our ICCLab file is that CIELab file's colours.
    std::optional<reference::Rgb8> cielab;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name);
        const QString path = dir.filePath(QStringLiteral("lab.tif"));
        QFile::remove(path);
        ASSERT_TRUE(WriteTiff(path, c.kind, c.sample));
        const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(ReadAll(path));
        ASSERT_NE(bitmap, nullptr);
        const QImage image = bitmap->Image().convertToFormat(QImage::Format_RGB32);
        int spread = 0;  // the most that a grey's channels differ
        for (std::uint32_t y = 0; y < 5; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const QRgb grey = image.pixel(static_cast<int>(x), static_cast<int>(y));
                spread = std::max(spread, std::max({qRed(grey), qGreen(grey), qBlue(grey)}) -
                                              std::min({qRed(grey), qGreen(grey), qBlue(grey)}));
            }
        EXPECT_LE(spread, 1);
        EXPECT_GE(qGreen(image.pixel(kWidth - 1, 0)), 254);
        EXPECT_LE(qGreen(image.pixel(0, 0)), 1);
        if (c.kind.photometric == PHOTOMETRIC_CIELAB && c.kind.bits == 8)
            cielab = reference::ImageMagickReads(path, dir);
        ASSERT_TRUE(cielab);
        // ImageMagick's own rounding of a* and b* moves colours near a
        // channel's zero by several levels.
        const double psnr = reference::Psnr(image, *cielab);
        RecordProperty(c.kind.name + " dB", std::to_string(psnr));
        EXPECT_GE(psnr, 40.0);
    }
}

// Sets the value of `tag` in the first directory of a little-endian file
// (a SHORT or LONG of one value); false when the tag is not there.
bool SetTag(std::vector<std::uint8_t>& file, std::uint16_t tag, std::uint32_t value) {
    auto read = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | file.at(at + static_cast<std::size_t>(i));
        return v;
    };
    const std::size_t directory = read(4, 4);
    const std::uint32_t entries = read(directory, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t{i};
        if (read(entry, 2) == tag) {
            for (std::size_t b = 0; b < 4; ++b)
                file.at(entry + 8 + b) = static_cast<std::uint8_t>(value >> (8 * b));
            return true;
        }
    }
    return false;
}

// A tile's size is the file's word, unbounded by the picture's: a 37 x 21
// picture whose tiles say they are 65520 x 65520 pixels of 12-bit RGB (19 GB
// a tile; LZW, so its coded bytes could hold a picture that large) is
// refused before any such buffer is taken.
TEST(TiffSampleColours, ATileLargerThanTheBudgetIsRefusedBeforeItsBufferIsTaken) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tiles.tif"));
    const TiffKind kind{"12-bit RGB, tiles, LZW", PHOTOMETRIC_RGB, 12, 3, false, 16, COMPRESSION_LZW};
    ASSERT_TRUE(WriteTiff(path, kind, [](std::uint32_t x, std::uint32_t y, unsigned s) { return x + y + s; }));
    std::vector<std::uint8_t> file = ReadAll(path);
    ASSERT_EQ(file.at(0), 'I');
    ASSERT_TRUE(SetTag(file, TIFFTAG_TILEWIDTH, 65520));
    ASSERT_TRUE(SetTag(file, TIFFTAG_TILELENGTH, 65520));
    const peakmemory::Outcome outcome =
        peakmemory::MeasureInChild([&] { return DecodeTiff(file, std::int64_t{1} << 30).isNull(); });
    ASSERT_GE(outcome.peakGrowth, 0);
    EXPECT_TRUE(outcome.workSaid);
    EXPECT_LT(outcome.peakGrowth, std::int64_t{100} << 20);
}

}  // namespace
