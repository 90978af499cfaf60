// The BMP colour-mask and TIFF decoders on arbitrary bytes, within a small
// memory budget. A picture they give must be of a format they promise, and
// each is decoded twice, into memory first filled with two different
// patterns: a byte the decoder did not write shows as a difference.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/imaging/BmpBitfieldsDecoder.h"
#include "platform/imaging/TiffDecoder.h"
#include "tests/fuzz/imaging/DecodedFormat.h"

using namespace imaging;
using fuzzcheck::Filling;
using fuzzcheck::kBudget;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const QImage bmp = DecodeBmpBitfields(bytes, kBudget, Filling(0x00));
    fuzzcheck::RequireFormat(bmp, {QImage::Format_RGB32, QImage::Format_ARGB32});
    fuzzcheck::RequireSame(bmp, DecodeBmpBitfields(bytes, kBudget, Filling(0xFF)));
    const QImage tiff = DecodeTiff(bytes, kBudget, Filling(0x00));
    fuzzcheck::RequireFormat(tiff, {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied});
    fuzzcheck::RequireSame(tiff, DecodeTiff(bytes, kBudget, Filling(0xFF)));
    return 0;
}
