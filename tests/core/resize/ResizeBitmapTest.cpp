/*
 * Tests ResizeBitmap: how it dispatches between the drawing modes (0 to 4) and the engine modes (5
 * and up), how it cuts the centre of the covering size, and how it fails. The engine modes run
 * through a ResizeEngine table built by RecordingEngine. Each entry in that table logs its
 * EngineCall and paints the work picture with pixel coordinates. Reading those coordinates back
 * with CoordinateAt shows which part of the work picture reached the target. CoveringSize is
 * checked directly and through both paths. The drawing modes are also compared with DrawImage of
 * the whole covering picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/resize/InterpolMode.h"
#include "core/resize/ResizeBitmap.h"
#include "core/resize/ResizeEngine.h"

#include <new>
#include "engine/RSProgress.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BitmapLock.h"
#include "platform/imaging/DrawImage.h"
#include "support/BitmapTestSupport.h"
#include "support/EngineTestSupport.h"

using imaging::Bitmap;
using imaging::LockMode;
using imaging::PixelFormat24bppRGB;

namespace {

// Records each engine call and fills the work target with its own
// coordinates, so a centre cut shows where it was taken from.
struct RecordingEngine {
    // One logged invocation: the entry's name and the arguments as ResizeBitmap passed them.
    struct Call {
        std::string entry;
        EngineCall args;
    };
    std::vector<Call> calls;
    // What every entry returns; the tests treat 1 as success and set 0 to make the engine fail.
    int result = 1;

    // Each lambda captures this, so the recorder must outlive the table and every ResizeBitmap
    // call that uses it. All three entries append to the same calls vector, which lets a test
    // check that one resize called exactly one entry.
    ResizeEngine Table() {
        auto record = [this](const char* entry) {
            return [this, entry](const EngineCall& c) {
                calls.push_back({entry, c});
                // Only dstW x dstH pixels are written, and rows step by dstStride, so row padding
                // is left alone. This is the engine's work buffer, whose size the crop test reads
                // back.
                for (int y = 0; y < c.dstH; ++y)
                    for (int x = 0; x < c.dstW; ++x)
                        WriteCoordinatePixel(c.dst + y * c.dstStride + 3 * x, x, y);
                return result;
            };
        };
        // Same order as the members resizeImageV1, resizeImageV2 and superResolutionEnlarge, which
        // the out-of-memory test assigns by name.
        return {record("ResizeImageV1"), record("ResizeImageV2"), record("SuperResolutionEnlarge")};
    }
};

// envelope also chooses the check. With -1, sharpness, core, noise and the whole factor are
// compared; with 0 or 1, only envelopeContrast is compared.
struct ModeCase {
    int mode;
    const char* entry;
    double sharpness;
    int core;
    int envelope;
};

class EngineModeDispatch : public ::testing::TestWithParam<ModeCase> {};

TEST_P(EngineModeDispatch, PassesTheModesArguments) {
    const ModeCase& c = GetParam();
    auto src = CoordinateBitmap(640, 480);
    RecordingEngine recorder;
    const ResizeEngine table = recorder.Table();
    CRSProgress progress;
    // Two targets from 640x480: 1280x960 is exactly twice the source, 1000x750 is 1.5625 times. wf
    // is the whole factor expected for each.
    for (auto [w, h, wf] : {std::tuple{1280, 960, 1.0}, std::tuple{1000, 750, 2.0}}) {
        recorder.calls.clear();
        auto dst = Bitmap::Create(w, h, PixelFormat24bppRGB);
        ASSERT_EQ(ResizeBitmap(src.get(), dst.get(), c.mode, 0, &progress, table), 1);
        ASSERT_EQ(recorder.calls.size(), 1u);
        const auto& call = recorder.calls[0];
        EXPECT_EQ(call.entry, c.entry);
        EXPECT_EQ(call.args.colour, 1);
        EXPECT_EQ(call.args.dstW, w);
        EXPECT_EQ(call.args.dstH, h);
        EXPECT_EQ(call.args.srcW, 640);
        EXPECT_EQ(call.args.srcH, 480);
        EXPECT_EQ(call.args.srcStride, 640 * 3);
        // The target's rows are padded to 4 bytes. Width 1280 gives 3840 bytes, already a multiple
        // of 4; width 1001 would give (3003 + 3) / 4 * 4 = 3004.
        EXPECT_EQ(call.args.dstStride, (w * 3 + 3) / 4 * 4);
        EXPECT_EQ(call.args.progress, &progress);
        if (c.envelope < 0) {
            EXPECT_EQ(call.args.sharpness, c.sharpness);
            EXPECT_EQ(call.args.core, c.core);
            EXPECT_EQ(call.args.noise, 0);
            // INTERPOL_ADVANCED_NATURAL_SCENES expects 2.0 for both targets, whatever wf is.
            EXPECT_EQ(call.args.wholeFactor, c.mode == INTERPOL_ADVANCED_NATURAL_SCENES ? 2.0 : wf);
        } else {
            EXPECT_EQ(call.args.envelopeContrast, c.envelope);
        }
        // What the engine wrote reaches the target.
        EXPECT_EQ(CoordinateAt(*dst, w - 1, h - 1).x, w - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineModeDispatch,
                         ::testing::Values(ModeCase{5, "ResizeImageV1", 50, 3, -1},
                                           ModeCase{6, "ResizeImageV2", 40, 3, -1},
                                           ModeCase{7, "ResizeImageV1", 25, 4, -1},
                                           ModeCase{8, "SuperResolutionEnlarge", 0, 0, 1},
                                           ModeCase{9, "SuperResolutionEnlarge", 0, 0, 0}));

struct CropCase {
    // inter is the expected covering size; x0 and y0 are the top-left corner of the centre cut
    // within it. For 400x300 to 200x200, the scale is max(200/400, 200/300) = 2/3, giving 266x200
    // (266.67 truncated), and the cut starts at x = (266 - 200) / 2 = 33.
    int srcW, srcH, tgtW, tgtH;
    int interW, interH;
    int x0, y0;
};

class CropTable : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropTable, CutsTheCentreOfTheCoveringSize) {
    const CropCase& c = GetParam();
    int interW = 0, interH = 0;
    ASSERT_TRUE(CoveringSize(c.srcW, c.srcH, c.tgtW, c.tgtH, interW, interH));
    EXPECT_EQ(interW, c.interW);
    EXPECT_EQ(interH, c.interH);

    // Through the engine: the stand-in sees the intermediate size and marks
    // it with its coordinates; the target starts at the cut's corner.
    auto src = CoordinateBitmap(c.srcW, c.srcH);
    RecordingEngine recorder;
    auto dst = Bitmap::Create(c.tgtW, c.tgtH, PixelFormat24bppRGB);
    ASSERT_EQ(ResizeBitmap(src.get(), dst.get(), INTERPOL_ARTIFICIAL_SCENES, 1, nullptr, recorder.Table()), 1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].args.dstW, c.interW);
    EXPECT_EQ(recorder.calls[0].args.dstH, c.interH);
    EXPECT_EQ(CoordinateAt(*dst, 0, 0).x, c.x0);
    EXPECT_EQ(CoordinateAt(*dst, 0, 0).y, c.y0);
    EXPECT_EQ(CoordinateAt(*dst, c.tgtW - 1, c.tgtH - 1).x, c.x0 + c.tgtW - 1);
    EXPECT_EQ(CoordinateAt(*dst, c.tgtW - 1, c.tgtH - 1).y, c.y0 + c.tgtH - 1);

    // Through drawing (nearest neighbour): intermediate column x0 samples the
    // source at (x0 + 0.5) * srcW / interW.
    auto drawn = Bitmap::Create(c.tgtW, c.tgtH, PixelFormat24bppRGB);
    ASSERT_EQ(ResizeBitmap(src.get(), drawn.get(), INTERPOL_NEAREST_NEIGHBOR, 1, nullptr), 1);
    // In the first case, 33.5 * 400 / 266 = 50.37, so target column 0 must hold source column 50.
    EXPECT_EQ(CoordinateAt(*drawn, 0, 0).x, static_cast<int>((c.x0 + 0.5) * c.srcW / c.interW));
    EXPECT_EQ(CoordinateAt(*drawn, 0, 0).y, static_cast<int>((c.y0 + 0.5) * c.srcH / c.interH));
}

// In the last case, 1001x601 to 300x300 scales by 300/601, giving 1001 * 300 / 601 = 499.67, which
// truncates to 499, so x0 = (499 - 300) / 2 = 99.
INSTANTIATE_TEST_SUITE_P(Sizes, CropTable,
                         ::testing::Values(CropCase{400, 300, 200, 200, 266, 200, 33, 0},
                                           CropCase{300, 400, 200, 200, 200, 266, 0, 33},
                                           CropCase{400, 300, 200, 150, 200, 150, 0, 0},
                                           CropCase{1001, 601, 300, 300, 499, 300, 99, 0}));

TEST(ResizeBitmap, CoveringSizeUses64BitProductsAndRefusesTooLarge) {
    int w = 0, h = 0;
    // 100000 x 100000 products overflow 32 bits.
    ASSERT_TRUE(CoveringSize(100000, 50000, 50000, 50000, w, h));
    EXPECT_EQ(w, 100000);
    EXPECT_EQ(h, 50000);
    EXPECT_FALSE(CoveringSize(100000, 1, 100000, 100000, w, h));  // 10^10 wide
}

TEST(ResizeBitmap, FailingEngineSkipsTheCutAndReturnsZero) {
    auto src = CoordinateBitmap(40, 30);
    RecordingEngine recorder;
    recorder.result = 0;
    auto dst = Bitmap::Create(20, 20, PixelFormat24bppRGB);
    EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), INTERPOL_NATURAL_SCENES, 1, nullptr, recorder.Table()), 0);
    // The recorder still painted its work buffer, but with result 0 nothing is copied, so the new
    // bitmap keeps its black pixels.
    EXPECT_EQ(CoordinateAt(*dst, 19, 19).x, 0);  // untouched: still black
}

TEST(ResizeBitmap, EngineOutOfMemoryIsAFailedResize) {
    auto src = CoordinateBitmap(40, 30);
    auto dst = Bitmap::Create(20, 20, PixelFormat24bppRGB);
    ResizeEngine throwing;
    // An exception thrown by an entry must be caught inside ResizeBitmap and turned into a result
    // of 0, in every engine mode.
    const auto fail = [](const EngineCall&) -> int { throw std::bad_alloc(); };
    throwing.resizeImageV1 = throwing.resizeImageV2 = throwing.superResolutionEnlarge = fail;
    for (int mode = 5; mode <= 9; ++mode)
        EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 0, nullptr, throwing), 0) << "mode " << mode;
}

TEST(ResizeBitmap, MissingEntryPointsAndBadArgumentsFail) {
    auto src = CoordinateBitmap(8, 8);
    auto dst = Bitmap::Create(16, 16, PixelFormat24bppRGB);
    // A default-constructed table has no callable entries, so the engine modes must return 0
    // rather than call them.
    const ResizeEngine none;
    for (int mode = 5; mode <= 9; ++mode)
        EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 0, nullptr, none), 0);
    // Rejected as well: a mode outside the range, a null source, and one bitmap passed as both
    // source and target.
    EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), 10, 0, nullptr), 0);
    EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), -1, 0, nullptr), 0);
    EXPECT_EQ(ResizeBitmap(nullptr, dst.get(), 4, 0, nullptr), 0);
    EXPECT_EQ(ResizeBitmap(src.get(), src.get(), 4, 0, nullptr), 0);
}

TEST(ResizeBitmap, ALockedSourceOrTargetFailsInEveryMode) {
    auto src = CoordinateBitmap(8, 8);
    auto dst = Bitmap::Create(16, 16, PixelFormat24bppRGB);
    RecordingEngine recorder;
    const ResizeEngine table = recorder.Table();
    {
        // A one-pixel read lock on the target is enough to fail every mode, drawing modes
        // included. The lock is released when the block ends.
        auto held = dst->LockBits({0, 0, 1, 1}, LockMode::Read);
        for (int mode = 0; mode < kInterpolModeCount; ++mode)
            EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 0, nullptr, table), 0) << mode;
    }
    {
        auto held = src->LockBits({0, 0, 1, 1}, LockMode::Read);
        for (int mode = 5; mode < kInterpolModeCount; ++mode)
            EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 0, nullptr, table), 0) << mode;
        // The centre cut's target lock fails too.
        auto cropped = Bitmap::Create(6, 6, PixelFormat24bppRGB);
        auto heldTarget = cropped->LockBits({0, 0, 1, 1}, LockMode::Read);
        EXPECT_EQ(ResizeBitmap(dst.get(), cropped.get(), INTERPOL_BILINEAR, 1, nullptr), 0);
    }
    // None of the failed calls reached the engine, so the lock is checked before any entry is
    // called.
    EXPECT_TRUE(recorder.calls.empty());
}

class SolidColour : public ::testing::TestWithParam<int> {};

TEST_P(SolidColour, StaysSolidToTheEdgeAtBothFactors) {
    const int mode = GetParam();
    auto src = Bitmap::Create(101, 67, PixelFormat24bppRGB);
    {
        auto lock = src->LockBits({0, 0, 101, 67}, LockMode::Write);
        for (int y = 0; y < 67; ++y)
            for (int x = 0; x < 101; ++x) {
                std::uint8_t* p = lock->Scan0() + y * lock->Stride() + 3 * x;
                p[0] = 17, p[1] = 140, p[2] = 230;
            }
    }
    for (double factor : {0.3, 1.7}) {
        // Factor 0.3 gives 30x20 and factor 1.7 gives 171x113 after truncation, one reduction and
        // one enlargement, each with and without Crop.
        const int w = static_cast<int>(101 * factor), h = static_cast<int>(67 * factor);
        for (int crop : {0, 1}) {
            auto dst = Bitmap::Create(w, h, PixelFormat24bppRGB);
            ASSERT_EQ(ResizeBitmap(src.get(), dst.get(), mode, crop, nullptr), 1);
            auto lock = dst->LockBits({0, 0, w, h}, LockMode::Read);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = lock->Scan0() + y * lock->Stride() + 3 * x;
                    // Any blend with pixels outside the source, or with the target's initial
                    // black, would show as a differing byte at the borders.
                    ASSERT_TRUE(p[0] == 17 && p[1] == 140 && p[2] == 230)
                        << "factor " << factor << " at " << x << "," << y;
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DrawingModes, SolidColour, ::testing::Range(0, 5));

// The drawing modes draw only the kept centre of the covering picture: a
// crop whose covering picture is larger than any bitmap may be (1000000 x
// 3000, 9 GB) is drawn all the same, as the target alone.
TEST(ResizeBitmap, DrawingModesCropWithoutTheCoveringPicture) {
    auto src = CoordinateBitmap(1000, 3);
    int interW = 0, interH = 0;
    // The scale is max(8/1000, 3000/3) = 1000, so the cover is 1000000 x 3000.
    ASSERT_TRUE(CoveringSize(1000, 3, 8, 3000, interW, interH));
    ASSERT_EQ(Bitmap::Create(interW, interH, PixelFormat24bppRGB), nullptr);
    for (int mode = 0; mode < 5; ++mode) {
        auto dst = Bitmap::Create(8, 3000, PixelFormat24bppRGB);
        ASSERT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 1, nullptr), 1) << mode;
        // x0 = (1000000 - 8) / 2 = 499996, and 499996.5 * 1000 / 1000000 truncates to 499. Row
        // 2999 samples 2999.5 * 3 / 3000, which truncates to 2.
        EXPECT_EQ(CoordinateAt(*dst, 0, 0).x, 499) << mode;
        EXPECT_EQ(CoordinateAt(*dst, 7, 2999).y, 2) << mode;
    }
}

// With alpha the kept centre is composed over black, whatever the target held, pixel for pixel as the
// covering picture drawn into a new bitmap and cut.
TEST(ResizeBitmap, DrawingModesCropASourceWithAlphaAsTheCutOfTheCover) {
    QImage image(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            image.setPixel(x, y, qRgba(11 * x, 15 * y, x * y, 255 - 9 * x - 5 * y));
    auto src = Bitmap::FromImage(image, imaging::PixelFormat32bppARGB);
    ASSERT_NE(src, nullptr);
    for (const auto& [tgtW, tgtH] : {std::pair{40, 9}, std::pair{7, 31}}) {
        int interW = 0, interH = 0;
        ASSERT_TRUE(CoveringSize(23, 17, tgtW, tgtH, interW, interH));
        // The cut is centred with the same truncating division that CropTable expects.
        const int x0 = (interW - tgtW) / 2, y0 = (interH - tgtH) / 2;
        for (int mode = 0; mode < 5; ++mode) {
            auto cover = Bitmap::Create(interW, interH, PixelFormat24bppRGB);
            ASSERT_TRUE(
                imaging::DrawImage(*cover, {0, 0, interW, interH}, *src, {0, 0, 23, 17}, DrawingInterpolation(mode)));
            // A target that held a picture before.
            auto dst = Bitmap::Create(tgtW, tgtH, PixelFormat24bppRGB);
            {
                auto lock = dst->LockBits({0, 0, tgtW, tgtH}, LockMode::Write);
                for (int y = 0; y < tgtH; ++y)
                    std::memset(lock->Scan0() + y * lock->Stride(), 0x77, 3 * tgtW);
            }
            ASSERT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 1, nullptr), 1);
            for (int y = 0; y < tgtH; ++y)
                for (int x = 0; x < tgtW; ++x)
                    ASSERT_EQ(dst->Image().pixel(x, y), cover->Image().pixel(x0 + x, y0 + y))
                        << "mode " << mode << " at " << x << "," << y;
        }
    }
}

TEST(ResizeBitmap, AbortStopsTheEngineModesButNotTheDrawingModes) {
    EngineFlagsGuard flags;
    auto src = CoordinateBitmap(64, 48);
    // The flag is set before any call. The drawing modes ignore it and still return 1; the engine
    // modes return 0.
    g_bAbortResize = 1;
    CRSProgress progress;
    for (int mode = 0; mode < 5; ++mode) {
        auto dst = Bitmap::Create(128, 96, PixelFormat24bppRGB);
        EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 0, &progress), 1) << mode;
    }
    for (int mode = 5; mode < kInterpolModeCount; ++mode) {
        auto dst = Bitmap::Create(128, 96, PixelFormat24bppRGB);
        EXPECT_EQ(ResizeBitmap(src.get(), dst.get(), mode, 0, &progress), 0) << mode;
    }
}

TEST(ResizeBitmap, EngineModesWorkOnTargetsOfOtherFormats) {
    auto src = CoordinateBitmap(40, 30);
    RecordingEngine recorder;
    auto dst = Bitmap::Create(80, 60, imaging::PixelFormat32bppRGB);
    ASSERT_EQ(ResizeBitmap(src.get(), dst.get(), INTERPOL_SUPERRESOLUTION, 0, nullptr, recorder.Table()), 1);
    // The 32-bit target still receives the recorder's coordinates, so the work picture is
    // converted into the target's format rather than copied as 24-bit bytes.
    EXPECT_EQ(qBlue(dst->Image().pixel(79, 0)), 79);
    EXPECT_EQ(qGreen(dst->Image().pixel(0, 59)), 59);
}

}  // namespace
