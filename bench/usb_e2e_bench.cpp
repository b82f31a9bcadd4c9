// Wall-clock round trip of one control request over the whole USB path: the application's
// transport, the channel, the program's plug-in on its worker thread, the MIDI control link, the
// fake MIDI system's delivery thread and the simulated module on the main thread, and back.
// The main thread sleeps in the event loop until the next event, so every thread hop counts.
#include "bench_support.h"
#include "core/protocol/control_codec.h"
#include "e2e_usb/usb_path.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <exception>

using namespace vesk;
using namespace vesk::test;

namespace {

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
    state.SetItemsProcessed(state.iterations());
    runTask(transport->close(), *path.clock);
}

} // namespace

// Command 1 (device information, the one the link may send twice) and 3 (configuration).
BENCHMARK(usbExchangeRoundTrip)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return vesk::bench::runBenchmarksInQtApp(argc, argv);
}
