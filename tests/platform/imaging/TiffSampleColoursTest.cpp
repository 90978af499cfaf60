// TIFF samples that libtiff's RGBA reader refuses or colours wrongly: deep
// samples of 9 to 15 bits in every layout (strips or tiles, chunky or
// planar) scaled to 8 bits, CIELab and ICCLab pictures turned to sRGB
// with neutral greys kept neutral, alpha of every kind laid over white as
// its samples say, and floating-point samples. The files are written here
// by libtiff.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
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
    std::vector<std::uint16_t> extra = {};  // ExtraSamples; none: no tag
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t predictor = PREDICTOR_NONE;
    bool bigEndian = false;
};

// The bits of a sample: of 24 bits and more, its bytes as the machine holds
// them, which libtiff writes in the file's order.
using SampleOf = std::function<std::uint64_t(std::uint32_t x, std::uint32_t y, unsigned sample)>;

static_assert(std::endian::native == std::endian::little, "samples of whole bytes are laid out little-endian");

// Packs the samples of a block from the highest bit, each row to a whole
// byte; samples of 16 bits and more in the machine's order, as libtiff takes
// them.
std::vector<std::uint8_t> Block(const TiffKind& kind, const SampleOf& sample, std::uint32_t x0, std::uint32_t y0,
                                std::uint32_t w, std::uint32_t h, unsigned plane) {
    const unsigned perPixel = kind.planar ? 1 : kind.samples;
    const std::size_t rowBytes = (std::size_t{w} * perPixel * kind.bits + 7) / 8;
    std::vector<std::uint8_t> bytes(rowBytes * h, 0);
    for (std::uint32_t r = 0; r < h; ++r) {
        std::size_t bit = r * rowBytes * 8;
        for (std::uint32_t c = 0; c < w; ++c)
            for (unsigned s = 0; s < perPixel; ++s, bit += kind.bits) {
                const std::uint64_t v = sample(x0 + c, y0 + r, kind.planar ? plane : s);
                if (kind.bits >= 16) {
                    std::memcpy(&bytes[bit / 8], &v, kind.bits / 8);
                    continue;
                }
                for (unsigned b = 0; b < kind.bits; ++b)
                    if (v >> (kind.bits - 1 - b) & 1u)
                        bytes[(bit + b) / 8] |= static_cast<std::uint8_t>(0x80u >> ((bit + b) % 8));
            }
    }
    return bytes;
}

// A palette entry of 16 bits for each index and channel, spread over the
// whole range.
std::uint16_t PaletteEntry(unsigned index, unsigned channel) {
    return static_cast<std::uint16_t>((index * 40503u + channel * 21011u) * 7u % 65536u);
}

