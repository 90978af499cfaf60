#pragma once
// The block structure of a GIF file, walked without giflib: colour tables,
// data sub-blocks, and the application extensions in which writers keep
// metadata. ImageMagick, exiftool and image editors lay them out alike:
//   "ICCRGBG1" "012"  the ICC profile, cut into sub-blocks;
//   "XMP Data" "XMP"  the XMP packet as it is, its own bytes serving as the
//                     sub-blocks' lengths, followed by XMP's magic trailer
//                     (1, then 255 down to 0) and the empty block, so that a
//                     reader that walks it as sub-blocks from any byte lands
//                     on its end.
//
// The data is untrusted: nothing is read past its end, and a structure that
// breaks off ends the walk where it breaks.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/imaging/MetadataBlocks.h"

namespace imaging {

// The bytes of the colour table a packed field announces (its top bit set),
// else 0.
std::size_t GifColourTableBytes(std::uint8_t packed);

// Steps `at` over data sub-blocks up to and past their empty terminator,
// adding up the bytes they hold; false when the data ends first.
bool SkipGifSubBlocks(std::span<const std::uint8_t> data, std::size_t& at, std::uint64_t& held);

// What a GIF keeps of a picture's metadata; empty parts are not there.
struct GifMetadata {
    std::vector<std::uint8_t> iccProfile;
    std::string xmp;
};

// The profile and the packet of a GIF file: the first of each extension, the
// profile's sub-blocks joined, the packet as it lies without its magic
// trailer. `held` gets the kinds whose extension the file has, whether or not
// it gave anything.
GifMetadata ReadGifMetadata(std::span<const std::uint8_t> gif, MetadataBlockSet* held = nullptr);

}  // namespace imaging
