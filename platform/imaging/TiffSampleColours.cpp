#include "platform/imaging/TiffSampleColours.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/TiffSamples.h"

namespace imaging {

namespace {

struct ColourKind {
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t bits = 1;
    int valueBits = 1;  // of the values ReadTiffSamples gives
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t perPixel = 1;
    int colours = 1;          // samples of colour, before any extra ones
    int alpha = -1;           // the alpha sample's index, if any
    bool associated = false;  // alpha already multiplied in
};

int ColourSamples(std::uint16_t photometric, TIFF* tiff) {
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_PALETTE:
        return 1;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        return 3;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
        return inkSet == INKSET_CMYK ? 4 : 0;
    }
    default:
        return 0;
    }
}

bool IsLab(std::uint16_t photometric) { return photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB; }

// The alpha sample: the first extra sample when the file says it is alpha,
// or the fourth of an RGB picture of four samples that says nothing of its
// extra one, which other readers take for unassociated alpha too.
void FindAlpha(TIFF* tiff, ColourKind& kind) {
    if (kind.perPixel <= kind.colours)
        return;
    std::uint16_t count = 0;
    std::uint16_t* extra = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra) || extra == nullptr || count == 0) {
        if (kind.photometric == PHOTOMETRIC_RGB && kind.perPixel == 4)
            kind.alpha = kind.colours;
        return;
    }
    if (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA) {
        kind.alpha = kind.colours;
        kind.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

// Whether the samples are ones this file converts, with what it needs:
// - CIELab and ICCLab of 8 or 16 bits;
// - floating-point samples and unsigned ones of 32 bits, of grey, RGB and
//   CMYK;
// - any with an alpha sample, of unsigned integers of 1 to 16 bits: libtiff's
//   RGBA reader multiplies the unassociated alpha of some kinds in and not
//   that of others (grey), takes an untagged fourth sample for associated
//   alpha, and drops a palette picture's;
// - deep samples of 3 to 15 bits other than 4 and 8, and CMYK of 16.
bool KindOf(TIFF* tiff, ColourKind& kind) {
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &kind.photometric))
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &kind.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &kind.perPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &kind.format);
    kind.colours = ColourSamples(kind.photometric, tiff);
    if (kind.colours == 0 || kind.perPixel < kind.colours)
        return false;
    FindAlpha(tiff, kind);
    if (IsLab(kind.photometric)) {
        kind.valueBits = kind.bits;
        return (kind.bits == 8 || kind.bits == 16) &&
               (kind.format == SAMPLEFORMAT_UINT || kind.format == SAMPLEFORMAT_INT);
    }
    kind.valueBits = TiffSampleValueBits(tiff);
    if (kind.valueBits == 0)
        return false;
    const bool palette = kind.photometric == PHOTOMETRIC_PALETTE;
    if (kind.format == SAMPLEFORMAT_IEEEFP || kind.bits == 32)
        return !palette;
    if (kind.alpha >= 0)
        return true;
    // libtiff's RGBA reader takes CMYK of 8 bits only.
    return (!palette || kind.perPixel == 1) &&
           ((kind.bits >= 3 && kind.bits <= 15 && kind.bits != 4 && kind.bits != 8) ||
            (kind.photometric == PHOTOMETRIC_SEPARATED && kind.bits == 16));
}

// A sample of `bits` bits to 8, rounded to the nearest level.
int To8Bits(unsigned v, unsigned bits) {
    const unsigned most = (1u << bits) - 1;
    return static_cast<int>((std::min(v, most) * 255u + most / 2) / most);
}

double SrgbEncoded(double linear) {
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return std::clamp(v * 255.0, 0.0, 255.0);
}

