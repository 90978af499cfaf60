#pragma once
// The headers of a BMP file, read one way for every reader here (the header
// probe, the completeness check and the decoders).
//
// Three kinds of info header follow the 14-byte file header:
//   OS/2 1.x   12 bytes: 16-bit sides, no compression, 3-byte palette entries.
//   OS/2 2.x   any length from 16 to 64 bytes; the fields past the length are
//              0. Its first 40 bytes lie as Windows' do, then units,
//              recording, rendering, two sizes, a colour encoding and an
//              identifier, none of which changes the pixels. Compression 3 is
//              Huffman 1-D and 4 is RLE24, read here by no decoder.
//   Windows    40 bytes, or 52, 56, 108, 124 (or any other length past 64)
//              with colour masks and more. Compression 3 is BI_BITFIELDS,
//              6 BI_ALPHABITFIELDS; the masks follow a 40-byte header or are
//              part of a larger one.
// A 40-byte OS/2 2.x header cannot be told from a Windows one; it is read as
// Windows', which gives the same picture but for compression 3.
//
// The data is untrusted: a header cut short, or of another length, gives no
// result.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace imaging {

enum class BmpHeaderKind { Os2Core, Os2v2, Windows };

enum class BmpCompression {
    Rgb,             // uncompressed
    Rle8,            // run lengths of 8-bit indices
    Rle4,            // run lengths of 4-bit indices
    Bitfields,       // uncompressed, laid out by red, green and blue masks
    AlphaBitfields,  // the same with an alpha mask
    Other,           // anything else (Huffman 1-D, RLE24, JPEG, PNG, unknown)
};

struct BmpHeader {
    BmpHeaderKind kind = BmpHeaderKind::Windows;
    std::uint32_t infoSize = 0;
    std::uint64_t pixelOffset = 0;  // where the file header says the pixels start
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive; see topDown
    bool topDown = false;     // rows stored top row first (a negative height)
    std::uint32_t bits = 0;
    BmpCompression compression = BmpCompression::Rgb;
    std::int32_t xPixelsPerMetre = 0;
    std::int32_t yPixelsPerMetre = 0;
    std::uint32_t coloursUsed = 0;  // 0: the header names no count
    std::uint64_t paletteAt = 0;    // just past the info header
    std::uint32_t paletteEntryBytes = 4;
    // Red, green, blue, alpha; only with Bitfields and AlphaBitfields (the
    // alpha mask only where the header holds one), else 0.
    std::array<std::uint32_t, 4> masks{};
    std::uint64_t headerEnd = 0;  // past the info header and the masks
};

std::optional<BmpHeader> ReadBmpHeader(std::span<const std::uint8_t> data);

}  // namespace imaging
