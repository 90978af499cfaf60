#include "engine/LocalRangeClamp.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "engine/GaussianNoise.h"
#include "engine/ParallelRows.h"
#include "engine/Plane.h"
#include "engine/RSProgress.h"
#include "platform/crt/CrtRandom.h"
#include "platform/memory/WorkMemory.h"
#include "platform/threads/ParallelFor.h"

namespace {

// The window [first, last] along one axis of `size` samples for position i:
// centred on i moved inside the plane, then clipped to the plane when the
// window is larger than the plane.
struct Span {
    int first;
    int last;
};

Span WindowSpan(int i, int half, int size) {
    const long long h = half;
    const long long centre = (size >= 2 * h + 1) ? std::clamp<long long>(i, h, size - h - 1) : i;
    return {static_cast<int>(std::max(0LL, centre - h)), static_cast<int>(std::min<long long>(size - 1, centre + h))};
}

// Window extremes from running extremes within blocks. The samples from
// `origin` on are cut into blocks of `length`; the prefix runs hold the
// extreme from each block's start up to the sample, the suffix runs from the
// sample to its block's end (or the last sample). A window [a, b] no longer
// than a block either straddles two neighbouring blocks (suffix at a with
// prefix at b), starts a block (prefix at b) or ends one (suffix at a): three
// comparisons a sample whatever the window's size.
struct Blocks {
    int origin;
    int length;
};

enum class Runs { Both, Prefix, Suffix };

Runs RunsFor(int a, int b, Blocks blocks) {
    const int fromA = a - blocks.origin, fromB = b - blocks.origin;
    if (fromA / blocks.length != fromB / blocks.length)
        return Runs::Both;
    return fromA % blocks.length == 0 ? Runs::Prefix : Runs::Suffix;
}

// Blocks as long as the window (2 half + 1) from the first sample, or one
// block of the whole line when the window is clipped to a shorter line.
Blocks BlocksFor(int half, int size, int origin) {
    const long long window = 2LL * half + 1;
    return {origin, static_cast<int>(std::min<long long>(window, size))};
}

// Up to this half-width a window is scanned whole, straight along the line
// or down the rows, in loops the compiler vectorises; above it the block runs
// cost less.
constexpr int kScannedHalf = 8;

// The minima and maxima of one line over each sample's window of half-width
// `half` (WindowSpan). `runs` is room for four lines of `size` samples.
// Narrow windows that fit the line: the interior samples take the window
// centred on them, sample by sample offset so that the loops run straight
// along the line, and the border samples copy the nearest interior one.
void LineRanges(std::uint8_t* mins, std::uint8_t* maxs, const std::uint8_t* line, int size, int half,
                std::uint8_t* runs) {
    if (half <= kScannedHalf && size >= 2 * half + 1) {
        const int first = half, last = size - half;  // interior [first, last)
        for (int x = first; x < last; ++x) {
            mins[x] = line[x - half];
            maxs[x] = line[x - half];
        }
        for (int d = -half + 1; d <= half; ++d)
            for (int x = first; x < last; ++x) {
                mins[x] = std::min(mins[x], line[x + d]);
                maxs[x] = std::max(maxs[x], line[x + d]);
            }
        std::fill(mins, mins + first, mins[first]);
        std::fill(maxs, maxs + first, maxs[first]);
        std::fill(mins + last, mins + size, mins[last - 1]);
        std::fill(maxs + last, maxs + size, maxs[last - 1]);
        return;
    }
    const Blocks blocks = BlocksFor(half, size, 0);
    std::uint8_t* preMin = runs;
    std::uint8_t* preMax = runs + size;
    std::uint8_t* sufMin = runs + 2 * static_cast<std::size_t>(size);
    std::uint8_t* sufMax = runs + 3 * static_cast<std::size_t>(size);
    for (int start = 0; start < size; start += blocks.length) {
        const int end = std::min(size, start + blocks.length);
        preMin[start] = preMax[start] = line[start];
        for (int x = start + 1; x < end; ++x) {
            preMin[x] = std::min(preMin[x - 1], line[x]);
            preMax[x] = std::max(preMax[x - 1], line[x]);
        }
        sufMin[end - 1] = sufMax[end - 1] = line[end - 1];
        for (int x = end - 2; x >= start; --x) {
            sufMin[x] = std::min(sufMin[x + 1], line[x]);
            sufMax[x] = std::max(sufMax[x + 1], line[x]);
        }
    }
    for (int x = 0; x < size; ++x) {
        const Span s = WindowSpan(x, half, size);
        switch (RunsFor(s.first, s.last, blocks)) {
        case Runs::Both:
            mins[x] = std::min(sufMin[s.first], preMin[s.last]);
            maxs[x] = std::max(sufMax[s.first], preMax[s.last]);
            break;
        case Runs::Prefix:
            mins[x] = preMin[s.last];
            maxs[x] = preMax[s.last];
            break;
        case Runs::Suffix:
            mins[x] = sufMin[s.first];
            maxs[x] = sufMax[s.first];
            break;
        }
    }
}

// The row ranges of the rows [first, last) of a strip: the minima and maxima
// of the reference over each pixel's horizontal window. For tall windows
// they are turned in place into their suffix runs down the strip's blocks,
// with the prefix runs beside them; short ones are scanned row by row.
struct StripRanges {
    std::uint8_t* sufMin;
    std::uint8_t* sufMax;
    std::uint8_t* preMin;
    std::uint8_t* preMax;
    int first = 0;  // the plane row at the strip's row 0
    int last = 0;
    bool runs = false;
    Blocks blocks{0, 1};
    std::size_t Offset(int row, int stride) const { return PlaneBytes(row - first, stride); }
};

void ComputeStripRanges(const StripRanges& strip, const std::uint8_t* reference, int width, int stride, int hw) {
    ParallelFor(strip.first, strip.last, [&](int first, int last) {
        std::vector<std::uint8_t> runs(4 * static_cast<std::size_t>(width));
        for (int y = first; y < last; ++y)
            LineRanges(strip.sufMin + strip.Offset(y, stride), strip.sufMax + strip.Offset(y, stride),
                       reference + PlaneBytes(y, stride), width, hw, runs.data());
    });
}

// The running extremes down each block of rows of the strip, over the columns
// [x0, x1).
void BlockRuns(const StripRanges& strip, int stride, int start, int end, int x0, int x1) {
    auto row = [&](std::uint8_t* plane, int y) { return plane + strip.Offset(y, stride); };
    std::copy(row(strip.sufMin, start) + x0, row(strip.sufMin, start) + x1, row(strip.preMin, start) + x0);
    std::copy(row(strip.sufMax, start) + x0, row(strip.sufMax, start) + x1, row(strip.preMax, start) + x0);
    for (int y = start + 1; y < end; ++y) {
        const std::uint8_t *upMin = row(strip.preMin, y - 1), *upMax = row(strip.preMax, y - 1);
        const std::uint8_t *mins = row(strip.sufMin, y), *maxs = row(strip.sufMax, y);
        std::uint8_t *preMin = row(strip.preMin, y), *preMax = row(strip.preMax, y);
        for (int x = x0; x < x1; ++x) {
            preMin[x] = std::min(upMin[x], mins[x]);
            preMax[x] = std::max(upMax[x], maxs[x]);
        }
    }
    for (int y = end - 2; y >= start; --y) {
        const std::uint8_t *downMin = row(strip.sufMin, y + 1), *downMax = row(strip.sufMax, y + 1);
        std::uint8_t *sufMin = row(strip.sufMin, y), *sufMax = row(strip.sufMax, y);
        for (int x = x0; x < x1; ++x) {
            sufMin[x] = std::min(sufMin[x], downMin[x]);
            sufMax[x] = std::max(sufMax[x], downMax[x]);
        }
    }
}

void ComputeBlockRuns(const StripRanges& strip, int width, int stride) {
    // Column slices of a cache line or more, each down every block.
    constexpr int kSlice = 64;
    ParallelFor(0, (width + kSlice - 1) / kSlice, [&](int first, int last) {
        const int x0 = first * kSlice, x1 = std::min(width, last * kSlice);
        for (int start = strip.first; start < strip.last; start += strip.blocks.length)
            BlockRuns(strip, stride, start, std::min(strip.last, start + strip.blocks.length), x0, x1);
    });
}

// lo and hi over the row ranges of the rows of s, one row after another.
void ScanRows(std::uint8_t* lo, std::uint8_t* hi, const StripRanges& strip, int width, int stride, Span s) {
    std::copy_n(strip.sufMin + strip.Offset(s.first, stride), width, lo);
    std::copy_n(strip.sufMax + strip.Offset(s.first, stride), width, hi);
    for (int r = s.first + 1; r <= s.last; ++r) {
        const std::uint8_t* mins = strip.sufMin + strip.Offset(r, stride);
        const std::uint8_t* maxs = strip.sufMax + strip.Offset(r, stride);
        for (int x = 0; x < width; ++x) {
            lo[x] = std::min(lo[x], mins[x]);
            hi[x] = std::max(hi[x], maxs[x]);
        }
    }
}

// lo and hi of row y: the row ranges over the vertical window.
void WindowRange(std::uint8_t* lo, std::uint8_t* hi, const StripRanges& strip, int width, int height, int stride,
                 int hh, int y) {
    const Span s = WindowSpan(y, hh, height);
    if (!strip.runs) {
        ScanRows(lo, hi, strip, width, stride, s);
        return;
    }
    const std::uint8_t* sufMin = strip.sufMin + strip.Offset(s.first, stride);
    const std::uint8_t* sufMax = strip.sufMax + strip.Offset(s.first, stride);
    const std::uint8_t* preMin = strip.preMin + strip.Offset(s.last, stride);
    const std::uint8_t* preMax = strip.preMax + strip.Offset(s.last, stride);
    switch (RunsFor(s.first, s.last, strip.blocks)) {
    case Runs::Both:
        for (int x = 0; x < width; ++x) {
            lo[x] = std::min(sufMin[x], preMin[x]);
            hi[x] = std::max(sufMax[x], preMax[x]);
        }
        break;
    case Runs::Prefix:
        std::copy_n(preMin, width, lo);
        std::copy_n(preMax, width, hi);
        break;
    case Runs::Suffix:
        std::copy_n(sufMin, width, lo);
        std::copy_n(sufMax, width, hi);
        break;
    }
}

// The stretch depends on the pixel only through the local half-range
// (1..127), so its value, whether it copies the reference, and where
// saturation starts are worked out once per half-range with the very
// expressions the pixels would use.
constexpr int kHalves = 128;

struct StretchTable {
    double k[kHalves];
    bool copies[kHalves];
    int saturatesFrom[kHalves];  // the least |p - mid| with |(p - mid) / half| > 1 / k
};

StretchTable MakeStretchTable(double cf, double q) {
    StretchTable t{};
    for (int half = 1; half < kHalves; ++half) {
        double k = half / cf / q * 0.5;
        if (k < 1)
            k = 1;
        t.k[half] = k;
        t.copies[half] = k == 1;
        int d = 0;
        while (d < 256 && !(std::fabs(static_cast<double>(d) / half) > 1 / k))
            ++d;
        t.saturatesFrom[half] = d;
    }
    return t;
}

// The clamped pixel before any noise; `drawsNoise` tells whether the pixel
// is one that gets the noise term (neither copied nor saturated).
long long ClampPixel(int p, int reference, int lo, int hi, const StretchTable& t, double& k, bool& drawsNoise) {
    drawsNoise = false;
    const int mid = (lo + hi + 1) >> 1;
    const int half = (hi - mid) == 0 ? 1 : hi - mid;
    if (t.copies[half])
        return reference;
    const int d = p - mid;
    if (std::abs(d) >= t.saturatesFrom[half])
        return d > 0 ? hi : lo;
    k = t.k[half];
    drawsNoise = true;
    return static_cast<long long>(d * k + mid);
}

struct ClampJob {
    const std::uint8_t* image;
    const std::uint8_t* reference;
    const StripRanges* ranges;
    std::uint8_t* output;
    int width, height, stride, hh;
    const StretchTable* stretch;
    const std::optional<double>* noise;
};

// Row y of the output. With noise, pixels that take it draw from the calling
// thread's generator in order; without, they are only counted.
long long ClampRow(const ClampJob& j, int y, std::uint8_t* lo, std::uint8_t* hi, bool addNoise) {
    WindowRange(lo, hi, *j.ranges, j.width, j.height, j.stride, j.hh, y);
    const std::size_t row = PlaneBytes(y, j.stride);
    long long draws = 0;
    for (int x = 0; x < j.width; ++x) {
        const std::size_t i = row + x;
        double k = 1;
        bool drawsNoise = false;
        long long v = ClampPixel(j.image[i], j.reference[i], lo[x], hi[x], *j.stretch, k, drawsNoise);
        if (drawsNoise && j.noise->has_value()) {
            if (addNoise)
                v += static_cast<long long>(k * **j.noise) * SixDrawSum() / 163830;
            ++draws;
        }
        j.output[i] = ClampToByte(v);
    }
    return draws;
}

// Copies height rows of stride bytes, spread over the threads.
void CopyRows(std::uint8_t* to, const std::uint8_t* from, int stride, int height) {
    ParallelFor(0, height, [&](int first, int last) {
        std::copy_n(from + PlaneBytes(first, stride), PlaneBytes(last - first, stride), to + PlaneBytes(first, stride));
    });
}

// Output rows are done a strip at a time, with the row ranges of just the
// reference rows the strip's windows reach: strips of row ranges stay in the
// caches where planes of them would not. A strip is at least a window high,
// so that the rows its windows reach beyond it cost no more than its own.
constexpr int kStripRows = 256;

struct StripSize {
    int rows;   // output rows of a strip
    int reach;  // rows of row ranges its windows reach at most
};

StripSize StripSizeFor(int height, int hh) {
    const int rows = static_cast<int>(std::min<long long>(height, std::max<long long>(kStripRows, 2LL * hh + 1)));
    return {rows, static_cast<int>(std::min<long long>(height, rows + 2LL * hh))};
}

int ClampPlane(std::uint8_t* image, const std::uint8_t* reference, int width, int height, int stride, int winW,
               int winH, double sx, double sy, double cf, const std::optional<double>& noise, CRSProgress* progress) {
    if (!image || !reference || width <= 0 || height <= 0 || stride < width || winW < 0 || winH < 0 || !(sx > 0) ||
        !(sy > 0) || !(cf > 0) || (noise && !std::isfinite(*noise)))
        return 0;
    const std::size_t bytes = PlaneBytes(stride, height);
    const int hw = winW / 2, hh = winH / 2;
    const bool runs = hh > kScannedHalf;
    const StripSize strip = StripSizeFor(height, hh);
    const int stripRows = strip.rows;
    const int reach = strip.reach;

    // With a wider stride the output starts as the image, so that the bytes
    // past each row come back unchanged; the row ranges are written whole for
    // each strip.
    PlaneBuffer output, sufMin, sufMax, preMin, preMax;
    std::vector<long long> draws;
    try {
        output = NewPlane(bytes);
        if (stride > width)
            CopyRows(output.get(), image, stride, height);
        sufMin = NewPlane(PlaneBytes(stride, reach));
        sufMax = NewPlane(PlaneBytes(stride, reach));
        if (runs) {
            preMin = NewPlane(PlaneBytes(stride, reach));
            preMax = NewPlane(PlaneBytes(stride, reach));
        }
        draws.resize(height);
    } catch (const std::bad_alloc&) {
        g_bResizeOutOfMemory = 1;
        return 0;
    }

    const StretchTable stretch = MakeStretchTable(cf, std::sqrt(std::sqrt(sx * sy)));
    StripRanges ranges{sufMin.get(), sufMax.get(), preMin.get(), preMax.get()};
    ranges.runs = runs;
    const ClampJob job{image, reference, &ranges, output.get(), width, height, stride, hh, &stretch, &noise};
    // Real noise must come from this thread's generator in pixel order; noise
    // of 0 adds nothing and only moves the generator on, by the count.
    const bool realNoise = noise && *noise != 0;
    std::vector<std::uint8_t> lo, hi;
    if (realNoise) {
        lo.resize(width);
        hi.resize(width);
    }
    for (int y0 = 0; y0 < height; y0 += stripRows) {
        const int y1 = std::min(height, y0 + stripRows);
        ranges.first = WindowSpan(y0, hh, height).first;
        ranges.last = WindowSpan(y1 - 1, hh, height).last + 1;
        ranges.blocks = BlocksFor(hh, height, ranges.first);
        ComputeStripRanges(ranges, reference, width, stride, hw);
        if (runs)
            ComputeBlockRuns(ranges, width, stride);
        if (realNoise) {
            for (int y = y0; y < y1; ++y) {
                ClampRow(job, y, lo.data(), hi.data(), true);
                if (!ReportRow(progress, y, height))
                    return 0;
            }
            continue;
        }
        const int done = ParallelLinesInOrder(
            y1 - y0, width,
            [&](int first, int last) {
                std::vector<std::uint8_t> rowLo(width), rowHi(width);
                for (int y = y0 + first; y < y0 + last; ++y)
                    draws[y] = ClampRow(job, y, rowLo.data(), rowHi.data(), false);
            },
            [&](int line) {
                const int y = y0 + line;
                platform::CrtRandDiscard(6ULL * draws[y]);
                return ReportRow(progress, y, height);
            });
        if (!done)
            return 0;
    }

    CopyRows(image, output.get(), stride, height);
    return 1;
}

}  // namespace

