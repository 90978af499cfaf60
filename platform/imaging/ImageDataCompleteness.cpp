#include "platform/imaging/ImageDataCompleteness.h"

#include <algorithm>

#include "platform/imaging/BmpHeader.h"
#include "platform/imaging/ByteReader.h"
#include "platform/imaging/CodedDataWalk.h"
#include "platform/imaging/HeaderProbe.h"
#include "platform/imaging/PngChunks.h"

namespace imaging {

bool JpegDataIsComplete(std::span<const std::uint8_t> data) { return WalkJpegData(data).end != WalkEnd::Cut; }

bool BmpDataIsComplete(std::span<const std::uint8_t> data) {
    const ByteReader r(data, false);
    std::uint32_t pixelOffset = 0, infoSize = 0;
    if (!r.U32(10, pixelOffset) || !r.U32(14, infoSize))
        return false;
    const std::optional<BmpHeader> header = ReadBmpHeader(data);
    if (!header) {
        // Cut short inside a header of a length the readers take; other
        // lengths they refuse themselves.
        const bool knownLength = infoSize == 12 || infoSize >= 16;
        return !knownLength;
    }
    // Run-length and embedded JPEG or PNG data have no fixed size.
    const bool uncompressed = header->compression == BmpCompression::Rgb ||
                              header->compression == BmpCompression::Bitfields ||
                              header->compression == BmpCompression::AlphaBitfields;
    const std::uint32_t bits = header->bits;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const std::int64_t width = header->width, height = header->height;
    if (!uncompressed || !knownDepth || width <= 0 || height <= 0)
        return true;
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bits;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t start = std::max<std::uint64_t>(header->pixelOffset, std::uint64_t{14} + header->infoSize);
    // Every row but the last whole, then the last row's pixel bytes; divided
    // rather than multiplied, so that no size a header states can overflow.
    const std::uint64_t rowsBefore = static_cast<std::uint64_t>(height - 1);
    if (start > data.size() || rowsBefore > (data.size() - start) / stride)
        return false;
    return data.size() - start - rowsBefore * stride >= (rowBits + 7) / 8;
}

bool GifDataIsComplete(std::span<const std::uint8_t> data) { return WalkGifData(data).end != WalkEnd::Cut; }

bool PngDataIsComplete(std::span<const std::uint8_t> data) { return PngChunksFitFile(data); }

bool ImageDataIsComplete(std::span<const std::uint8_t> file) {
    const auto type = SniffImageFileType(file);
    if (!type)
        return true;
    switch (*type) {
    case ImageFileType::Jpeg:
        return JpegDataIsComplete(file);
    case ImageFileType::Bmp:
        return BmpDataIsComplete(file);
    case ImageFileType::Gif:
        return GifDataIsComplete(file);
    case ImageFileType::Png:
        return PngDataIsComplete(file);
    default:
        return true;
    }
}

}  // namespace imaging
