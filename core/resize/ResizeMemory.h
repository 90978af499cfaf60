#pragma once
// The memory of a whole-image resize, worked out from its sizes before
// anything is made, and the check against what the machine can give.
//
// Linux hands out memory it does not have and ends the process when the
// pages are touched, so an output the machine cannot hold must be refused
// before its target, the crop's cover or the engine's planes are allocated:
// Resize and Save and the batch ask before they make the target, and
// ResizeBitmap asks again before it makes anything of its own. The estimate
// follows the resize's allocations in their order (WorkMemory.h): the
// target, the crop's cover, the source's pixels converted for the engine,
// the engine's planes and its stages' buffers, or the drawing's rows, with
// every thread of the parallel loops holding its own. It is never below what
// the resize takes at its peak and, for pictures of camera size, within
// twice of it.

#include <cstdint>
#include <string>

#include "platform/imaging/DrawImage.h"

namespace imaging {
class Bitmap;
}

// The pixels of a bitmap as the estimate sees them.
imaging::ImageShape ShapeOf(const imaging::Bitmap& bitmap);

// The estimate of a resize that no memory can make: arguments ResizeBitmap
// refuses, or a bitmap it would make (the target, Crop's cover) beyond the
// largest a bitmap can be, such as the cover of a thin strip cropped to a
// large square. More than any machine has, so that FitsInMemory refuses it,
// and far enough below the largest figure that the estimates of the outputs
// in flight added to it do not overflow.
inline constexpr std::int64_t kCannotBeMade = std::int64_t{1} << 62;

// The most memory ResizeBitmap takes beside its source and target, in bytes;
// kCannotBeMade for arguments it refuses.
std::int64_t ResizeWorkBytes(const imaging::ImageShape& source, const imaging::ImageShape& target, int mode, int crop);

// The same with the target itself, made as Resize and Save and the batch
// make it: tgtW x tgtH in 24-bit RGB; kCannotBeMade for a target or cover
// no bitmap can be.
std::int64_t ResizePeakBytes(const imaging::ImageShape& source, int tgtW, int tgtH, int mode, int crop);

// The most one output takes, made and written: the resize, then the save of
// its target as `mimeType` (ImageEncoder.h's EncodeWorkBytes) beside the
// target.
std::int64_t OutputPeakBytes(const imaging::ImageShape& source, int tgtW, int tgtH, int mode, int crop,
                             const std::string& mimeType);

// The most a save of `picture` as it is held takes beside it, as `mimeType`
// (ImageEncoder.h's EncodeWorkBytes): Resize and Save at the picture's own
// size, where only the resolution changes.
std::int64_t SavePeakBytes(const imaging::ImageShape& picture, const std::string& mimeType);

// The bytes the machine can give now (imaging::AvailableMemoryBytes), or the
// figure a test set.
std::int64_t AvailableResizeMemory();

// Whether `bytes` more fit in what the machine can give now; never for
// kCannotBeMade or more.
bool FitsInMemory(std::int64_t bytes);

// For tests: the memory the checks take as available; a negative figure
// gives the machine's own back.
void SetAvailableResizeMemory(std::int64_t bytes);
