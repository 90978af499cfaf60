#pragma once
// BMP files of palette indices written field by field for the palette
// decoder's tests and fuzz seeds: a Windows info header (40 bytes), an OS/2
// 1.x core header (12 bytes, 3-byte palette entries) or an OS/2 2.x info
// header of any length from 16 to 64 bytes, uncompressed rows, or
// run-length data (RLE8, RLE4) given as the bytes of its stream. Other
// depths (24 bits) take the bytes of their rows and no palette.

#include <cstdint>
#include <vector>

#include <QRgb>

namespace indexedbmp {

inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;

struct Header {
    int width = 0;
    int height = 0;  // negative: rows stored top-down
    int bits = 8;    // 1, 4 or 8
    std::uint32_t compression = 0;
    bool os2 = false;  // a 12-byte core header
    // Else, when not 0, an OS/2 2.x info header of this many bytes: its 64
    // cut there.
    std::uint32_t os2v2Size = 0;
};

inline void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An OS/2 2.x info header cut to `header.os2v2Size` bytes. The fields past
// Windows' 40 (units, recording, rendering, two sizes, colour encoding,
// identifier) hold values that change nothing in the pixels.
inline std::vector<std::uint8_t> Os2v2InfoHeader(const Header& header, std::uint32_t imageBytes,
                                                 std::uint32_t colours) {
    std::vector<std::uint8_t> out;
    Put(out, header.os2v2Size, 4);
    Put(out, static_cast<std::uint32_t>(header.width), 4);
    Put(out, static_cast<std::uint32_t>(header.height), 4);
    Put(out, 1, 2);
    Put(out, static_cast<std::uint32_t>(header.bits), 2);
    Put(out, header.compression, 4);
    Put(out, imageBytes, 4);
    Put(out, 2835, 4);  // 72 dpi
    Put(out, 2835, 4);
    Put(out, colours, 4);
    Put(out, 0, 4);
    Put(out, 0, 2);   // units: pixels per metre
    Put(out, 0, 2);   // reserved
    Put(out, 0, 2);   // recording: bottom-up
    Put(out, 3, 2);   // rendering: error diffusion halftoning
    Put(out, 10, 4);  // its sizes
    Put(out, 20, 4);
    Put(out, 0, 4);         // colour encoding: RGB
    Put(out, 0xC0FFEE, 4);  // the application's own identifier
    out.resize(header.os2v2Size, 0);
    return out;
}

// The whole file: headers, every entry of `palette` and then `pixels`, the
// bytes of the rows or of the run-length stream as they are stored. A
// Windows header names the palette's length; an OS/2 1.x one cannot, nor
// an OS/2 2.x one shorter than 36 bytes, so the pixels' offset tells it.
inline std::vector<std::uint8_t> File(const Header& header, const std::vector<QRgb>& palette,
                                      const std::vector<std::uint8_t>& pixels) {
    if (header.os2v2Size != 0) {
        const std::vector<std::uint8_t> info = Os2v2InfoHeader(header, static_cast<std::uint32_t>(pixels.size()),
                                                               static_cast<std::uint32_t>(palette.size()));
        const auto offset = static_cast<std::uint32_t>(14 + info.size() + 4 * palette.size());
        std::vector<std::uint8_t> out = {'B', 'M'};
        Put(out, offset + static_cast<std::uint32_t>(pixels.size()), 4);
        Put(out, 0, 4);
        Put(out, offset, 4);
        out.insert(out.end(), info.begin(), info.end());
        for (const QRgb colour : palette)
            Put(out, colour & 0xFFFFFF, 4);  // blue, green, red, 0
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
    const std::uint32_t infoSize = header.os2 ? 12 : 40;
    const std::uint32_t entryBytes = header.os2 ? 3 : 4;
    const auto offset = static_cast<std::uint32_t>(14 + infoSize + entryBytes * palette.size());
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put(out, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, infoSize, 4);
    if (header.os2) {
        Put(out, static_cast<std::uint32_t>(header.width), 2);
        Put(out, static_cast<std::uint32_t>(header.height), 2);
        Put(out, 1, 2);
        Put(out, static_cast<std::uint32_t>(header.bits), 2);
    } else {
        Put(out, static_cast<std::uint32_t>(header.width), 4);
        Put(out, static_cast<std::uint32_t>(header.height), 4);
        Put(out, 1, 2);
        Put(out, static_cast<std::uint32_t>(header.bits), 2);
        Put(out, header.compression, 4);
        Put(out, static_cast<std::uint32_t>(pixels.size()), 4);
        Put(out, 2835, 4);  // 72 dpi
        Put(out, 2835, 4);
        Put(out, static_cast<std::uint32_t>(palette.size()), 4);
        Put(out, 0, 4);
    }
    for (const QRgb colour : palette) {
        out.push_back(static_cast<std::uint8_t>(qBlue(colour)));
        out.push_back(static_cast<std::uint8_t>(qGreen(colour)));
        out.push_back(static_cast<std::uint8_t>(qRed(colour)));
        if (!header.os2)
            out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Uncompressed rows of `indices` (the picture's, top row first), packed at
// the header's depth and padded to 32 bits, in the order the header stores
// them.
inline std::vector<std::uint8_t> Rows(const Header& header, const std::vector<std::uint8_t>& indices) {
    const int height = header.height < 0 ? -header.height : header.height;
    const std::size_t stride = (static_cast<std::size_t>(header.width) * header.bits + 31) / 32 * 4;
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
        const int y = header.height < 0 ? row : height - 1 - row;
        for (int x = 0; x < header.width; ++x) {
            const unsigned index = indices[static_cast<std::size_t>(y) * header.width + x];
            const std::size_t bit = static_cast<std::size_t>(x) * header.bits;
            const int shift = 8 - header.bits - static_cast<int>(bit % 8);
            out[row * stride + bit / 8] |= static_cast<std::uint8_t>(index << shift);
        }
    }
    return out;
}

}  // namespace indexedbmp
