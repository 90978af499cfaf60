/*
 * Parses a BMP's 14-byte file header and the info header after it into a BmpHeader. ReadBmpHeader
 * checks the "BM" signature and reads the pixel offset and the info header's length. KindOfSize
 * turns that length into a kind, then either the 12-byte OS/2 1.x fields or the longer layout
 * (ReadInfoHeader) are read. ReadInfoHeader calls ReadMasks when the compression is a masks one.
 * CompressionOf needs the kind because codes 3 and 6 mean other things under OS/2. A read that
 * runs past the data gives no result.
 */
#include "platform/imaging/BmpHeader.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/ByteReader.h"

namespace imaging {

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreSize = 12;
constexpr std::uint32_t kOs2v2Least = 16;
constexpr std::uint32_t kOs2v2Most = 64;
constexpr std::uint32_t kWindowsInfoSize = 40;
// Windows' headers of 52 and 56 bytes (with the colour masks, and alpha)
// fall inside the lengths an OS/2 2.x header may have.
constexpr std::uint32_t kWindowsV2Size = 52;
constexpr std::uint32_t kWindowsV3Size = 56;

// The Windows lengths are tested before the OS/2 2.x range, so 40, 52 and 56 go to Windows. A
// length of 20 or 64 gives Os2v2, 108 gives Windows, and 14 gives nothing.
std::optional<BmpHeaderKind> KindOfSize(std::uint32_t infoSize) {
    if (infoSize == kCoreSize)
        return BmpHeaderKind::Os2Core;
    if (infoSize == kWindowsInfoSize || infoSize == kWindowsV2Size || infoSize == kWindowsV3Size ||
        infoSize > kOs2v2Most)
        return BmpHeaderKind::Windows;
    if (infoSize >= kOs2v2Least)
        return BmpHeaderKind::Os2v2;
    return std::nullopt;
}

BmpCompression CompressionOf(std::uint32_t code, BmpHeaderKind kind) {
    switch (code) {
    case 0:
        return BmpCompression::Rgb;
    case 1:
        return BmpCompression::Rle8;
    case 2:
        return BmpCompression::Rle4;
    case 3:  // OS/2: Huffman 1-D
        return kind == BmpHeaderKind::Windows ? BmpCompression::Bitfields : BmpCompression::Other;
    case 6:
        return kind == BmpHeaderKind::Windows ? BmpCompression::AlphaBitfields : BmpCompression::Other;
    default:  // 4 is RLE24 for OS/2, JPEG for Windows; 5 PNG
        return BmpCompression::Other;
    }
}

bool ReadCoreHeader(const ByteReader& r, BmpHeader& header) {
    std::uint32_t w = 0, h = 0, bits = 0;
    // The fields sit at 18 (width), 20 (height) and 24 (bit count), with the planes at 22 between
    // them. The 16-bit sides are unsigned, so such a file is never top-down.
    if (!r.U16(18, w) || !r.U16(20, h) || !r.U16(24, bits))
        return false;
    header.width = w;
    header.height = h;
    header.bits = bits;
    header.paletteEntryBytes = 3;
    header.headerEnd = kFileHeaderSize + kCoreSize;
    return true;
}

// The masks of a Windows header laid out by them: after a 40-byte header or
// inside a larger one, the alpha mask only where there is room for it or
// BI_ALPHABITFIELDS asks for it.
bool ReadMasks(const ByteReader& r, BmpHeader& header) {
    constexpr std::uint64_t kMasksAt = kFileHeaderSize + kWindowsInfoSize;
    // A 40-byte header with Bitfields reads three masks from byte 54, so headerEnd becomes 66;
    // with AlphaBitfields it reads four, ending at 70.
    const bool alpha = header.infoSize >= kWindowsV3Size || header.compression == BmpCompression::AlphaBitfields;
    const std::size_t count = alpha ? 4 : 3;
    for (std::size_t i = 0; i < count; ++i)
        if (!r.U32(kMasksAt + 4 * i, header.masks[i]))
            return false;
    // The max keeps a larger header's own end: a 108-byte header already ends at 122.
    header.headerEnd = std::max<std::uint64_t>(header.headerEnd, kMasksAt + 4 * count);
    return true;
}

bool ReadInfoHeader(std::span<const std::uint8_t> data, BmpHeader& header) {
    // The fields of the first 64 bytes, those past a shorter header 0.
    const std::uint32_t held = std::min(header.infoSize, kOs2v2Most);
    std::uint8_t fields[kOs2v2Most] = {};
    const ByteReader file(data, false);
    if (!file.Has(kFileHeaderSize, held))
        return false;
    std::memcpy(fields, data.data() + kFileHeaderSize, held);
    // Reads from the 64-byte array cannot fail, so their results go unchecked.
    const ByteReader r(fields, false);
    std::uint32_t w = 0, h = 0, bits = 0, compression = 0, xppm = 0, yppm = 0;
    r.U32(4, w);
    r.U32(8, h);
    r.U16(14, bits);
    r.U32(16, compression);
    r.U32(24, xppm);
    r.U32(28, yppm);
    r.U32(32, header.coloursUsed);
    header.width = static_cast<std::int32_t>(w);
    // The height is taken as signed 32 bits and widened to 64 bits, so negating INT32_MIN fits.
    // For example, 0xFFFFFF38 is -200, which gives topDown with a height of 200.
    const std::int64_t height = static_cast<std::int32_t>(h);
    header.topDown = height < 0;
    header.height = height < 0 ? -height : height;
    header.bits = bits;
    header.compression = CompressionOf(compression, header.kind);
    header.xPixelsPerMetre = static_cast<std::int32_t>(xppm);
    header.yPixelsPerMetre = static_cast<std::int32_t>(yppm);
    header.headerEnd = kFileHeaderSize + header.infoSize;
    if (header.compression == BmpCompression::Bitfields || header.compression == BmpCompression::AlphaBitfields)
        return ReadMasks(file, header);
    return true;
}

}  // namespace

std::optional<BmpHeader> ReadBmpHeader(std::span<const std::uint8_t> data) {
    const ByteReader r(data, false);
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    BmpHeader header;
    std::uint32_t pixelOffset = 0;
    // The pixel offset is at byte 10, and the info header's length is at 14, its first field.
    if (!r.U32(10, pixelOffset) || !r.U32(kFileHeaderSize, header.infoSize))
        return std::nullopt;
    const std::optional<BmpHeaderKind> kind = KindOfSize(header.infoSize);
    if (!kind)
        return std::nullopt;
    header.kind = *kind;
    header.pixelOffset = pixelOffset;
    header.paletteAt = kFileHeaderSize + header.infoSize;
    const bool read = header.kind == BmpHeaderKind::Os2Core ? ReadCoreHeader(r, header) : ReadInfoHeader(data, header);
    if (!read)
        return std::nullopt;
    return header;
}

}  // namespace imaging
