#include "platform/imaging/GifBlocks.h"

#include <algorithm>
#include <cstring>

namespace imaging {

namespace {

constexpr std::size_t kScreenEnd = 13;  // signature and logical screen descriptor
constexpr std::size_t kImageDescriptorBytes = 9;
constexpr std::size_t kIdentifierBytes = 11;  // application identifier and authentication code
constexpr std::size_t kXmpTrailerBytes = 257;

// The data of the sub-blocks, joined; a last one cut short gives what it has.
std::vector<std::uint8_t> JoinSubBlocks(std::span<const std::uint8_t> blocks) {
    std::vector<std::uint8_t> joined;
    for (std::size_t at = 0; at < blocks.size();) {
        const std::size_t length = blocks[at++];
        const std::size_t take = std::min(length, blocks.size() - at);
        joined.insert(joined.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at),
                      blocks.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
    }
    return joined;
}

bool EndsWithXmpTrailer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kXmpTrailerBytes)
        return false;
    const auto trailer = bytes.last(kXmpTrailerBytes);
    if (trailer[0] != 1)
        return false;
    for (std::size_t i = 1; i < kXmpTrailerBytes; ++i)
        if (trailer[i] != 256 - i)
            return false;
    return true;
}

// The packet of an XMP extension: the bytes as they lie, less the trailer.
// A writer that cut the packet into sub-blocks of its own, without the
// trailer, is read as sub-blocks.
std::string XmpPacketOf(std::span<const std::uint8_t> blocks) {
    if (EndsWithXmpTrailer(blocks)) {
        const auto packet = blocks.first(blocks.size() - kXmpTrailerBytes);
        return {packet.begin(), packet.end()};
    }
    const std::vector<std::uint8_t> joined = JoinSubBlocks(blocks);
    return {joined.begin(), joined.end()};
}

bool IsIdentifier(std::span<const std::uint8_t> identifier, const char* expected) {
    return identifier.size() == kIdentifierBytes && std::memcmp(identifier.data(), expected, kIdentifierBytes) == 0;
}

}  // namespace

std::size_t GifColourTableBytes(std::uint8_t packed) {
    return (packed & 0x80) != 0 ? std::size_t{3} << ((packed & 7) + 1) : 0;
}

bool SkipGifSubBlocks(std::span<const std::uint8_t> data, std::size_t& at, std::uint64_t& held) {
    for (;;) {
        if (at >= data.size())
            return false;
        const std::size_t length = data[at++];
        if (length == 0)
            return true;
        if (length > data.size() - at)
            return false;
        at += length;
        held += length;
    }
}

GifMetadata ReadGifMetadata(std::span<const std::uint8_t> gif, MetadataBlockSet* held) {
    GifMetadata metadata;
    MetadataBlockSet found;
    const bool signature = gif.size() >= kScreenEnd &&
                           (std::memcmp(gif.data(), "GIF87a", 6) == 0 || std::memcmp(gif.data(), "GIF89a", 6) == 0);
    std::size_t at = signature ? kScreenEnd + GifColourTableBytes(gif[10]) : gif.size();
    // Extensions may stand before or after the image: the walk goes to the
    // trailer, or to where the structure breaks off.
    while (at < gif.size()) {
        const std::uint8_t introducer = gif[at++];
        std::uint64_t ignored = 0;
        if (introducer == 0x21 && at < gif.size()) {
            const std::uint8_t label = gif[at++];
            const std::size_t start = at;
            if (!SkipGifSubBlocks(gif, at, ignored))
                break;
            // The identifier is the first sub-block; the data runs up to the
            // empty block that ends the extension.
            if (label != 0xFF || gif[start] != kIdentifierBytes)
                continue;
            const auto identifier = gif.subspan(start + 1, kIdentifierBytes);
            const auto blocks = gif.subspan(start + 1 + kIdentifierBytes, at - 1 - (start + 1 + kIdentifierBytes));
            if (IsIdentifier(identifier, "XMP DataXMP") && !found.Has(MetadataBlock::Xmp)) {
                found.Add(MetadataBlock::Xmp);
                metadata.xmp = XmpPacketOf(blocks);
            } else if (IsIdentifier(identifier, "ICCRGBG1012") && !found.Has(MetadataBlock::Icc)) {
                found.Add(MetadataBlock::Icc);
                metadata.iccProfile = JoinSubBlocks(blocks);
            }
        } else if (introducer == 0x2C && gif.size() - at > kImageDescriptorBytes) {
            at += kImageDescriptorBytes + GifColourTableBytes(gif[at + 8]) + 1;  // and the LZW code size
            if (!SkipGifSubBlocks(gif, at, ignored))
                break;
        } else {
            break;  // the trailer, or a block no reader knows
        }
    }
    if (held)
        *held = found;
    return metadata;
}

}  // namespace imaging
