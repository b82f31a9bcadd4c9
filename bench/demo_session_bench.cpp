// A full demo session set-up against the simulated module with the real clock: a new
// connection (transport and session) opened and confirmed, then the reads the application
// makes at connect time: device information, capabilities, configuration and CV assignments.
// The module itself lives for the whole run, as it does in the application.
#include "bench_support.h"
#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "core/models/cv_assignment.h"
#include "platform/async/clock.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vesk;

namespace {

std::vector<CvAssignment> decodeGamepadForm(const PayloadMap& map)
{
    return CvAssignment::decode(map, true);
}

// The configuration and the assignments in one queued operation, as the connect-time read does.
QCoro::Task<bool> configAndAssignments(std::shared_ptr<DeviceSession> session)
{
    const ConfigSnapshot config = co_await session->_readConfig();
    const std::optional<std::vector<CvAssignment>> assignments =
        co_await session->tryCommand<std::vector<CvAssignment>>(
            commandNumber(Command::readCvGamepad), &decodeGamepadForm);
    co_return config.schemaVersion == newestConfigSchema&& assignments &&
        assignments->size() == size_t(cvOutputCount);
}

QCoro::Task<bool> setUp(std::shared_ptr<MockDevice> device, std::shared_ptr<Clock> clock)
{
    auto transport = std::make_shared<MockTransport>(device, clock);
    auto session = DeviceSession::create(transport, clock);
    bool ok = false;
    try {
        const DeviceInfo info = co_await session->confirmDeviceSession();
        const DeviceCapabilities capabilities = co_await session->readCapabilities();
        DeviceSession::Operation<bool> read = [session] { return configAndAssignments(session); };
        const bool readOk = co_await session->runSerialized<bool>(std::move(read));
        ok = readOk && info.sessionId > 0 && capabilities.maxPayloadBytes == 256;
    } catch (...) {
        ok = false;
    }
    co_await session->close();
    co_return ok;
}

QCoro::Task<void> keepResult(QCoro::Task<bool> task, std::optional<bool>* out)
{
    *out = co_await std::move(task);
}

// Spins the event loop until the task ends; false when the set-up failed.
bool drive(QCoro::Task<bool> task)
{
    std::optional<bool> result;
    auto watched = keepResult(std::move(task), &result);
    while (!result) {
        QCoreApplication::processEvents();
    }
    return *result;
}

void BM_DemoSessionSetUp(benchmark::State& state)
{
    auto clock = std::make_shared<RealClock>();
    auto device = std::make_shared<MockDevice>(clock);
    bench::MedianLaps laps;
    for (auto _ : state) {
        laps.start();
        if (!drive(setUp(device, clock))) {
            state.SkipWithError("the demo session set-up failed");
            return;
        }
        laps.stop();
    }
    laps.report(state);
}
BENCHMARK(BM_DemoSessionSetUp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return vesk::bench::runBenchmarksInQtApp(argc, argv);
}
