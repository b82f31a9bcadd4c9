#pragma once
// What the stream benchmarks share: the module set to its fastest tempo, the process CPU time,
// the refusal and CPU lines of a run's report, and a main that runs each plan for the virtual
// seconds given on the command line (60 by default). Every run streams through
// test::SimulatedCvSession in virtual time.

#include "core/device_session/device_session.h"
#include "support/app/simulated_cv_session.h"
#include "support/recording_cv_stream_session.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <QCoroTask>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace vesk::bench {

// The module's round trips differ by the link.
struct StreamLink {
    int64_t roundTripMs;
    int64_t jitterMs;
};
inline constexpr StreamLink usbLike{2, 0};
inline constexpr StreamLink bleLike{30, 15}; // seeded with linkSeed
inline constexpr uint32_t linkSeed = 2024;
// How far below 2^32 the module clock starts: it wraps during every run.
inline constexpr int64_t untilWrapUs = 10'000'000;

inline int64_t cpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_usec;
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// Internal clock at 300 BPM with clock ratio 8, set through the session.
inline QCoro::Task<void> setFastestTempo(std::shared_ptr<DeviceSession> session)
{
    ConfigSnapshot config = co_await session->readConfig();
    config = co_await session->writeMidiRouting(config.midiInputs, 5, config.outputs,
                                                config.midiClockOut, config.revision);
    config = co_await session->writeInternalBpm(300, config.revision);
    config = co_await session->writeClockRatio(8, config.revision);
}

inline test::SimulatedCvSession simulatedSession(StreamLink link)
{
    return test::SimulatedCvSession(untilWrapUs, link.roundTripMs, link.jitterMs, linkSeed);
}

// The stream status a run starts from, after setting the fastest tempo when asked; none, said
// on a line of the report, when the module has no CV stream.
inline std::optional<CvStreamStatus> startingStatus(const char* name,
                                                    test::SimulatedCvSession& stack, bool fastest)
{
    if (fastest) {
        test::runTask(setFastestTempo(stack.session), stack.clock.get());
    }
    auto status = test::runTask(stack.session->readCvStreamStatus(), stack.clock.get());
    if (!status) {
        std::printf("%s: no CV stream\n", name);
    }
    return status;
}

inline int64_t refusals(const test::RecordingCvStreamSession& recorder, int code)
{
    const auto it = recorder.refusals().find(code);
    return it == recorder.refusals().end() ? int64_t(0) : it->second;
}

inline void printRefusals(const test::RecordingCvStreamSession& recorder)
{
    std::printf("  refusals: code 1 (late) %lld, code 3 %lld, code 4 %lld; other failures %lld\n",
                static_cast<long long>(refusals(recorder, 1)),
                static_cast<long long>(refusals(recorder, 3)),
                static_cast<long long>(refusals(recorder, 4)),
                static_cast<long long>(recorder.failures()));
}

inline void printCpu(int64_t cpuUs, int64_t frames)
{
    std::printf("  CPU %.1f ms, %.2f us per scheduled frame\n", static_cast<double>(cpuUs) / 1000.0,
                frames > 0 ? static_cast<double>(cpuUs) / static_cast<double>(frames) : 0.0);
}

// Runs every plan; exits 0 when each run kept playing. `run(plan, seconds)` says whether it did.
template <typename Plan, size_t N, typename Run>
int runStreamPlans(int argc, char** argv, const Plan (&plans)[N], Run run)
{
    QCoreApplication app(argc, argv);
    const int64_t seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    bool allPlayed = true;
    for (const Plan& plan : plans) {
        allPlayed = run(plan, seconds) && allPlayed;
    }
    return allPlayed ? 0 : 1;
}

} // namespace vesk::bench
