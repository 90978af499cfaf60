// The PNG decoder over libpng on arbitrary bytes, within a small memory
// budget. A picture it gives must be of a format it promises, and each
// input is decoded twice, into memory first filled with two different
// patterns: a byte the decoder did not write shows as a difference.
//
// libpng refuses a chunk whose CRC does not hold, which would stop almost
// every mutation at its first chunk; so each input is also decoded with the
// CRCs of its chunks made right, to reach what lies behind them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include <zlib.h>

#include "platform/imaging/PngDecoder.h"
#include "tests/fuzz/imaging/DecodedFormat.h"

using namespace imaging;
using fuzzcheck::Filling;
using fuzzcheck::kBudget;

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The input behind a PNG signature, each whole chunk's CRC set to that of
// its type and data.
std::vector<std::uint8_t> WithRightCrcs(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> file(std::begin(kSignature), std::end(kSignature));
    file.insert(file.end(), bytes.begin(), bytes.end());
    std::size_t at = sizeof kSignature;
    while (file.size() - at >= 12) {
        const std::uint32_t length = BigEndian(&file[at]);
        if (length > file.size() - at - 12)
            break;
        const std::size_t crcAt = at + 8 + length;
        const uLong crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i)
            file[crcAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at = crcAt + 4;
    }
    return file;
}

void Decode(std::span<const std::uint8_t> bytes) {
    const QImage image = DecodePng(bytes, kBudget, Filling(0x00));
    fuzzcheck::RequireFormat(
        image, {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGBX64, QImage::Format_RGBA64});
    fuzzcheck::RequireSame(image, DecodePng(bytes, kBudget, Filling(0xFF)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Decode(bytes);
    const bool hasSignature =
        size >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), data);
    Decode(WithRightCrcs(hasSignature ? bytes.subspan(sizeof kSignature) : bytes));
    return 0;
}
