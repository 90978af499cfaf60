#pragma once
// The memory check of an output, for the subcommands that make one: an
// output the machine cannot hold, made or written, or that cannot be made at
// all (ResizeMemory.h), is refused with a line on standard error before its
// target is made.

#include <string>

#include "platform/imaging/DrawImage.h"

// True when the output fits; else says how much it takes and can be had,
// or that no memory can make it (ResizeMemory.h's kCannotBeMade).
bool OutputFitsInMemory(const imaging::ImageShape& source, int width, int height, int mode, int crop,
                        const std::string& mimeType);

// The same for a save of `picture` as it is (SavePeakBytes).
bool SaveFitsInMemory(const imaging::ImageShape& picture, const std::string& mimeType);
