// The Euclidean player streaming through the real device session to the simulated module, in
// virtual time: the module set through the session to its fastest tempo (Internal clock,
// 300 BPM, clock ratio 8), the default pattern, 60 s over a USB-like link (2 ms round trip) and
// a BLE-like one (30 ms ± 15 ms, seeded), and a 120 BPM MIDI-clock run for reference. Prints
// per run what was scheduled, refused and skipped, and the process CPU time per scheduled
// frame.
//
//   euclidean_stream_bench [virtual seconds]   (default 60)

#include "apps/euclidean/euclidean_player.h"
#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "support/delayed_transport.h"
#include "support/recording_cv_stream_session.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace vesk;

constexpr int64_t twoTo32 = int64_t(1) << 32;

struct RunPlan {
    const char* name;
    int64_t roundTripMs;
    int64_t jitterMs;
    bool fastest; // Internal clock at 300 BPM, ratio 8; else the module's 120 BPM MIDI clock
};

int64_t cpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_usec;
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

QCoro::Task<void> setFastestTempo(std::shared_ptr<DeviceSession> session)
{
    ConfigSnapshot config = co_await session->readConfig();
    config = co_await session->writeMidiRouting(config.midiInputs, 5, config.outputs,
                                                config.midiClockOut, config.revision);
    config = co_await session->writeInternalBpm(300, config.revision);
    config = co_await session->writeClockRatio(8, config.revision);
}

bool run(const RunPlan& plan, int64_t seconds)
{
    auto clock = std::make_shared<test::ManualClock>();
    auto device = std::make_shared<MockDevice>(clock);
    // The module clock wraps during the run.
    const int64_t moduleStart = twoTo32 - 10'000'000;
    auto mock = std::make_shared<MockTransport>(device, clock, moduleStart);
    auto link = std::make_shared<test::DelayedTransport>(mock, clock, plan.roundTripMs,
                                                         plan.jitterMs, 2024);
    auto session = DeviceSession::create(link, clock);
    test::runTask(session->confirmDeviceSession(), clock.get());
    if (plan.fastest) {
        test::runTask(setFastestTempo(session), clock.get());
    }
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    if (!status) {
        std::printf("%s: no CV stream\n", plan.name);
        return false;
    }
    const double stepUs =
        static_cast<double>(status->periodUs) * euclideanTicksPerStep(status->source);

    auto recorder = std::make_shared<test::RecordingCvStreamSession>(session, moduleStart);
    auto pattern = std::make_shared<EuclideanPattern>();
    auto player = EuclideanPlayer::create(recorder, pattern, clock);
    const int64_t cpuBefore = cpuMicros();
    player->start();
    clock->advance(seconds * 1000);
    const int64_t cpu = cpuMicros() - cpuBefore;
    const bool stopped = player->state() == EuclideanPlayback::stopped;
    const QString message = player->messageText();
    test::runTask(player->stop(), clock.get());
    player->dispose();

    int64_t frames = 0;
    int64_t uploads = 0;
    int64_t skipped = 0;
    int64_t framesPerWriteMax = 0;
    std::optional<int64_t> lastGate;
    for (const test::RecordedWrite& w : recorder->writes()) {
        if (w.startUs == 0 && w.intervalUs == 0) {
            continue; // silence applied at once after a lease
        }
        ++uploads;
        if (w.refusedWith != 0) {
            continue;
        }
        frames += static_cast<int64_t>(w.frames.size());
        framesPerWriteMax = std::max<int64_t>(framesPerWriteMax, w.frames.size());
        for (size_t f = 0; f < w.frames.size(); f += 2) {
            const int64_t at = w.moduleUs + static_cast<int64_t>(f) * w.intervalUs;
            if (lastGate) {
                skipped += std::max<int64_t>(
                    std::llround(static_cast<double>(at - *lastGate) / stepUs) - 1, 0);
            }
            lastGate = at;
        }
    }
    const auto refusals = [&](int code) {
        const auto it = recorder->refusals().find(code);
        return it == recorder->refusals().end() ? int64_t(0) : it->second;
    };
    std::printf("%s: period %lld us, step %.0f us, gate %lld us, %lld s virtual\n", plan.name,
                static_cast<long long>(status->periodUs), stepUs,
                static_cast<long long>(euclidean::gateUs(stepUs)), static_cast<long long>(seconds));
    std::printf("  frames scheduled %lld, uploads %lld (at most %lld frames each), status reads "
                "%lld, leases %lld\n",
                static_cast<long long>(frames), static_cast<long long>(uploads),
                static_cast<long long>(framesPerWriteMax),
                static_cast<long long>(recorder->statusReads()),
                static_cast<long long>(recorder->leases()));
    std::printf("  refusals: code 1 (late) %lld, code 3 %lld, code 4 %lld; other failures %lld\n",
                static_cast<long long>(refusals(1)), static_cast<long long>(refusals(3)),
                static_cast<long long>(refusals(4)), static_cast<long long>(recorder->failures()));
    std::printf("  late retries %lld, steps skipped %lld, loop stopped: %s%s%s\n",
                static_cast<long long>(refusals(1)), static_cast<long long>(skipped),
                stopped ? "yes" : "no", stopped ? " — " : "", stopped ? qPrintable(message) : "");
    std::printf("  CPU %.1f ms, %.2f us per scheduled frame\n", static_cast<double>(cpu) / 1000.0,
                frames > 0 ? static_cast<double>(cpu) / static_cast<double>(frames) : 0.0);
    return !stopped;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int64_t seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const RunPlan plans[] = {
        {"USB-like, Internal 300 BPM ratio 8", 2, 0, true},
        {"BLE-like, Internal 300 BPM ratio 8", 30, 15, true},
        {"USB-like, MIDI clock 120 BPM", 2, 0, false},
        {"BLE-like, MIDI clock 120 BPM", 30, 15, false},
    };
    bool allPlayed = true;
    for (const RunPlan& plan : plans) {
        allPlayed = run(plan, seconds) && allPlayed;
    }
    return allPlayed ? 0 : 1;
}
