#include "platform/imaging/BmpIndexedDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <QList>

#include "platform/imaging/BmpHeader.h"

namespace imaging {

namespace {

// The headers of a palette BMP, or nothing for any other file.
std::optional<BmpHeader> ReadLayout(std::span<const std::uint8_t> data) {
    std::optional<BmpHeader> header = ReadBmpHeader(data);
    if (!header || (header->bits != 1 && header->bits != 4 && header->bits != 8))
        return std::nullopt;
    return header;
}

// The rows of the picture in the file's order (bottom-up unless the header
// says top-down); writes outside the picture are dropped.
class FileRows {
public:
    FileRows(QImage& image, bool topDown)
        : bits_(image.bits()),
          stride_(image.bytesPerLine()),
          width_(image.width()),
          height_(image.height()),
          topDown_(topDown) {}

    std::int64_t Width() const { return width_; }
    std::int64_t Height() const { return height_; }

    std::uint8_t* Line(std::int64_t row) { return bits_ + (topDown_ ? row : height_ - 1 - row) * stride_; }

    void Put(std::int64_t x, std::int64_t row, std::uint8_t index) {
        if (x < width_ && row < height_)
            Line(row)[x] = index;
    }

private:
    std::uint8_t* bits_;
    std::int64_t stride_, width_, height_;
    bool topDown_;
};

// The `i`th of the 4-bit indices packed two to a byte, high nibble first.
std::uint8_t Nibble(std::uint8_t byte, std::uint64_t i) {
    return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
}

bool DecodeUncompressed(std::span<const std::uint8_t> data, std::uint64_t start, std::uint32_t bits, FileRows& rows) {
    // Every row there; in 64 bits and divided, so that no size a header
    // states can overflow.
    const std::uint64_t rowBits = static_cast<std::uint64_t>(rows.Width()) * bits;
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const auto rowsBefore = static_cast<std::uint64_t>(rows.Height() - 1);
    if (start > data.size() || rowsBefore > (data.size() - start) / stride ||
        data.size() - start - rowsBefore * stride < rowBytes)
        return false;
    for (std::int64_t row = 0; row < rows.Height(); ++row) {
        const std::uint8_t* in = data.data() + start + static_cast<std::uint64_t>(row) * stride;
        std::uint8_t* out = rows.Line(row);
        const auto width = static_cast<std::uint64_t>(rows.Width());
        if (bits == 8) {
            std::memcpy(out, in, width);
        } else if (bits == 4) {
            for (std::uint64_t x = 0; x < width; ++x)
                out[x] = Nibble(in[x / 2], x);
        } else {
            for (std::uint64_t x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>((in[x / 8] >> (7 - x % 8)) & 1);
        }
    }
    return true;
}

// RLE8 and RLE4: pairs of a count and a value, a count of 0 escaping to an
// end of line (0), the end of the bitmap (1), a jump right and up by the
// next two bytes (2) or that many literal indices padded to a 16-bit word.
// False for a stream that ends before its picture does.
bool DecodeRunLengths(std::span<const std::uint8_t> data, std::uint64_t at, bool rle4, FileRows& rows) {
    std::int64_t x = 0, row = 0;
    const auto pictureFilled = [&] { return row >= rows.Height() || (row == rows.Height() - 1 && x >= rows.Width()); };
    while (row < rows.Height()) {
        if (at > data.size() || data.size() - at < 2)
            return pictureFilled();
        const std::uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (std::uint64_t i = 0; i < count; ++i)
                rows.Put(x + static_cast<std::int64_t>(i), row, rle4 ? Nibble(value, i) : value);
            x += count;
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (data.size() - at < 2)
                return false;
            x += data[at];
            row += data[at + 1];
            at += 2;
        } else {
            const std::uint64_t bytes = rle4 ? (value + 1u) / 2 : value;
            if (data.size() - at < bytes)
                return false;
            for (std::uint64_t i = 0; i < value; ++i)
                rows.Put(x + static_cast<std::int64_t>(i), row, rle4 ? Nibble(data[at + i / 2], i) : data[at + i]);
            x += value;
            at += (bytes + 1) / 2 * 2;
        }
    }
    return true;
}

// The file's palette as a colour table, made long enough for the largest
// index in the picture with opaque black.
QList<QRgb> ColourTable(std::span<const std::uint8_t> data, const BmpHeader& layout, std::uint32_t colours,
                        const QImage& image) {
    int largest = 0;
    if (colours < (1u << layout.bits))
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* line = image.constScanLine(y);
            largest = std::max<int>(largest, *std::max_element(line, line + image.width()));
        }
    QList<QRgb> table(std::max<qsizetype>(colours, largest + 1), qRgb(0, 0, 0));
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* entry = data.data() + layout.paletteAt + std::uint64_t{i} * layout.paletteEntryBytes;
        table[i] = qRgb(entry[2], entry[1], entry[0]);
    }
    return table;
}

}  // namespace

bool IsIndexedBmp(std::span<const std::uint8_t> data) { return ReadLayout(data).has_value(); }

QImage DecodeBmpIndexed(std::span<const std::uint8_t> data, std::int64_t memoryBudget, const ImageAllocator& allocate) {
    const std::optional<BmpHeader> layout = ReadLayout(data);
    if (!layout)
        return {};
    const bool uncompressed = layout->compression == BmpCompression::Rgb;
    const bool rle8 = layout->compression == BmpCompression::Rle8 && layout->bits == 8;
    const bool rle4 = layout->compression == BmpCompression::Rle4 && layout->bits == 4;
    if (!uncompressed && !rle8 && !rle4)
        return {};
    const std::int64_t width = layout->width, height = layout->height;
    constexpr std::int64_t kMaxSide = std::numeric_limits<int>::max();
    const std::int64_t stride = (width + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || stride > memoryBudget / height)
        return {};

    // The palette runs from the headers to the pixels, as many entries as
    // the header says or as fit before the pixels, whichever is fewer.
    const std::uint32_t most = 1u << layout->bits;
    std::uint64_t colours = layout->coloursUsed == 0 ? most : std::min(layout->coloursUsed, most);
    if (layout->pixelOffset < layout->paletteAt || layout->pixelOffset > data.size())
        return {};
    colours = std::min(colours, (layout->pixelOffset - layout->paletteAt) / layout->paletteEntryBytes);
    if (colours == 0)
        return {};

    QImage image = allocate(static_cast<int>(width), static_cast<int>(height), QImage::Format_Indexed8);
    if (image.isNull() || image.width() != width || image.height() != height)
        return {};
    // Index 0 wherever the file gives no pixel, and no byte left as the
    // allocator gave it.
    std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
    FileRows rows(image, layout->topDown);
    const bool decoded = uncompressed ? DecodeUncompressed(data, layout->pixelOffset, layout->bits, rows)
                                      : DecodeRunLengths(data, layout->pixelOffset, rle4, rows);
    if (!decoded)
        return {};
    image.setColorTable(ColourTable(data, *layout, static_cast<std::uint32_t>(colours), image));
    return image;
}

}  // namespace imaging
