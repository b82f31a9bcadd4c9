#pragma once
// The control transport of the simulated module: one per connection, carrying request frames
// to the shared MockDevice and delivering its replies and the connection's end through the
// event loop, the way the real transports do.

#include "connection/simulated_module/mock_device.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"

#include <memory>

namespace vesk {

class MockTransport final : public ControlTransport {
    Q_OBJECT
public:
    // Created closed; the module clock starts at `moduleStartMicros` (tests start it near 2^32).
    MockTransport(std::shared_ptr<MockDevice> device, std::shared_ptr<Clock> clock,
                  int64_t moduleStartMicros = 0);

    TransportKind kind() const override { return TransportKind::mock; }
    QCoro::Task<void> open() override;
    // Fails with the state error "Mock disconnected" when not open, and with the decoding
    // error of a malformed frame.
    QCoro::Task<QByteArray> request(QByteArray frame) override;
    QCoro::Task<void> close() override;

    bool isOpen() const { return _open; }

private:
    std::shared_ptr<MockDevice> _device;
    MockLink _link;
    bool _open = false;
};

} // namespace vesk
