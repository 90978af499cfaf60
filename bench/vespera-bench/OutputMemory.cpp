/*
 * Checks whether an output or a save fits in memory: each entry point gets its peak bytes from
 * ResizeMemory and hands them to one shared check, which answers true or writes one reason line to
 * standard error.
 */
#include "vespera-bench/OutputMemory.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/resize/ResizeMemory.h"

namespace {

// True when `needed` bytes fit; else says on standard error why `what`
// failed.
bool FitsOrSaysWhy(std::int64_t needed, const std::string& what) {
    if (FitsInMemory(needed))
        return true;
    // The kCannotBeMade value gets its own message; any other refused size is printed in whole
    // megabytes by shifting right 20 bits, so 3 << 20 bytes prints 3.
    if (needed == kCannotBeMade)
        std::fprintf(stderr, "%s failed: it cannot be made with any memory\n", what.c_str());
    else
        std::fprintf(stderr, "%s failed: it takes %lld MB, %lld MB can be had\n", what.c_str(),
                     static_cast<long long>(needed >> 20), static_cast<long long>(AvailableResizeMemory() >> 20));
    return false;
}

}  // namespace

bool OutputFitsInMemory(const imaging::ImageShape& source, int width, int height, int mode, int crop,
                        const std::string& mimeType) {
    // The label carries the mode, so mode 6 prints "resize in mode 6 failed: …".
    return FitsOrSaysWhy(OutputPeakBytes(source, width, height, mode, crop, mimeType),
                         "resize in mode " + std::to_string(mode));
}

bool SaveFitsInMemory(const imaging::ImageShape& picture, const std::string& mimeType) {
    return FitsOrSaysWhy(SavePeakBytes(picture, mimeType), "save");
}
