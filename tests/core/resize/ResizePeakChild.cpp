// One whole-image resize as Resize and Save makes it, or one save, in a
// process of its own, for the tests of the memory estimates:
//   resize_peak_child SRCW SRCH LAYOUT TGTW TGTH MODE CROP [THREADS]
//   resize_peak_child save W H NOISE LAYOUT PATH
// LAYOUT is the source's pixels as the decoders leave them: "rgb32" (the
// document's JPEG) or "bgr24" (the batch's). THREADS, when given, is how many
// threads the parallel loops run on. Prints "estimate=BYTES peak=BYTES
// result=R": ResizePeakBytes, and the growth of the resident memory from just
// before the target is made to the highest it reached by the end of the
// resize (VmHWM, the figure getrusage reports as ru_maxrss, reset to the
// resident size first so that nothing before counts). The second writes a
// W x H picture held as LAYOUT ("bgr24", "rgb32", "rgbx64" for 16-bit
// channels, "indexed8"; of noise when NOISE is 1, else smooth) to PATH with
// SaveImageWithEncoder (JPEG at quality 100) and prints EncodeWorkBytes and
// the growth during the save in the same way.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QImage>

#include <tbb/task_arena.h>

#include "core/resize/ResizeBitmap.h"
#include "core/resize/ResizeMemory.h"
#include "core/saving/SaveImage.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/BitmapLock.h"
#include "platform/imaging/ImageEncoder.h"
#include "platform/threads/ParallelFor.h"
#include "support/PeakMemory.h"

namespace {

// The picture's pixels are a texture, so that no stage meets flat planes.
QImage Source(int w, int h, QImage::Format format) {
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.scanLine(y);
        const int bytes = static_cast<int>(image.bytesPerLine());
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>((i * 7 + y * 13 + (i * y >> 5)) & 255);
    }
    return image;
}

int Run(char** argv) {
    const int srcW = std::atoi(argv[1]), srcH = std::atoi(argv[2]);
    const bool rgb32 = std::strcmp(argv[3], "rgb32") == 0;
    const int tgtW = std::atoi(argv[4]), tgtH = std::atoi(argv[5]);
    const int mode = std::atoi(argv[6]), crop = std::atoi(argv[7]);

    auto source = imaging::Bitmap::FromImage(Source(srcW, srcH, rgb32 ? QImage::Format_RGB32 : QImage::Format_BGR888),
                                             rgb32 ? imaging::PixelFormat32bppRGB : imaging::PixelFormat24bppRGB);
    if (!source)
        return 3;
    // The threads of the parallel loops are there before the baseline, as
    // they are in the program by the time it resizes.
    ParallelFor(0, 1 << 16, [](int first, int last) {
        volatile int sink = 0;
        for (int i = first; i < last; ++i)
            for (int k = 0; k < 200; ++k)
                sink = sink + i * k;
    });
    const std::int64_t estimate = ResizePeakBytes(ShapeOf(*source), tgtW, tgtH, mode, crop);

    int result = 0;
    const std::int64_t peak = peakmemory::ResidentPeakGrowth([&] {
        auto target = imaging::Bitmap::Create(tgtW, tgtH, imaging::PixelFormat24bppRGB);
        auto clone = source->Clone();
        result = target && clone ? ResizeBitmap(clone.get(), target.get(), mode, crop, nullptr) : 0;
    });
    if (peak < 0)
        return 4;
    std::printf("estimate=%lld peak=%lld result=%d\n", static_cast<long long>(estimate), static_cast<long long>(peak),
                result);
    return 0;
}

// The format code of a picture held in `layout`.
imaging::PixelFormat FormatOfLayout(const char* layout) {
    if (std::strcmp(layout, "rgb32") == 0)
        return imaging::PixelFormat32bppRGB;
    if (std::strcmp(layout, "rgbx64") == 0)
        return imaging::PixelFormat48bppRGB;
    if (std::strcmp(layout, "indexed8") == 0)
        return imaging::PixelFormat8bppIndexed;
    return imaging::PixelFormat24bppRGB;
}

// A picture in the layout of `format` whose every byte is noise or a
// smooth ramp.
std::unique_ptr<imaging::Bitmap> Painted(int w, int h, imaging::PixelFormat format, bool noise) {
    QImage image(w, h, imaging::QImageFormatFor(format));
    if (image.format() == QImage::Format_Indexed8)
        for (int i = 0; i < 256; ++i)
            image.setColor(i, qRgb(i, 255 - i, i / 2));
    std::uint32_t state = 1;
    const int bytes = static_cast<int>(image.bytesPerLine());
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < bytes; ++x) {
            state = state * 1103515245u + 12345u;
            row[x] = static_cast<std::uint8_t>(noise ? state >> 16 : x * 255 / bytes + y * 255 / h);
        }
    }
    return imaging::Bitmap::FromImage(image, format);
}

int Save(char** argv) {
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const bool noise = std::atoi(argv[4]) != 0;
    const char* path = argv[6];
    auto picture = Painted(w, h, FormatOfLayout(argv[5]), noise);
    auto source = imaging::Bitmap::Create(64, 48, imaging::PixelFormat24bppRGB);
    if (!picture || !source)
        return 3;
    const std::int64_t estimate = imaging::EncodeWorkBytes(picture->Image().format(), w, h, MimeTypeForPath(path));
    bool saved = false;
    const std::int64_t peak = peakmemory::ResidentPeakGrowth(
        [&] { saved = SaveImageWithEncoder(picture.get(), path, 1, source.get(), 100, 96.0f); });
    if (peak < 0)
        return 4;
    std::printf("estimate=%lld peak=%lld result=%d\n", static_cast<long long>(estimate), static_cast<long long>(peak),
                saved ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "save") == 0)
        return Save(argv);
    if (argc != 8 && argc != 9)
        return 2;
    const int threads = argc == 9 ? std::atoi(argv[8]) : 0;
    if (threads <= 0)
        return Run(argv);
    tbb::task_arena arena(threads);
    return arena.execute([&] { return Run(argv); });
}
