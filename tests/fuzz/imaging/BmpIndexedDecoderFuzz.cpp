// The palette BMP decoder on arbitrary bytes, within a small memory budget.
// Each input is decoded twice, into memory the allocator first fills with
// two different patterns: a byte of the picture that the decoder did not
// write shows as a difference between the two. Every index has a colour.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/imaging/BmpIndexedDecoder.h"
#include "tests/fuzz/imaging/DecodedFormat.h"

using namespace imaging;
using fuzzcheck::kBudget;

namespace {

void RequireColourForEveryIndex(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[x] >= image.colorCount())
                __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)IsIndexedBmp(bytes);
    const QImage zeros = DecodeBmpIndexed(bytes, kBudget, fuzzcheck::Filling(0x00));
    const QImage ones = DecodeBmpIndexed(bytes, kBudget, fuzzcheck::Filling(0xFF));
    fuzzcheck::RequireFormat(zeros, {QImage::Format_Indexed8});
    fuzzcheck::RequireSame(zeros, ones);
    RequireColourForEveryIndex(zeros);
    return 0;
}
