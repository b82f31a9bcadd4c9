// The Sketch and Life players streaming through the real device session to the simulated
// module, in virtual time, wired as the Euclidean stream benchmark is: the module set through
// the session to its fastest tempo (Internal clock, 300 BPM, clock ratio 8), 60 s over a
// USB-like link (2 ms round trip) and a BLE-like one (30 ms ± 15 ms, seeded), and 120 BPM
// MIDI-clock rows for reference. Prints per run what was scheduled and refused, and the
// process CPU time per scheduled frame.
//
//   sketch_life_stream_bench [virtual seconds]   (default 60)

#include "apps/life/life_player.h"
#include "apps/sketch/sketch_player.h"
#include "stream_bench_harness.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace vesk;

enum class Engine { sketchPlay, sketchFollowSync, life };

struct RunPlan {
    const char* name;
    Engine engine;
    bench::StreamLink link;
    bool fastest; // Internal clock at 300 BPM, ratio 8; else the module's 120 BPM MIDI clock
};

// A drawing on every lane, so that every frame carries eight changing values.
std::shared_ptr<SketchPattern> busyPattern()
{
    auto pattern = std::make_shared<SketchPattern>();
    for (int64_t t = 0; t < 8; ++t) {
        pattern->fillTrackSegment(t, 0, -4000 + 500 * t, 128, 4000 - 300 * t);
        pattern->fillTrackSegment(t, 128, 4000 - 300 * t, 256, -4000 + 500 * t);
    }
    return pattern;
}

bool run(const RunPlan& plan, int64_t seconds)
{
    test::SimulatedCvSession stack = bench::simulatedSession(plan.link);
    const auto status = bench::startingStatus(plan.name, stack, plan.fastest);
    if (!status) {
        return false;
    }
    const auto& clock = stack.clock;
    const auto& recorder = stack.recorder;

    std::shared_ptr<SketchPlayer> sketch;
    std::shared_ptr<LifePlayer> life;
    const int64_t cpuBefore = bench::cpuMicros();
    if (plan.engine == Engine::life) {
        life = LifePlayer::create(recorder, clock, std::make_shared<SeededUniformRandom>(3));
        SeededUniformRandom fill(5);
        life->load(randomBoard(fill));
        life->start();
    } else {
        sketch = SketchPlayer::create(recorder, busyPattern(), clock);
        if (plan.engine == Engine::sketchPlay) {
            sketch->play();
        } else {
            sketch->setFollowSync(true);
        }
    }
    clock->advance(seconds * 1000);
    const int64_t cpu = bench::cpuMicros() - cpuBefore;
    bool stopped = false;
    QString message;
    if (life) {
        stopped = life->playback() == LifePlayback::stopped;
        message = life->messageText();
        test::runTask(life->stop(), clock.get());
        life->dispose();
    } else {
        stopped = sketch->state() == SketchPlayback::stopped;
        message = sketch->errorText();
        test::runTask(sketch->stop(), clock.get());
        sketch->dispose();
    }

    int64_t frames = 0;
    int64_t uploads = 0;
    int64_t clears = 0;
    int64_t framesPerUploadMax = 0;
    for (const test::RecordedWrite& w : recorder->writes()) {
        if (w.startUs == 0 && w.intervalUs == 0) {
            ++clears; // a queue cleared at once
            continue;
        }
        ++uploads;
        if (w.refusedWith != 0) {
            continue;
        }
        frames += static_cast<int64_t>(w.frames.size());
        framesPerUploadMax = std::max<int64_t>(framesPerUploadMax, w.frames.size());
    }
    const int64_t o = life::ticksPerBeat(status->source);
    std::printf("%s: period %lld us, beat %lld us, %lld s virtual\n", plan.name,
                static_cast<long long>(status->periodUs),
                static_cast<long long>(o * status->periodUs), static_cast<long long>(seconds));
    std::printf("  frames scheduled %lld, uploads %lld (at most %lld frames each), queue clears "
                "%lld, status reads %lld, leases %lld\n",
                static_cast<long long>(frames), static_cast<long long>(uploads),
                static_cast<long long>(framesPerUploadMax), static_cast<long long>(clears),
                static_cast<long long>(recorder->statusReads()),
                static_cast<long long>(recorder->leases()));
    if (plan.engine == Engine::life) {
        const double h = life::columnUs(o, status->periodUs, 16);
        const int64_t m = life::columnsPerStep(h);
        const double due = static_cast<double>(seconds) * 1e6 / (h * static_cast<double>(m));
        std::printf("  steps scheduled %lld of about %.0f due (column %.0f us, %lld per step)\n",
                    static_cast<long long>(frames / 2), due, h, static_cast<long long>(m));
    }
    bench::printRefusals(*recorder);
    std::printf("  late retries %lld, loop stopped: %s%s%s\n",
                static_cast<long long>(bench::refusals(*recorder, 1)), stopped ? "yes" : "no",
                stopped ? " — " : "", stopped ? qPrintable(message) : "");
    bench::printCpu(cpu, frames);
    return !stopped;
}

} // namespace

int main(int argc, char** argv)
{
    const RunPlan plans[] = {
        {"Sketch Play, USB-like, Internal 300 BPM ratio 8", Engine::sketchPlay, bench::usbLike,
         true},
        {"Sketch Play, BLE-like, Internal 300 BPM ratio 8", Engine::sketchPlay, bench::bleLike,
         true},
        {"Sketch Follow Sync, USB-like, Internal 300 BPM ratio 8", Engine::sketchFollowSync, 2, 0,
         true},
        {"Sketch Follow Sync, BLE-like, Internal 300 BPM ratio 8", Engine::sketchFollowSync, 30, 15,
         true},
        {"Life, USB-like, Internal 300 BPM ratio 8", Engine::life, bench::usbLike, true},
        {"Life, BLE-like, Internal 300 BPM ratio 8", Engine::life, bench::bleLike, true},
        {"Sketch Play, BLE-like, MIDI clock 120 BPM", Engine::sketchPlay, bench::bleLike, false},
        {"Life, USB-like, MIDI clock 120 BPM", Engine::life, bench::usbLike, false},
        {"Life, BLE-like, MIDI clock 120 BPM", Engine::life, bench::bleLike, false},
    };
    return bench::runStreamPlans(argc, argv, plans, run);
}
