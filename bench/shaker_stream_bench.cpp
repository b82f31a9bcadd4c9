// The Shaker at full strength streaming through the real device session to the simulated
// module, in virtual time: 60 s over a USB-like link (2 ms round trip) and a BLE-like one
// (30 ms ± 15 ms, seeded). Prints per run the batches sent and refused by code, the gate
// notices, whether the player stopped, and the process CPU time per scheduled frame.
//
//   shaker_stream_bench [virtual seconds]   (default 60)

#include "apps/shaker/shaker_player.h"
#include "stream_bench_harness.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"
#include "support/wait_for.h"

#include <cstdio>

namespace {

using namespace vesk;

struct RunPlan {
    const char* name;
    bench::StreamLink link;
};

bool run(const RunPlan& plan, int64_t seconds)
{
    test::SimulatedCvSession stack = bench::simulatedSession(plan.link);
    const auto& clock = stack.clock;
    const auto& recorder = stack.recorder;
    int64_t notices = 0;
    auto player = ShakerPlayer::create(
        recorder, [&notices](int mask) { notices += mask != 0 ? 1 : 0; },
        std::make_shared<ShakerWeights>(), clock);
    const int64_t cpuBefore = bench::cpuMicros();
    player->start();
    clock->advance(100);
    player->setStrength(1.0);
    clock->advance(seconds * 1000);
    const int64_t cpu = bench::cpuMicros() - cpuBefore;
    const bool stopped = !player->isActive();
    test::runTask(test::waitFor(player->stop()), clock.get());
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
    std::printf("%s: %lld s virtual, full strength\n", plan.name, static_cast<long long>(seconds));
    std::printf("  batches %lld (refused %lld), frames scheduled %lld, gate notices %lld, "
                "status reads %lld, leases %lld\n",
                static_cast<long long>(batches), static_cast<long long>(refused),
                static_cast<long long>(frames), static_cast<long long>(notices),
                static_cast<long long>(recorder->statusReads()),
                static_cast<long long>(recorder->leases()));
    bench::printRefusals(*recorder);
    std::printf("  player stopped: %s\n", stopped ? "yes" : "no");
    bench::printCpu(cpu, frames);
    return !stopped;
}

} // namespace

int main(int argc, char** argv)
{
    const RunPlan plans[] = {
        {"USB-like", bench::usbLike},
        {"BLE-like", bench::bleLike},
    };
    return bench::runStreamPlans(argc, argv, plans, run);
}
