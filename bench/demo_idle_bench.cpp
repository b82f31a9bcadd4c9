// Idle cost of a connected demo session: the connection view model on the simulated module with
// the real clock, its 1 s status poll and the 50 ms activity poll running, and nothing else.
// Prints the requests per second; run it under /usr/bin/time for the CPU time.
//
//   demo_idle_bench [seconds]   (default 60)

#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "connection/view_models/connection_view_model.h"
#include "core/protocol/control_frame.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

// Counts the requests that reach the simulated module, by command.
class CountingTransport final : public vesk::ControlTransport {
public:
    explicit CountingTransport(std::shared_ptr<vesk::ControlTransport> inner)
        : _inner(std::move(inner))
    {
        connect(_inner.get(), &ControlTransport::events, this, &ControlTransport::events);
    }
    vesk::TransportKind kind() const override { return _inner->kind(); }
    QCoro::Task<void> open() override { return _inner->open(); }
    QCoro::Task<QByteArray> request(QByteArray frame) override
    {
        ++byCommand[vesk::decodeControlFrame(frame).command];
        ++total;
        return _inner->request(std::move(frame));
    }
    QCoro::Task<void> close() override { return _inner->close(); }

    static inline std::map<int64_t, int64_t> byCommand;
    static inline int64_t total = 0;

private:
    std::shared_ptr<vesk::ControlTransport> _inner;
};

QCoro::Task<void> connectAndWatch(vesk::ConnectionViewModel* vm)
{
    co_await vm->connectMock();
    if (vm->midiMonitorModel()) {
        co_await vm->midiMonitorModel()->start();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    auto clock = std::make_shared<vesk::RealClock>();
    auto device = std::make_shared<vesk::MockDevice>(clock);
    vesk::ConnectionDependencies deps;
    deps.clock = clock;
    deps.mockTransportFactory = [device, clock] {
        return std::make_shared<CountingTransport>(
            std::make_shared<vesk::MockTransport>(device, clock));
    };
    vesk::ConnectionViewModel vm(std::move(deps));
    connectAndWatch(&vm);

    int64_t afterConnect = -1;
    QTimer::singleShot(1000, [&] { afterConnect = CountingTransport::total; });
    QTimer::singleShot(1000 + seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    const bool connected = vm.connected();
    const int64_t idle = CountingTransport::total - afterConnect;
    std::printf("connected: %s\n", connected ? "yes" : "no");
    std::printf("idle requests over %d s: %lld (%.1f per second)\n", seconds,
                static_cast<long long>(idle), double(idle) / seconds);
    for (const auto& [command, count] : CountingTransport::byCommand) {
        std::printf("  command %lld: %lld\n", static_cast<long long>(command),
                    static_cast<long long>(count));
    }
    vm.dispose();
    return connected ? 0 : 1;
}