bool WriteTiff(const QString& path, const TiffKind& kind, const SampleOf& sample) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), kind.bigEndian ? "wb" : "wl");
    if (tiff == nullptr)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, kind.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
                 kind.photometric == PHOTOMETRIC_CIELAB ? std::uint16_t{SAMPLEFORMAT_INT} : kind.format);
    if (kind.predictor != PREDICTOR_NONE)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, kind.predictor);
    if (!kind.extra.empty())
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(kind.extra.size()), kind.extra.data());
    if (kind.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<std::uint16_t> map[3];
        for (unsigned channel = 0; channel < 3; ++channel)
            for (unsigned i = 0; i < 1u << kind.bits; ++i)
                map[channel].push_back(PaletteEntry(i, channel));
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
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
        {"10-bit RGB and alpha, strips", PHOTOMETRIC_RGB, 10, 4, false, 0, COMPRESSION_NONE, {EXTRASAMPLE_UNASSALPHA}},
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

// The colour of a pixel laid over white, 0 to 255, from fractions of 0.0 to
// 1.0: with unassociated alpha the colour is mixed with white, with
// associated alpha it has been multiplied by the alpha already.
double OverWhite(double colour, double alpha, bool associated) {
    return 255.0 * (associated ? colour + 1.0 - alpha : colour * alpha + 1.0 - alpha);
}

// How many samples of colour a pixel of `kind` has.
unsigned ColourSamples(const TiffKind& kind) {
    switch (kind.photometric) {
    case PHOTOMETRIC_RGB:
        return 3;
    case PHOTOMETRIC_SEPARATED:
        return 4;
    default:
        return 1;
    }
}

// Red, green and blue as fractions from the colour samples as fractions (a
// palette index as it is).
std::array<double, 3> ColourOf(const TiffKind& kind, const std::function<double(unsigned)>& sample) {
    switch (kind.photometric) {
    case PHOTOMETRIC_MINISBLACK:
        return {sample(0), sample(0), sample(0)};
    case PHOTOMETRIC_MINISWHITE:
        return {1.0 - sample(0), 1.0 - sample(0), 1.0 - sample(0)};
    case PHOTOMETRIC_PALETTE: {
        const auto index = static_cast<unsigned>(sample(0));
        return {PaletteEntry(index, 0) / 65535.0, PaletteEntry(index, 1) / 65535.0, PaletteEntry(index, 2) / 65535.0};
    }
    case PHOTOMETRIC_SEPARATED:
        return {(1.0 - sample(0)) * (1.0 - sample(3)), (1.0 - sample(1)) * (1.0 - sample(3)),
                (1.0 - sample(2)) * (1.0 - sample(3))};
    default:
        return {sample(0), sample(1), sample(2)};
    }
}

// The largest difference of a channel between the decoded file and what its
// samples give over white; nothing when it does not decode.
std::optional<int> LargestDifferenceOverWhite(
    const QString& path, const TiffKind& kind,
    const std::function<double(std::uint32_t, std::uint32_t, unsigned)>& fraction) {
    const std::unique_ptr<Bitmap> bitmap = Bitmap::FromMemory(ReadAll(path));
    if (bitmap == nullptr)
        return std::nullopt;
    const QImage image = bitmap->Image().convertToFormat(QImage::Format_RGB32);
    if (image.size() != QSize(kWidth, kHeight))
        return std::nullopt;
    const unsigned colours = ColourSamples(kind);
    const bool associated = !kind.extra.empty() && kind.extra[0] == EXTRASAMPLE_ASSOCALPHA;
    int largest = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const double alpha = kind.samples > colours ? fraction(x, y, colours) : 1.0;
            const auto colour = ColourOf(kind, [&](unsigned s) { return fraction(x, y, s); });
            const QRgb ours = image.pixel(static_cast<int>(x), static_cast<int>(y));
            const int got[3] = {qRed(ours), qGreen(ours), qBlue(ours)};
            for (int c = 0; c < 3; ++c)
                largest = std::max(
                    largest, std::abs(got[c] - static_cast<int>(std::lround(OverWhite(colour[c], alpha, associated)))));
        }
    return largest;
}

