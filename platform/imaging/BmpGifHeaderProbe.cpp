// BMP and GIF header probes. BMP: the bit count, compression and masks, and
// pixels per metre of any of its info headers (BmpHeader.h). GIF: the logical screen size;
// GIF images are always 8-bit indexed and state no resolution.

#include "platform/imaging/BmpHeader.h"
#include "platform/imaging/ByteReader.h"
#include "platform/imaging/HeaderProbe.h"

namespace imaging {

namespace {

PixelFormat BmpPixelFormat(const BmpHeader& bmp) {
    const bool masks =
        bmp.compression == BmpCompression::Bitfields || bmp.compression == BmpCompression::AlphaBitfields;
    const std::uint32_t greenMask = bmp.masks[1], alphaMask = bmp.masks[3];
    switch (bmp.bits) {
    case 1:
        return PixelFormat1bppIndexed;
    case 4:
        return PixelFormat4bppIndexed;
    case 8:
        return PixelFormat8bppIndexed;
    case 16:
        if (masks && alphaMask != 0)
            return PixelFormat16bppARGB1555;
        return masks && greenMask == 0x07E0 ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555;
    case 24:
        return PixelFormat24bppRGB;
    case 32:
        return masks && alphaMask != 0 ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    default:
        return PixelFormatUndefined;
    }
}

}  // namespace

std::optional<ImageHeader> ProbeBmpHeader(std::span<const std::uint8_t> data) {
    const std::optional<BmpHeader> bmp = ReadBmpHeader(data);
    if (!bmp || bmp->width <= 0 || bmp->height <= 0)
        return std::nullopt;
    ImageHeader header;
    header.type = ImageFileType::Bmp;
    header.width = bmp->width;
    header.height = bmp->height;
    if (bmp->kind != BmpHeaderKind::Os2Core)
        SetHeaderDensity(header, bmp->xPixelsPerMetre, bmp->yPixelsPerMetre, DensityUnit::PerMetre);
    header.pixelFormat = BmpPixelFormat(*bmp);
    if (header.pixelFormat == PixelFormatUndefined)
        return std::nullopt;
    return header;
}

std::optional<ImageHeader> ProbeGifHeader(std::span<const std::uint8_t> data) {
    const ByteReader r(data, false);
    std::uint32_t w = 0, h = 0;
    if (!r.U16(6, w) || !r.U16(8, h) || w == 0 || h == 0)
        return std::nullopt;
    ImageHeader header;
    header.type = ImageFileType::Gif;
    header.width = w;
    header.height = h;
    header.pixelFormat = PixelFormat8bppIndexed;
    return header;
}

}  // namespace imaging
