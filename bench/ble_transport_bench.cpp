// Wall-clock cost of one control request through the BLE transport, the fake central and a
// module stand-in, at the smallest and the largest usual MTU. Virtual time does not count: the
// manual clock only moves when nothing else is left to run.
#include "bench_support.h"
#include "core/ble/ble_control_transport.h"
#include "core/ble/module_responder.h"
#include "support/fake_ble_central.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

using namespace vesk;
using namespace vesk::test;

namespace {

void requestRoundTrip(benchmark::State& state)
{
    auto clock = std::make_shared<ManualClock>();
    auto central = std::make_shared<FakeBleCentral>(clock, std::make_shared<ModuleResponder>());
    central->mtu = state.range(0);
    auto transport = std::make_shared<BleControlTransport>(QStringLiteral("bench"), central, clock);
    runTask(transport->open(), *clock);
    const QByteArray frame = requestFrame(4, QByteArray(static_cast<int>(state.range(1)), 'x'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(runTask(transport->request(frame), *clock));
        central->writes.clear();
    }
    runTask(transport->close(), *clock);
}

} // namespace

// {MTU, payload bytes}: a short status request and the largest frame.
BENCHMARK(requestRoundTrip)->Args({23, 8})->Args({23, 256})->Args({247, 8})->Args({247, 256});

int main(int argc, char** argv)
{
    return vesk::bench::runBenchmarksInQtApp(argc, argv);
}
