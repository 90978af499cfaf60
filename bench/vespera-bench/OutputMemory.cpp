#include "vespera-bench/OutputMemory.h"

#include <cstdint>
#include <cstdio>

#include "core/resize/ResizeMemory.h"

bool OutputFitsInMemory(const imaging::ImageShape& source, int width, int height, int mode, int crop,
                        const std::string& mimeType) {
    const std::int64_t needed = OutputPeakBytes(source, width, height, mode, crop, mimeType);
    if (FitsInMemory(needed))
        return true;
    if (needed == kCannotBeMade) {
        std::fprintf(stderr, "resize in mode %d failed: it cannot be made with any memory\n", mode);
        return false;
    }
    std::fprintf(stderr, "resize in mode %d failed: it takes %lld MB, %lld MB can be had\n", mode,
                 static_cast<long long>(needed >> 20), static_cast<long long>(AvailableResizeMemory() >> 20));
    return false;
}
