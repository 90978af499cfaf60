#include "platform/imaging/BmpBitfieldsDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <vector>

#include "platform/imaging/BmpHeader.h"

namespace imaging {

namespace {

// The masks an uncompressed picture of each depth is laid out by.
constexpr std::array<std::uint32_t, 4> kMasks16 = {0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> kMasks24And32 = {0xFF0000, 0x00FF00, 0x0000FF, 0};

// The headers of a BMP this decoder is for, or nothing for any other file:
// those laid out by masks, and 16, 24 and 32 bits after an OS/2 2.x header,
// whose masks are their depth's fixed ones (Qt's reader would take a
// Huffman 1-D one for masks of its own); `masks` is then empty unless the
// pixels are uncompressed.
std::optional<BmpHeader> ReadLayout(std::span<const std::uint8_t> data) {
    std::optional<BmpHeader> header = ReadBmpHeader(data);
    if (!header)
        return std::nullopt;
    const std::uint32_t bits = header->bits;
    if (header->compression == BmpCompression::Bitfields || header->compression == BmpCompression::AlphaBitfields)
        return header;
    if (header->kind != BmpHeaderKind::Os2v2 || (bits != 16 && bits != 24 && bits != 32))
        return std::nullopt;
    if (header->compression == BmpCompression::Rgb)
        header->masks = bits == 16 ? kMasks16 : kMasks24And32;
    return header;
}

// One colour field of a pixel: where its bits lie and the 8-bit value of
// each of its values. A field wider than 16 bits is read by its top 16,
// which decide its 8-bit value all the same.
class Field {
public:
    // Nothing for a mask that is not one contiguous run of bits.
    static std::optional<Field> OfMask(std::uint32_t mask) {
        Field field;
        if (mask == 0)
            return field;  // the channel is 0 throughout
        field.shift_ = static_cast<unsigned>(std::countr_zero(mask));
        std::uint32_t run = mask >> field.shift_;
        if ((run & (run + 1)) != 0)
            return std::nullopt;
        const int width = std::popcount(run);
        if (width > 16) {
            field.shift_ += static_cast<unsigned>(width - 16);
            run = 0xFFFF;
        }
        field.run_ = run;
        field.levels_.resize(std::size_t{run} + 1);
        for (std::uint32_t v = 0; v <= run; ++v)
            field.levels_[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + run / 2) / run);
        return field;
    }

    bool Empty() const { return run_ == 0; }
    std::uint32_t Of(std::uint32_t pixel) const { return run_ == 0 ? 0 : levels_[(pixel >> shift_) & run_]; }

private:
    unsigned shift_ = 0;
    std::uint32_t run_ = 0;
    std::vector<std::uint8_t> levels_;
};

bool MasksOverlap(const std::array<std::uint32_t, 4>& masks) {
    for (std::size_t i = 0; i < masks.size(); ++i)
        for (std::size_t j = i + 1; j < masks.size(); ++j)
            if ((masks[i] & masks[j]) != 0)
                return true;
    return false;
}

std::uint32_t PixelAt(const std::uint8_t* p, std::uint32_t bytes) {
    std::uint32_t pixel = 0;
    for (std::uint32_t i = 0; i < bytes; ++i)
        pixel |= std::uint32_t{p[i]} << (8 * i);
    return pixel;
}

}  // namespace

bool IsBitfieldsBmp(std::span<const std::uint8_t> data) { return ReadLayout(data).has_value(); }

QImage DecodeBmpBitfields(std::span<const std::uint8_t> data, std::int64_t memoryBudget,
                          const ImageAllocator& allocate) {
    const std::optional<BmpHeader> layout = ReadLayout(data);
    if (!layout || (layout->bits != 16 && layout->bits != 24 && layout->bits != 32))
        return {};
    const bool masked =
        layout->compression == BmpCompression::Bitfields || layout->compression == BmpCompression::AlphaBitfields;
    if (masked && layout->bits == 24)
        return {};
    const std::int64_t width = layout->width, height = layout->height;
    constexpr std::int64_t kMaxSide = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width > memoryBudget / 4 / height)
        return {};

    const std::array<std::uint32_t, 4>& masks = layout->masks;
    const std::uint64_t pixelBits = (std::uint64_t{1} << layout->bits) - 1;
    if (MasksOverlap(masks) || (masks[0] | masks[1] | masks[2]) == 0)
        return {};
    std::array<Field, 4> fields;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const std::optional<Field> field = Field::OfMask(masks[i]);
        if (!field || (masks[i] & ~pixelBits) != 0)
            return {};
        fields[i] = *field;
    }

    // Every row there, checked before the picture is allocated; in 64 bits
    // and divided, so that no size a header states can overflow.
    const std::uint32_t pixelBytes = layout->bits / 8;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * pixelBytes;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    const std::uint64_t start = layout->pixelOffset;
    const auto rowsBefore = static_cast<std::uint64_t>(height - 1);
    if (start < layout->headerEnd || start > data.size() || rowsBefore > (data.size() - start) / stride ||
        data.size() - start - rowsBefore * stride < rowBytes)
        return {};

    const bool alpha = !fields[3].Empty();
    QImage image = allocate(static_cast<int>(width), static_cast<int>(height),
                            alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint64_t fileRow = layout->topDown ? static_cast<std::uint64_t>(y) : rowsBefore - y;
        const std::uint8_t* in = data.data() + start + fileRow * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::int64_t x = 0; x < width; ++x, in += pixelBytes) {
            const std::uint32_t pixel = PixelAt(in, pixelBytes);
            out[x] = qRgba(static_cast<int>(fields[0].Of(pixel)), static_cast<int>(fields[1].Of(pixel)),
                           static_cast<int>(fields[2].Of(pixel)), alpha ? static_cast<int>(fields[3].Of(pixel)) : 255);
        }
    }
    return image;
}

}  // namespace imaging