// Alpha of every kind: grey of either polarity, palette, RGB and CMYK, 4 to
// 16 bits, unassociated and associated, and an RGB picture of four samples
// without ExtraSamples, whose fourth other readers take for unassociated
// alpha. libtiff's RGBA reader leaves a grey picture's alpha straight (and
// the picture came out wrapped round where it was half transparent), drops
// a palette picture's, and takes the untagged fourth sample for associated
// alpha.
TEST(TiffSampleColours, AlphaOfEveryKindIsLaidOverWhiteAsItsSamplesSay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::uint16_t straight = EXTRASAMPLE_UNASSALPHA, premultiplied = EXTRASAMPLE_ASSOCALPHA;
    const TiffKind kinds[] = {
        {.name = "8-bit grey", .photometric = PHOTOMETRIC_MINISBLACK, .bits = 8, .samples = 1},
        {.name = "8-bit grey, unassociated alpha",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 8,
         .samples = 2,
         .extra = {straight}},
        {.name = "8-bit grey, associated alpha",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 8,
         .samples = 2,
         .extra = {premultiplied}},
        {.name = "16-bit grey, unassociated alpha, tiles",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 16,
         .samples = 2,
         .tile = 16,
         .extra = {straight}},
        {.name = "16-bit grey, associated alpha, planar",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 16,
         .samples = 2,
         .planar = true,
         .extra = {premultiplied}},
        {.name = "8-bit grey, white is zero, unassociated alpha, LZW",
         .photometric = PHOTOMETRIC_MINISWHITE,
         .bits = 8,
         .samples = 2,
         .compression = COMPRESSION_LZW,
         .extra = {straight}},
        {.name = "4-bit grey, unassociated alpha",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 4,
         .samples = 2,
         .extra = {straight}},
        {.name = "8-bit palette, unassociated alpha",
         .photometric = PHOTOMETRIC_PALETTE,
         .bits = 8,
         .samples = 2,
         .extra = {straight}},
        {.name = "4-bit palette, unassociated alpha, planar",
         .photometric = PHOTOMETRIC_PALETTE,
         .bits = 4,
         .samples = 2,
         .planar = true,
         .extra = {straight}},
        {.name = "8-bit RGB, unassociated alpha",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 8,
         .samples = 4,
         .extra = {straight}},
        {.name = "8-bit RGB, associated alpha, planar tiles",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 8,
         .samples = 4,
         .planar = true,
         .tile = 16,
         .extra = {premultiplied}},
        {.name = "16-bit RGB, unassociated alpha, Deflate",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 16,
         .samples = 4,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .extra = {straight}},
        {.name = "16-bit RGB, associated alpha, tiles",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 16,
         .samples = 4,
         .tile = 16,
         .extra = {premultiplied}},
        {.name = "8-bit RGB, four samples without ExtraSamples",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 8,
         .samples = 4},
        {.name = "8-bit CMYK, unassociated alpha",
         .photometric = PHOTOMETRIC_SEPARATED,
         .bits = 8,
         .samples = 5,
         .extra = {straight}},
    };
    for (const TiffKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const unsigned most = (1u << kind.bits) - 1;
        const unsigned colours = ColourSamples(kind);
        const bool associated = !kind.extra.empty() && kind.extra[0] == EXTRASAMPLE_ASSOCALPHA;
        auto scatter = [most](std::uint32_t x, std::uint32_t y, unsigned s) {
            return static_cast<unsigned>((x * 2654435761u + y * 40503u + s * 2246822519u) >> 9) % (most + 1);
        };
        // A straight colour sample is multiplied by the alpha when the file
        // says its alpha is associated.
        const SampleOf sample = [&](std::uint32_t x, std::uint32_t y, unsigned s) -> std::uint64_t {
            if (!associated || s == colours)
                return scatter(x, y, s);
            return static_cast<unsigned>(std::lround(scatter(x, y, s) * double(scatter(x, y, colours)) / most));
        };
        const QString path = dir.filePath(QStringLiteral("alpha.tif"));
        QFile::remove(path);
        ASSERT_TRUE(WriteTiff(path, kind, sample));
        const bool palette = kind.photometric == PHOTOMETRIC_PALETTE;
        const std::optional<int> largest =
            LargestDifferenceOverWhite(path, kind, [&](std::uint32_t x, std::uint32_t y, unsigned s) {
                const double v = static_cast<double>(sample(x, y, s));
                return palette && s == 0 ? v : v / most;
            });
        EXPECT_TRUE(largest.has_value()) << "not decoded";
        EXPECT_LE(largest.value_or(0), 1);
    }
}

