// Request round trips through DeviceSession over a transport that answers at once, so the
// figures are the session's own cost per request: queue, framing, correlation and decoding.
#include "bench_support.h"
#include "core/device_session/device_session.h"
#include "core/protocol/control_frame.h"
#include "platform/async/clock.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace vesk;

namespace {

PayloadMap infoReply()
{
    return {{0, PayloadValue::text(QStringLiteral("QV Vesk"))},
            {1, PayloadValue::text(QStringLiteral("B2"))},
            {2, PayloadValue::text(QStringLiteral("1.0.9"))},
            {3, PayloadValue::integer(7)}};
}

// Serves as the answer to config reads and writes alike, since the transport returns it for every
// command other than 1.
PayloadMap configReply()
{
    PayloadMap map{{0, PayloadValue::integer(11)},    {1, PayloadValue::integer(5)},
                   {2, PayloadValue::boolean(false)}, {3, PayloadValue::boolean(true)},
                   {4, PayloadValue::boolean(true)},  {5, PayloadValue::integer(5)},
                   {6, PayloadValue::boolean(false)}, {7, PayloadValue::integer(4)},
                   {8, PayloadValue::integer(10)},    {9, PayloadValue::integer(2)},
                   {10, PayloadValue::integer(14)},   {11, PayloadValue::boolean(false)},
                   {12, PayloadValue::integer(2)},    {13, PayloadValue::integer(1)},
                   {14, PayloadValue::boolean(true)}, {15, PayloadValue::integer(120)}};
    return map;
}

// Answers every request at once with a prepared payload for its command.
class ImmediateTransport final : public ControlTransport {
public:
    TransportKind kind() const override { return TransportKind::mock; }
    QCoro::Task<void> open() override { co_return; }
    QCoro::Task<void> close() override { co_return; }
    // Never suspends, so the reply is ready when the call returns. Command and sequence are copied
    // from the request, which lets the reply be matched to it; only the payload is fixed.
    QCoro::Task<QByteArray> request(QByteArray frame) override
    {
        const ControlFrame request = decodeControlFrame(frame);
        ControlFrame reply{frameKindResponse, request.command, 0, request.sequence,
                           request.command == 1 ? _info : _config};
        co_return encodeControlFrame(reply);
    }

private:
    // Both payloads are encoded once per transport, which keeps building the maps out of the
    // measured laps. Decoding the request and encoding the reply frame still count.
    QByteArray _info = encodePayloadMap(infoReply());
    QByteArray _config = encodePayloadMap(configReply());
};

// Turns an exception from the task into a flag, so the caller can poll for completion without a
// throw. The flag must outlive the coroutine, which writes through the pointer.
QCoro::Task<void> note(QCoro::Task<void> task, bool* failed)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failed = true;
    }
}

// Drops the result so that a task of any type fits drive(), which takes only Task<void>.
// Exceptions still pass through to note().
template <typename T> QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Runs the task to its end, spinning the event loop while it waits; false when it failed.
bool drive(QCoro::Task<void> task)
{
    bool failed = false;
    auto watched = note(std::move(task), &failed);
    // A QCoro task starts running when it is called, so one that never suspends is already
    // finished here and the event loop is not entered. Otherwise this polls without sleeping, and
    // the local flag stays valid because the function returns only once the task is done.
    while (!watched.isReady()) {
        QCoreApplication::processEvents();
    }
    return !failed;
}

template <typename Read> void roundTrips(benchmark::State& state, Read read)
{
    auto clock = std::make_shared<RealClock>();
    auto session = DeviceSession::create(std::make_shared<ImmediateTransport>(), clock);
    // Confirming the session comes before the first lap, so its requests are not part of the
    // figures.
    if (!drive(discard(session->confirmDeviceSession()))) {
        state.SkipWithError("open failed");
        return;
    }
    bench::MedianLaps laps;
    for (auto _ : state) {
        laps.start();
        // A lap covers creating the task, the exchange and decoding the result. On failure the
        // function returns before stop() and report(), so no median is given for a broken run.
        if (!drive(discard(read(*session)))) {
            state.SkipWithError("request failed");
            return;
        }
        laps.stop();
    }
    laps.report(state);
}

void BM_SessionReadInfo(benchmark::State& state)
{
    roundTrips(state, [](DeviceSession& s) { return s.readInfo(); });
}
BENCHMARK(BM_SessionReadInfo);

void BM_SessionReadConfig(benchmark::State& state)
{
    roundTrips(state, [](DeviceSession& s) { return s.readConfig(); });
}
BENCHMARK(BM_SessionReadConfig);

void BM_SessionWriteConfig(benchmark::State& state)
{
    // The second argument is the config revision. It can stay 5 in every iteration because the
    // transport stores nothing and answers each write with the same map.
    roundTrips(state, [](DeviceSession& s) { return s.writeInternalBpm(120, 5); });
}
BENCHMARK(BM_SessionWriteConfig);

} // namespace

// The benchmarks need a Qt application around them, since drive() processes its events, so this
// stands in place of BENCHMARK_MAIN.
int main(int argc, char** argv)
{
    return vesk::bench::runBenchmarksInQtApp(argc, argv);
}
