// Wall-clock round trip of one control request over the whole USB path: the application's
// transport, the channel, the program's plug-in on its worker thread, the MIDI control link, the
// fake MIDI system's delivery thread and the simulated module on the main thread, and back.
// The main thread sleeps in the event loop until the next event, so every thread hop counts.
#include "bench_support.h"
#include "core/protocol/control_frame.h"
#include "integration/usb/usb_path.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>

using namespace vesk;
using namespace vesk::test;

namespace {

// The yardstick: the 7 ms a largest (276-byte) control frame spends on the module's link.
constexpr double largestFrameWireSeconds = 0.007;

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

void usbExchangeRoundTrip(benchmark::State& state)
{
    UsbPath path;
    // The path's own cost, not the simulated module's thinking time.
    path.fake->setReplyDelay(0);
    auto transport = path.transport(path.attach());
    runTask(transport->open(), *path.clock);
    const int64_t command = state.range(0);
    uint32_t sequence = 0;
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
    state.SetItemsProcessed(state.iterations());
    // What the path adds, as a share of that wire time; 1 % or less is the goal.
    if (state.iterations() > 0) {
        state.counters["wire_pct"] =
            100.0 * elapsed.count() / double(state.iterations()) / largestFrameWireSeconds;
    }
    runTask(transport->close(), *path.clock);
}

} // namespace

// Command 1 (device information, the one the link may send twice) and 3 (configuration).
BENCHMARK(usbExchangeRoundTrip)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return vesk::bench::runBenchmarksInQtApp(argc, argv);
}
