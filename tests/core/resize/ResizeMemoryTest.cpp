// The memory estimate of a whole-image resize against what the resize takes,
// each measured in a process of its own, over the ten modes with and without
// Crop, for an enlargement and a reduction of camera-size pictures, with the
// source held as the document holds a JPEG (32-bit) and as the batch does
// (24-bit): never below the peak, at most twice it. The save's estimate
// against the save of pictures of noise (the worst case of every format) and
// smooth ones. And the refusal of a resize the memory cannot hold, or no
// memory can make, before anything is allocated.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/resize/InterpolMode.h"
#include "core/resize/ResizeBitmap.h"
#include "core/resize/ResizeMemory.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BitmapLock.h"
#include "support/BitmapTestSupport.h"
#include "support/LimitedChild.h"

namespace {

// The memory the checks see, for one test.
class AvailableMemory {
public:
    explicit AvailableMemory(std::int64_t bytes) { SetAvailableResizeMemory(bytes); }
    ~AvailableMemory() { SetAvailableResizeMemory(-1); }
    AvailableMemory(const AvailableMemory&) = delete;
    AvailableMemory& operator=(const AvailableMemory&) = delete;
};

struct Measured {
    long long estimate = -1;
    long long peak = -1;
    int result = -1;
};

// The child's threads are fixed, so that the figures do not depend on the
// machine's cores.
constexpr const char* kThreads = "4";

Measured Parse(const limitedchild::Outcome& run) {
    Measured m;
    EXPECT_TRUE(run.Exited() && run.ExitCode() == 0) << "exit " << run.ExitCode() << " signal " << run.Signal();
    if (std::sscanf(run.output.c_str(), "estimate=%lld peak=%lld result=%d", &m.estimate, &m.peak, &m.result) != 3)
        ADD_FAILURE() << run.output;
    return m;
}

Measured MeasureInChild(int srcW, int srcH, const char* layout, int tgtW, int tgtH, int mode, int crop) {
    const limitedchild::Outcome run = limitedchild::RunLimited(
        {RESIZE_PEAK_CHILD, std::to_string(srcW), std::to_string(srcH), layout, std::to_string(tgtW),
         std::to_string(tgtH), std::to_string(mode), std::to_string(crop), kThreads},
        RLIM_INFINITY, {}, std::chrono::seconds(120));
    return Parse(run);
}

struct Shape {
    const char* name;
    int srcW, srcH, tgtW, tgtH;
    int firstCrop;  // 1: with Crop only
};

// With the same aspect Crop's cover is the target; a 4:3 picture to a square
// target has a cover a third wider than the target, which the engine modes
// make whole and the drawing modes do not.
TEST(ResizeMemory, TheEstimateIsNeverBelowThePeakAndAtMostTwiceIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory and quarantine are no part of the resize";
#endif
    constexpr Shape kShapes[] = {{"enlarged", 3000, 2000, 6000, 4000, 0},
                                 {"reduced", 6000, 4000, 1500, 1000, 0},
                                 {"square", 4000, 3000, 4000, 4000, 1}};
    for (const char* layout : {"rgb32", "bgr24"})
        for (const Shape& shape : kShapes)
            for (int crop = shape.firstCrop; crop <= 1; ++crop)
                for (int mode = 0; mode < kInterpolModeCount; ++mode) {
                    SCOPED_TRACE(std::string(layout) + " " + shape.name + " crop " + std::to_string(crop) + " mode " +
                                 std::to_string(mode));
                    const Measured m =
                        MeasureInChild(shape.srcW, shape.srcH, layout, shape.tgtW, shape.tgtH, mode, crop);
                    EXPECT_EQ(m.result, 1);
                    EXPECT_GE(m.estimate, m.peak);
                    EXPECT_LE(m.estimate, 2 * m.peak);
                }
}

// The resize's 24-bit target, noise and smooth, and the pictures the
// document saves as they are at their own size: 32-bit (a JPEG's), 16-bit
// channels (a 16-bit PNG's or TIFF's), palette indices.
TEST(ResizeMemory, TheSavesEstimateIsNeverBelowItsPeak) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory and quarantine are no part of the save";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* layout;
        const char* noise;
    } pictures[] = {{"bgr24", "1"}, {"bgr24", "0"}, {"rgb32", "1"}, {"rgbx64", "1"}, {"indexed8", "1"}};
    for (const auto& picture : pictures)
        for (const char* ext : {"jpg", "png", "bmp", "tif", "gif"}) {
            SCOPED_TRACE(std::string(picture.layout) + " " + ext + (picture.noise[0] == '1' ? " noise" : " smooth"));
            const std::string path = dir.filePath(QStringLiteral("out.") + QLatin1String(ext)).toStdString();
            const Measured m = Parse(limitedchild::RunLimited(
                {RESIZE_PEAK_CHILD, "save", "4000", "3000", picture.noise, picture.layout, path}, RLIM_INFINITY, {},
                std::chrono::seconds(120)));
            EXPECT_EQ(m.result, 1);
            EXPECT_GE(m.estimate, m.peak);
        }
}

