// The Shaker at full strength streaming through the real device session to the simulated
// module, in virtual time: 60 s over a USB-like link (2 ms round trip) and a BLE-like one
// (30 ms ± 15 ms, seeded). Prints per run the batches sent and refused by code, the gate
// notices, whether the player stopped, and the process CPU time per scheduled frame.
//
//   shaker_stream_bench [virtual seconds]   (default 60)

#include "apps/shaker/shaker_player.h"
#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "support/delayed_transport.h"
#include "support/recording_cv_stream_session.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <cstdio>

namespace {

using namespace vesk;

constexpr int64_t twoTo32 = int64_t(1) << 32;

struct RunPlan {
    const char* name;
    int64_t roundTripMs;
    int64_t jitterMs;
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

QCoro::Task<void> waitFor(SharedCompletion<void> c)
{
    co_await c;
}

bool run(const RunPlan& plan, int64_t seconds)
{
    auto clock = std::make_shared<test::ManualClock>();
    auto device = std::make_shared<MockDevice>(clock);
    const int64_t moduleStart = twoTo32 - 10'000'000; // wraps during the run
    auto mock = std::make_shared<MockTransport>(device, clock, moduleStart);
    auto link = std::make_shared<test::DelayedTransport>(mock, clock, plan.roundTripMs,
                                                         plan.jitterMs, 2024);
    auto session = DeviceSession::create(link, clock);
    test::runTask(session->confirmDeviceSession(), clock.get());
    auto recorder = std::make_shared<test::RecordingCvStreamSession>(session, moduleStart);
    int64_t notices = 0;
    auto player = ShakerPlayer::create(
        recorder, [&notices](int mask) { notices += mask != 0 ? 1 : 0; },
        std::make_shared<ShakerWeights>(), clock);
    const int64_t cpuBefore = cpuMicros();
    player->start();
    clock->advance(100);
    player->setStrength(1.0);
    clock->advance(seconds * 1000);
    const int64_t cpu = cpuMicros() - cpuBefore;
    const bool stopped = !player->isActive();
    test::runTask(waitFor(player->stop()), clock.get());
    player->dispose();
    clock->advance(200);

    int64_t batches = 0;
    int64_t frames = 0;
    int64_t refused = 0;
    for (const test::RecordedWrite& w : recorder->writes()) {
        if (w.intervalUs == 0) {
            continue; // zero frames applied at once
        }
        ++batches;
        if (w.refusedWith != 0) {
            ++refused;
            continue;
        }
        frames += static_cast<int64_t>(w.frames.size());
    }
    const auto refusals = [&](int code) {
        const auto it = recorder->refusals().find(code);
        return it == recorder->refusals().end() ? int64_t(0) : it->second;
    };
    std::printf("%s: %lld s virtual, full strength\n", plan.name, static_cast<long long>(seconds));
    std::printf("  batches %lld (refused %lld), frames scheduled %lld, gate notices %lld, "
                "status reads %lld, leases %lld\n",
                static_cast<long long>(batches), static_cast<long long>(refused),
                static_cast<long long>(frames), static_cast<long long>(notices),
                static_cast<long long>(recorder->statusReads()),
                static_cast<long long>(recorder->leases()));
    std::printf("  refusals: code 1 (late) %lld, code 3 %lld, code 4 %lld; other failures %lld\n",
                static_cast<long long>(refusals(1)), static_cast<long long>(refusals(3)),
                static_cast<long long>(refusals(4)), static_cast<long long>(recorder->failures()));
    std::printf("  player stopped: %s\n", stopped ? "yes" : "no");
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
        {"USB-like", 2, 0},
        {"BLE-like", 30, 15},
    };
    bool allPlayed = true;
    for (const RunPlan& plan : plans) {
        allPlayed = run(plan, seconds) && allPlayed;
    }
    return allPlayed ? 0 : 1;
}
