// The Theremin's depth tracker on one frame: a hand over a far background, and sensor noise
// that breaks into many small regions.

#include "apps/theremin/theremin_tracking.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace vesk;

ThereminDepthFrame handFrame()
{
    // The tracker's grid is read here as 24 columns, so 864 depths make 36 rows, with every cell
    // starting at the background depth of 2000.
    ThereminDepthFrame frame{false, std::vector<uint16_t>(864, 2000)};
    for (int r = 10; r < 22; ++r) {
        for (int c = 6; c < 16; ++c) {
            // Row-major index: r = 10, c = 6 lands at 246 with depth 300 + 16 % 7 = 302. The hand
            // spans 300 to 306, so it is not perfectly flat.
            frame.depths[static_cast<size_t>(r * 24 + c)] =
                static_cast<uint16_t>(300 + (r + c) % 7);
        }
    }
    return frame;
}

ThereminDepthFrame noisyFrame()
{
    // The fixed seed gives every run the same noise, which keeps timings comparable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> depth(50, 700);
    ThereminDepthFrame frame{false, std::vector<uint16_t>(864)};
    for (auto& d : frame.depths) {
        d = static_cast<uint16_t>(depth(random));
    }
    return frame;
}

void trackFrame(benchmark::State& state, const ThereminDepthFrame& frame)
{
    ThereminDepthTracker tracker;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.track(frame, 0.5));
    }
}

void BM_TrackHand(benchmark::State& state)
{
    trackFrame(state, handFrame());
}

void BM_TrackNoise(benchmark::State& state)
{
    trackFrame(state, noisyFrame());
}

BENCHMARK(BM_TrackHand);
BENCHMARK(BM_TrackNoise);

} // namespace

BENCHMARK_MAIN();