// What no memory can make is refused whatever the machine can give, even
// when it does not tell (the largest figure); a cover that is too large for
// a bitmap is no matter to the drawing modes, which draw only its centre.
TEST(ResizeMemory, WhatNoMemoryCanMakeNeverFits) {
    constexpr auto kRgb24 = QImage::Format_BGR888;
    const struct {
        const char* name;
        imaging::ImageShape source;
        int tgtW, tgtH, mode, crop;
        bool made;
    } cases[] = {
        {"mode -1", {kRgb24, 640, 480, false}, 320, 240, -1, 0, false},
        {"mode 10", {kRgb24, 640, 480, false}, 320, 240, kInterpolModeCount, 0, false},
        {"empty source", {kRgb24, 0, 480, false}, 320, 240, 5, 0, false},
        {"empty target", {kRgb24, 640, 480, false}, 0, 240, 8, 0, false},
        {"target wider than a bitmap", {kRgb24, 640, 480, false}, imaging::kMaxBitmapSide + 1, 1, 4, 0, false},
        {"target over the bitmap bytes", {kRgb24, 640, 480, false}, 60000, 60000, 4, 0, false},
        // 20000 x 5300 / 100 = 1060000 pixels wide.
        {"cover wider than a bitmap, engine", {kRgb24, 5300, 100, false}, 20000, 20000, 8, 1, false},
        {"cover wider than a bitmap, drawn", {kRgb24, 5300, 100, false}, 20000, 20000, 4, 1, false},
        // 999000 x 3000 pixels, 9 GB.
        {"cover over the bitmap bytes, engine", {kRgb24, 33300, 100, false}, 3000, 3000, 8, 1, false},
        {"cover over the bitmap bytes, drawn", {kRgb24, 33300, 100, false}, 3000, 3000, 4, 1, true},
    };
    const AvailableMemory available(std::numeric_limits<std::int64_t>::max());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t resize = ResizePeakBytes(c.source, c.tgtW, c.tgtH, c.mode, c.crop);
        const std::int64_t output = OutputPeakBytes(c.source, c.tgtW, c.tgtH, c.mode, c.crop, "image/png");
        EXPECT_EQ(resize == kCannotBeMade, !c.made);
        EXPECT_EQ(output == kCannotBeMade, !c.made);
        EXPECT_GT(resize, 0);
        EXPECT_EQ(FitsInMemory(output), c.made);
    }
}

bool AllBlack(imaging::Bitmap& bitmap) {
    auto bits = bitmap.LockBits({0, 0, bitmap.Width(), bitmap.Height()}, imaging::LockMode::Read);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < 3 * bitmap.Width(); ++x)
            if (bits->Scan0()[y * bits->Stride() + x] != 0)
                return false;
    return true;
}

// The check before anything is allocated: what does not fit fails in every
// mode and leaves the target as it was; what fits is resized.
TEST(ResizeMemory, AResizeBeyondTheAvailableMemoryFailsAndLeavesTheTarget) {
    auto source = CoordinateBitmap(200, 150);
    for (int mode = 0; mode < kInterpolModeCount; ++mode) {
        SCOPED_TRACE(mode);
        auto target = imaging::Bitmap::Create(400, 300, imaging::PixelFormat24bppRGB);
        const std::int64_t needed = ResizeWorkBytes(ShapeOf(*source), ShapeOf(*target), mode, 1);
        {
            const AvailableMemory available(needed - 1);
            EXPECT_EQ(ResizeBitmap(source.get(), target.get(), mode, 1, nullptr), 0);
            EXPECT_TRUE(AllBlack(*target));
        }
        const AvailableMemory available(needed);
        EXPECT_EQ(ResizeBitmap(source.get(), target.get(), mode, 1, nullptr), 1);
    }
}

}  // namespace