// A floating-point sample, as 32 and 64 bits hold it, and its bits in 16
// (IEEE half) and in 24 (a sign bit, 7 exponent bits biased by 64, 16 of
// mantissa), written out by hand.
struct FloatSample {
    double value;
    std::uint16_t half;
    std::uint32_t float24;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const FloatSample kFloatSamples[] = {
    {0.0, 0x0000, 0x000000},
    {0.25, 0x3400, 0x3E0000},
    {0.5, 0x3800, 0x3F0000},
    {0.75, 0x3A00, 0x3F8000},
    {1.0, 0x3C00, 0x400000},
    {1.5, 0x3E00, 0x408000},
    {2.0, 0x4000, 0x410000},
    {-1.0, 0xBC00, 0xC00000},
    {-0.25, 0xB400, 0xBE0000},
    {0.00390625, 0x1C00, 0x380000},       // 2^-8: level 1
    {0.0999755859375, 0x2E66, 0x3C9980},  // 2^-4 x 1.599609375
    {0.333251953125, 0x3555, 0x3E5540},   // 2^-2 x 1.3330078125
    {0.60009765625, 0x38CD, 0x3F3340},    // 2^-1 x 1.2001953125
    {0.89990234375, 0x3B33, 0x3FCCC0},    // 2^-1 x 1.7998046875
    {0x1p-24, 0x0001, 0x000001},          // the least subnormal number of 16 bits
    {kInfinity, 0x7C00, 0x7F0000},
    {-kInfinity, 0xFC00, 0xFF0000},
    {std::numeric_limits<double>::quiet_NaN(), 0x7E00, 0x7F8000},
};

// 0.0 to 1.0, beyond clamped, not-a-number 0.0.
double Clamped(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Floating-point samples of 16, 24, 32 and 64 bits, in strips and tiles,
// chunky and planar, with libtiff's floating-point predictor and in either
// byte order (libtiff 4.5 writes a big-endian file wrongly with that
// predictor, so those are little-endian), and 32-bit unsigned ones: 0.0 to
// 1.0 become 0 to 255, values beyond are clamped, not-a-number is 0.
TEST(TiffSampleColours, FloatingPointSamplesAreReadFromZeroToOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::uint16_t floating = SAMPLEFORMAT_IEEEFP, straight = EXTRASAMPLE_UNASSALPHA;
    const TiffKind kinds[] = {
        {.name = "32-bit grey", .photometric = PHOTOMETRIC_MINISBLACK, .bits = 32, .samples = 1, .format = floating},
        {.name = "64-bit grey, tiles",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 64,
         .samples = 1,
         .tile = 16,
         .format = floating},
        {.name = "16-bit grey", .photometric = PHOTOMETRIC_MINISBLACK, .bits = 16, .samples = 1, .format = floating},
        {.name = "24-bit grey, big-endian",
         .photometric = PHOTOMETRIC_MINISBLACK,
         .bits = 24,
         .samples = 1,
         .format = floating,
         .bigEndian = true},
        {.name = "32-bit grey, white is zero",
         .photometric = PHOTOMETRIC_MINISWHITE,
         .bits = 32,
         .samples = 1,
         .format = floating},
        {.name = "32-bit RGB, Deflate and the floating-point predictor",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 32,
         .samples = 3,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .format = floating,
         .predictor = PREDICTOR_FLOATINGPOINT},
        {.name = "16-bit RGB, planar, LZW and the floating-point predictor",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 16,
         .samples = 3,
         .planar = true,
         .compression = COMPRESSION_LZW,
         .format = floating,
         .predictor = PREDICTOR_FLOATINGPOINT},
        {.name = "24-bit RGB, tiles, Deflate and the floating-point predictor",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 24,
         .samples = 3,
         .tile = 16,
         .compression = COMPRESSION_ADOBE_DEFLATE,
         .format = floating,
         .predictor = PREDICTOR_FLOATINGPOINT},
        {.name = "64-bit RGB, planar, big-endian",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 64,
         .samples = 3,
         .planar = true,
         .format = floating,
         .bigEndian = true},
        {.name = "16-bit RGB, big-endian",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 16,
         .samples = 3,
         .format = floating,
         .bigEndian = true},
        {.name = "32-bit RGB, unassociated alpha",
         .photometric = PHOTOMETRIC_RGB,
         .bits = 32,
         .samples = 4,
         .extra = {straight},
         .format = floating},
    };
    for (const TiffKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto row = [](std::uint32_t x, std::uint32_t y, unsigned s) -> const FloatSample& {
            return kFloatSamples[(x + 3 * y + 5 * s) % std::size(kFloatSamples)];
        };
        const SampleOf sample = [&](std::uint32_t x, std::uint32_t y, unsigned s) -> std::uint64_t {
            const FloatSample& f = row(x, y, s);
            switch (kind.bits) {
            case 16:
                return f.half;
            case 24:
                return f.float24;
            case 32:
                return std::bit_cast<std::uint32_t>(static_cast<float>(f.value));
            default:
                return std::bit_cast<std::uint64_t>(f.value);
            }
        };
        const QString path = dir.filePath(QStringLiteral("float.tif"));
        QFile::remove(path);
        ASSERT_TRUE(WriteTiff(path, kind, sample));
        const std::optional<int> largest = LargestDifferenceOverWhite(
            path, kind, [&](std::uint32_t x, std::uint32_t y, unsigned s) { return Clamped(row(x, y, s).value); });
        EXPECT_TRUE(largest.has_value()) << "not decoded";
        EXPECT_LE(largest.value_or(0), 1);
    }
    // 32-bit unsigned samples, scaled to 8 bits.
    const TiffKind wide{.name = "32-bit unsigned RGB", .photometric = PHOTOMETRIC_RGB, .bits = 32, .samples = 3};
    auto scatter = [](std::uint32_t x, std::uint32_t y, unsigned s) {
        return static_cast<std::uint32_t>(x * 2654435761u + y * 40503u * 65537u + s * 2246822519u);
    };
    const QString path = dir.filePath(QStringLiteral("wide.tif"));
    ASSERT_TRUE(WriteTiff(path, wide, scatter));
    const std::optional<int> largest = LargestDifferenceOverWhite(
        path, wide, [&](std::uint32_t x, std::uint32_t y, unsigned s) { return scatter(x, y, s) / 4294967295.0; });
    EXPECT_TRUE(largest.has_value()) << "not decoded";
    EXPECT_LE(largest.value_or(0), 1);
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
