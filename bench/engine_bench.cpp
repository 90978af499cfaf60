// Micro-benchmarks of the engine's plane operations.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/AreaResample.h"
#include "engine/DericheGaussian.h"
#include "engine/DetailResampleV1.h"
#include "engine/DetailResampleV2.h"
#include "engine/KernelResample.h"
#include "engine/LocalRangeClamp.h"

namespace {

// The fixed seed gives every run the same bytes, so timings compare; the size is computed in
// size_t so that w * h does not overflow int.
std::vector<std::uint8_t> NoisePlane(int w, int h) {
    std::mt19937 rng(1);
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
    for (auto& v : p)
        v = static_cast<std::uint8_t>(rng());
    return p;
}

void BM_KernelResampleLanczos3x2(benchmark::State& state) {
    // The height is two thirds of the width: 512 gives 341 and 1500 gives 1000.
    const int w = static_cast<int>(state.range(0)), h = w * 2 / 3;
    const auto src = NoisePlane(w, h);
    // The output is twice as wide and twice as high, so it takes w * h * 4 bytes; the items
    // processed below count those output pixels over all iterations.
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(w) * h * 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(KernelResample(dst.data(), src.data(), w, h, 2 * w, 2 * h, 3, 1, 3, nullptr));
    state.SetItemsProcessed(state.iterations() * 4LL * w * h);
}
BENCHMARK(BM_KernelResampleLanczos3x2)->Arg(512)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_AreaReduceHalf(benchmark::State& state) {
    const int w = 3000, h = 2000;
    const auto src = NoisePlane(w, h);
    // Only the width is halved: 3000 x 2000 becomes 1500 x 2000, so the output holds w / 2 * h
    // bytes.
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(w / 2) * h);
    for (auto _ : state)
        benchmark::DoNotOptimize(AreaResampleHorizontal(dst.data(), src.data(), w, h, w / 2, nullptr));
}
BENCHMARK(BM_AreaReduceHalf)->Unit(benchmark::kMillisecond);

void BM_DericheGaussian(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = w * 2 / 3;
    auto plane = NoisePlane(w, h);
    // A cancel flag that stays 0, so the filter is never asked to stop.
    const std::atomic<std::uint8_t> never{0};
    for (auto _ : state)
        benchmark::DoNotOptimize(DericheGaussian(EngineRect{0, 0, w, h}, plane.data(), &never, 10, 10, nullptr));
}
BENCHMARK(BM_DericheGaussian)->Arg(1500)->Arg(6000)->Unit(benchmark::kMillisecond);

// Arg: the window's width and height (5 at a factor of 2, 41 at 20).
void BM_LocalRangeClamp(benchmark::State& state) {
    // The argument sets both sides of the clamp's window; the image and reference planes stay 1500
    // x 1000.
    const int w = 1500, h = 1000, win = static_cast<int>(state.range(0));
    const auto ref = NoisePlane(w, h);
    auto image = NoisePlane(w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalRangeClamp(image.data(), ref.data(), w, h, w, win, win, 2, 2, 3.679, nullptr));
}
BENCHMARK(BM_LocalRangeClamp)->Arg(5)->Arg(13)->Arg(17)->Arg(19)->Arg(25)->Arg(41)->Unit(benchmark::kMillisecond);

// A tiny source enlarged to 3000 x 2000 in InterpolMode 6 (the second
// generation, sharpness 40, core 3), BGR: args source width and height. The
// clamp's window grows with the factor; its cost a pixel must not, so the
// 1 x 1 source takes about as long as the 150 x 100 one.
void BM_EnlargeTinyToMode6(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int dw = 3000, dh = 2000;
    // Three bytes a pixel, so the source row is 3 * w bytes and the output row 3 * dw, the strides
    // passed below.
    const auto src = NoisePlane(3 * w, h);
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(3 * dw) * dh);
    for (auto _ : state)
        benchmark::DoNotOptimize(ResizeImageV2(dst.data(), 3 * dw, src.data(), 3 * w, 1, dw, dh, w, h, 40,
                                               WholeFactorFlag(dw, dh, w, h), 0, 3, nullptr));
}
BENCHMARK(BM_EnlargeTinyToMode6)
    ->Args({1, 1})
    ->Args({4, 3})
    ->Args({15, 10})
    ->Args({150, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One 1500 x 1000 plane through a detail resampler: arg 0 enlarges 2x,
// arg 1 halves.
template <typename Resize>
void DetailPlane(benchmark::State& state, const Resize& resize) {
    const int w = 1500, h = 1000;
    // Argument 0 gives 3000 x 2000 and argument 1 gives 750 x 500.
    const int dw = state.range(0) == 0 ? 2 * w : w / 2, dh = state.range(0) == 0 ? 2 * h : h / 2;
    const auto src = NoisePlane(w, h);
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(dw) * dh);
    for (auto _ : state)
        benchmark::DoNotOptimize(resize(dst.data(), src.data(), dw, dh, w, h));
}

void BM_ResizePlaneV1(benchmark::State& state) {
    DetailPlane(state, [](std::uint8_t* d, const std::uint8_t* s, int dw, int dh, int w, int h) {
        // WholeFactorFlag is computed from each case's output and input sizes, so enlarging and
        // halving each get their own flag.
        return ResizePlaneV1(d, s, dw, dh, w, h, ContrastFactor(50), WholeFactorFlag(dw, dh, w, h), 0, 3, nullptr);
    });
}
BENCHMARK(BM_ResizePlaneV1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResizePlaneV2(benchmark::State& state) {
    DetailPlane(state, [](std::uint8_t* d, const std::uint8_t* s, int dw, int dh, int w, int h) {
        return ResizePlaneV2(d, s, dw, dh, w, h, ContrastFactor(40), 2, 0, 3, nullptr);
    });
}
BENCHMARK(BM_ResizePlaneV2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
