// The batch file reader over arbitrary bytes. What it reads must write and
// read back to the same records, bit for bit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "batch/basket/BatchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = DecodeBatchFile(std::span<const std::uint8_t>(data, size));
    if (!decoded)
        return 0;
    // Each record took at least its minimum bytes, and no more was reserved
    // than the bytes could fill, whatever the count said.
    const std::size_t most = (size - kBatchFileHeaderBytes) / kMinBatchRecordBytes;
    if (decoded->records.size() > most || decoded->records.capacity() > most)
        __builtin_trap();
    // The whole records, written again, read back whole and the same.
    const auto written = EncodeBatchFile(decoded->records);
    const auto again = DecodeBatchFile(written);
    if (!again || again->endsEarly || again->records.size() != decoded->records.size() ||
        EncodeBatchFile(again->records) != written)
        __builtin_trap();
    return 0;
}
