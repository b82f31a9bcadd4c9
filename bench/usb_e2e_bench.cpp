// Wall-clock round trip of one control request over the whole USB path: the application's
// transport, the channel, the program's plug-in on its worker thread, the MIDI control link, the
// fake MIDI system's delivery thread and the simulated module on the main thread, and back.
// The main thread sleeps in the event loop until the next event, so every thread hop counts.
//
// A round trip wakes a sleeping thread five times. Where the threads land on different cores,
// each wake-up of an idle core costs what the machine charges for it: on a virtual machine whose
// idle cores halt, that is 15-20 us a wake-up, most of the wall time. The "one_core" runs keep
// every thread of the path on the main thread's core, so they show the path's own cost.
#include "bench_support.h"
#include "core/protocol/control_frame.h"
#include "integration/usb/usb_path.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <exception>

using namespace vesk;
using namespace vesk::test;

namespace {

// The yardstick: the 7 ms a largest (276-byte) control frame spends on the module's link.
constexpr double largestFrameWireSeconds = 0.007;

// What every thread of the process has used so far: CPU time and the times a thread went to
// sleep waiting for another (each a wake-up on the way back). Both hold up on a loaded machine,
// where the wall time mostly shows how soon the scheduler runs a woken thread.
struct ProcessUse {
    double cpuSeconds = 0;
    long sleeps = 0;

    static ProcessUse now()
    {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9, usage.ru_nvcsw};
    }
};

struct Outcome {
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<void> capture(QCoro::Task<QByteArray> task, std::shared_ptr<Outcome> out)
{
    try {
        benchmark::DoNotOptimize(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Waits for the reply without the test runner's idle polling, so no sleep adds to the time.
void roundTrip(const std::shared_ptr<UsbMidiControlTransport>& transport, const QByteArray& frame)
{
    auto out = std::make_shared<Outcome>();
    capture(transport->request(frame), out);
    while (!out->done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (out->error) {
        std::rethrow_exception(out->error);
    }
}

// Keeps the calling thread, and every thread it starts meanwhile, on the core it runs on.
class OnOneCore {
public:
    explicit OnOneCore(bool active)
    {
        _active = active && sched_getaffinity(0, sizeof(_before), &_before) == 0;
        if (_active) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            _active = sched_setaffinity(0, sizeof(one), &one) == 0;
        }
    }
    ~OnOneCore()
    {
        if (_active) {
            sched_setaffinity(0, sizeof(_before), &_before);
        }
    }
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;

private:
    cpu_set_t _before{};
    bool _active = false;
};

void usbExchangeRoundTrip(benchmark::State& state)
{
    // Before the path starts its threads, which take the mask from this one.
    const OnOneCore oneCore(state.range(1) != 0);
    UsbPath path;
    // The path's own cost, not the simulated module's thinking time.
    path.fake->setReplyDelay(0);
    auto transport = path.transport(path.attach());
    runTask(transport->open(), *path.clock);
    const int64_t command = state.range(0);
    uint32_t sequence = 0;
    const ProcessUse before = ProcessUse::now();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sequence = nextSequenceNumber(sequence);
        const QByteArray frame = encodeControlFrame(
            ControlFrame{frameKindRequest, command, 0, int64_t(sequence), encodePayloadMap({})});
        try {
            roundTrip(transport, frame);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const ProcessUse after = ProcessUse::now();
    state.SetItemsProcessed(state.iterations());
    // What the path adds, as a share of that wire time; 1 % or less is the goal.
    if (state.iterations() > 0) {
        const double n = double(state.iterations());
        state.counters["wire_pct"] = 100.0 * elapsed.count() / n / largestFrameWireSeconds;
        state.counters["cpu_us"] = 1e6 * (after.cpuSeconds - before.cpuSeconds) / n;
        state.counters["sleeps"] = double(after.sleeps - before.sleeps) / n;
    }
    runTask(transport->close(), *path.clock);
}

} // namespace

// Command 1 (device information, the one the link may send twice) and 3 (configuration), with
// the threads where the scheduler puts them and on one core.
BENCHMARK(usbExchangeRoundTrip)
    ->ArgNames({"command", "one_core"})
    ->ArgsProduct({{1, 3}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return vesk::bench::runBenchmarksInQtApp(argc, argv);
}