// L* from 0 to 100, a* and b* around 0, relative to a D65 white, to sRGB.
QRgb LabToSrgb(double L, double a, double b) {
    constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
    const double fy = (L + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    auto inverse = [&](double f) { return f * f * f > kEpsilon ? f * f * f : (116.0 * f - 16.0) / kKappa; };
    const double X = 0.950456 * inverse(fx);
    const double Y = L > kKappa * kEpsilon ? fy * fy * fy : L / kKappa;
    const double Z = 1.088754 * inverse(fz);
    const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
    const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
    const double bl = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
    return qRgb(static_cast<int>(std::lround(SrgbEncoded(r))), static_cast<int>(std::lround(SrgbEncoded(g))),
                static_cast<int>(std::lround(SrgbEncoded(bl))));
}

QRgb LabPixel(const ColourKind& kind, const std::uint16_t* s) {
    const bool icc = kind.photometric == PHOTOMETRIC_ICCLAB;
    if (kind.bits == 8) {
        const double L = s[0] * 100.0 / 255.0;
        const double a = icc ? s[1] - 128.0 : static_cast<std::int8_t>(s[1]);
        const double b = icc ? s[2] - 128.0 : static_cast<std::int8_t>(s[2]);
        return LabToSrgb(L, a, b);
    }
    // 16 bits: ICCLab's L* reaches 100 at 0xFF00, its a* and b* are offset
    // by 0x8000; CIELab's are signed, 256 a unit.
    const double L = icc ? std::min(s[0] * 100.0 / 65280.0, 100.0) : s[0] * 100.0 / 65535.0;
    const double a = icc ? (s[1] - 32768.0) / 256.0 : static_cast<std::int16_t>(s[1]) / 256.0;
    const double b = icc ? (s[2] - 32768.0) / 256.0 : static_cast<std::int16_t>(s[2]) / 256.0;
    return LabToSrgb(L, a, b);
}

// The palette's entries in 8 bits: some writers store 8-bit values in the
// 16-bit table, which libtiff's readers take as they stand.
struct Palette {
    std::vector<QRgb> colours;
    bool Read(TIFF* tiff, std::uint16_t bits) {
        std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            return false;
        const std::size_t entries = std::size_t{1} << bits;
        bool eightBit = true;
        for (std::size_t i = 0; i < entries; ++i)
            eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
        auto level = [eightBit](std::uint16_t v) { return eightBit ? int{v} : (v * 255 + 32767) / 65535; };
        for (std::size_t i = 0; i < entries; ++i)
            colours.push_back(qRgb(level(red[i]), level(green[i]), level(blue[i])));
        return true;
    }
};

// The 8-bit level of each value of `bits` bits, looked up.
struct Levels {
    std::vector<std::uint8_t> of;
    explicit Levels(int bits) : of(std::size_t{1} << bits) {
        for (unsigned v = 0; v < of.size(); ++v)
            of[v] = static_cast<std::uint8_t>(To8Bits(v, static_cast<unsigned>(bits)));
    }
};

QRgb DeepPixel(const ColourKind& kind, const std::uint16_t* s, const Levels& levels, const Palette& palette) {
    auto level = [&](int i) { return int{levels.of[s[i]]}; };
    switch (kind.photometric) {
    case PHOTOMETRIC_MINISBLACK:
        return qRgb(level(0), level(0), level(0));
    case PHOTOMETRIC_MINISWHITE:
        return qRgb(255 - level(0), 255 - level(0), 255 - level(0));
    case PHOTOMETRIC_PALETTE:
        return palette.colours[std::min<std::size_t>(s[0], palette.colours.size() - 1)];
    case PHOTOMETRIC_RGB:
        return qRgb(level(0), level(1), level(2));
    default: {  // CMYK, the inks stored as they are laid down
        const int k = 255 - level(3);
        auto ink = [&](int c) { return ((255 - c) * k + 127) / 255; };
        return qRgb(ink(level(0)), ink(level(1)), ink(level(2)));
    }
    }
}

}  // namespace

bool TiffNeedsOwnColours(TIFF* tiff) {
    ColourKind kind;
    return KindOf(tiff, kind);
}

QImage DecodeTiffSampleColours(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::int64_t memoryBudget,
                               const ImageAllocator& allocate) {
    ColourKind kind;
    if (!KindOf(tiff, kind))
        return {};
    Palette palette;
    if (kind.photometric == PHOTOMETRIC_PALETTE && !palette.Read(tiff, kind.bits))
        return {};
    const std::int64_t imageBytes = std::int64_t{width} * height * 4;
    if (imageBytes > memoryBudget)
        return {};
    const QImage::Format format = kind.alpha < 0    ? QImage::Format_RGB32
                                  : kind.associated ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_ARGB32;
    const bool lab = IsLab(kind.photometric);
    const Levels levels(kind.valueBits);
    // The picture is taken when the first band is read, after the samples'
    // own checks.
    QImage image;
    const auto convert = [&](std::uint32_t first, std::uint32_t count, const std::uint16_t* s) {
        if (image.isNull()) {
            image = allocate(static_cast<int>(width), static_cast<int>(height), format);
            if (image.isNull())
                return false;
        }
        for (std::uint32_t y = first; y < first + count; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
            for (std::uint32_t x = 0; x < width; ++x, s += kind.perPixel) {
                const QRgb colour = lab ? LabPixel(kind, s) : DeepPixel(kind, s, levels, palette);
                const int alpha = kind.alpha < 0 ? 255 : levels.of[s[kind.alpha]];
                if (kind.associated)  // the colour is already multiplied: keep it within the alpha
                    row[x] = qRgba(std::min(qRed(colour), alpha), std::min(qGreen(colour), alpha),
                                   std::min(qBlue(colour), alpha), alpha);
                else
                    row[x] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
            }
        }
        return true;
    };
    if (!ReadTiffSamples(tiff, width, height, memoryBudget - imageBytes, convert))
        return {};
    return image;
}

}  // namespace imaging
