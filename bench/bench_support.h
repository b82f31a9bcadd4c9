#pragma once
// What the benchmarks share: wall-clock laps with their median as a counter, and a main that
// runs the benchmarks inside a Qt application (coroutines resume through its event loop).

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vesk::bench {

// The wall time of each timed lap, reported as the counter "median_us" (microseconds).
class MedianLaps {
public:
    MedianLaps() { _micros.reserve(1 << 16); }

    void start() { _start = std::chrono::steady_clock::now(); }

    void stop()
    {
        const auto end = std::chrono::steady_clock::now();
        if (_micros.size() < _micros.capacity()) {
            _micros.push_back(std::chrono::duration<double, std::micro>(end - _start).count());
        }
    }

    // Also counts one item per iteration.
    void report(benchmark::State& state)
    {
        state.SetItemsProcessed(state.iterations());
        if (!_micros.empty()) {
            std::nth_element(_micros.begin(), _micros.begin() + _micros.size() / 2, _micros.end());
            state.counters["median_us"] = _micros[_micros.size() / 2];
        }
    }

private:
    std::vector<double> _micros;
    std::chrono::steady_clock::time_point _start;
};

inline int runBenchmarksInQtApp(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vesk::bench