int LocalRangeClamp(std::uint8_t* image, const std::uint8_t* reference, int width, int height, int stride, int winW,
                    int winH, double sx, double sy, double cf, CRSProgress* progress) {
    return ClampPlane(image, reference, width, height, stride, winW, winH, sx, sy, cf, std::nullopt, progress);
}

int LocalRangeClampNoise(std::uint8_t* image, const std::uint8_t* reference, int width, int height, int stride,
                         int winW, int winH, double sx, double sy, double cf, double noise, CRSProgress* progress) {
    return ClampPlane(image, reference, width, height, stride, winW, winH, sx, sy, cf, noise, progress);
}

void LocalRangeClampMemory(platform::WorkMemory& memory, int width, int height, int stride, int winH) {
    if (width <= 0 || height <= 0 || stride < width || winH < 0)
        return;
    const int hh = winH / 2;
    const std::int64_t ranges = PlaneBytes(stride, StripSizeFor(height, hh).reach);
    const int planes = hh > kScannedHalf ? 4 : 2;
    std::vector<int> blocks{memory.TakeBlock(static_cast<std::int64_t>(PlaneBytes(stride, height)))};
    for (int i = 0; i < planes; ++i)
        blocks.push_back(memory.TakeBlock(ranges));
    // The draws, the noise's own rows, and per thread the line runs and the
    // rows of window extremes.
    const platform::HeldWhileRunning held(memory, 8LL * height + 2LL * width);
    memory.HoldPerThread(6LL * width);
    memory.ReleasePerThread(6LL * width);
    for (const int block : blocks)
        memory.GiveBlock(block);
}
