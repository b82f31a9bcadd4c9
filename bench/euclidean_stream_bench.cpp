// The Euclidean player streaming through the real device session to the simulated module, in
// virtual time: the module set through the session to its fastest tempo (Internal clock,
// 300 BPM, clock ratio 8), the default pattern, 60 s over a USB-like link (2 ms round trip) and
// a BLE-like one (30 ms ± 15 ms, seeded), and a 120 BPM MIDI-clock run for reference. Prints
// per run what was scheduled, refused and skipped, and the process CPU time per scheduled
// frame.
//
//   euclidean_stream_bench [virtual seconds]   (default 60)

#include "apps/euclidean/euclidean_player.h"
#include "stream_bench_harness.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace vesk;

struct RunPlan {
    const char* name;
    bench::StreamLink link;
    bool fastest; // Internal clock at 300 BPM, ratio 8; else the module's 120 BPM MIDI clock
};

bool run(const RunPlan& plan, int64_t seconds)
{
    test::SimulatedCvSession stack = bench::simulatedSession(plan.link);
    const auto status = bench::startingStatus(plan.name, stack, plan.fastest);
    if (!status) {
        return false;
    }
    const auto& clock = stack.clock;
    const double stepUs =
        static_cast<double>(status->periodUs) * euclideanTicksPerStep(status->source);

    const auto& recorder = stack.recorder;
    auto pattern = std::make_shared<EuclideanPattern>();
    auto player = EuclideanPlayer::create(recorder, pattern, clock);
    const int64_t cpuBefore = bench::cpuMicros();
    player->start();
    clock->advance(seconds * 1000);
    const int64_t cpu = bench::cpuMicros() - cpuBefore;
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
    std::printf("%s: period %lld us, step %.0f us, gate %lld us, %lld s virtual\n", plan.name,
                static_cast<long long>(status->periodUs), stepUs,
                static_cast<long long>(euclidean::gateUs(stepUs)), static_cast<long long>(seconds));
    std::printf("  frames scheduled %lld, uploads %lld (at most %lld frames each), status reads "
                "%lld, leases %lld\n",
                static_cast<long long>(frames), static_cast<long long>(uploads),
                static_cast<long long>(framesPerWriteMax),
                static_cast<long long>(recorder->statusReads()),
                static_cast<long long>(recorder->leases()));
    bench::printRefusals(*recorder);
    std::printf("  late retries %lld, steps skipped %lld, loop stopped: %s%s%s\n",
                static_cast<long long>(bench::refusals(*recorder, 1)),
                static_cast<long long>(skipped), stopped ? "yes" : "no", stopped ? " — " : "",
                stopped ? qPrintable(message) : "");
    bench::printCpu(cpu, frames);
    return !stopped;
}

} // namespace

int main(int argc, char** argv)
{
    const RunPlan plans[] = {
        {"USB-like, Internal 300 BPM ratio 8", bench::usbLike, true},
        {"BLE-like, Internal 300 BPM ratio 8", bench::bleLike, true},
        {"USB-like, MIDI clock 120 BPM", bench::usbLike, false},
        {"BLE-like, MIDI clock 120 BPM", bench::bleLike, false},
    };
    return bench::runStreamPlans(argc, argv, plans, run);
}
