#include "connection/simulated_module/mock_transport.h"

#include "platform/async/time_limit.h"
#include "platform/vesk_error.h"

#include <QMetaObject>

namespace vesk {

namespace {
QString disconnectedMessage()
{
    return QStringLiteral("Mock disconnected");
}
} // namespace

MockTransport::MockTransport(std::shared_ptr<MockDevice> device, std::shared_ptr<Clock> clock,
                             int64_t moduleStartMicros)
    : _device(std::move(device)), _link(std::move(clock), moduleStartMicros)
{}

QCoro::Task<void> MockTransport::open()
{
    _open = true;
    co_return;
}

QCoro::Task<QByteArray> MockTransport::request(QByteArray frame)
{
    auto self = shared_from_this();
    if (!_open) {
        throw StateError(disconnectedMessage());
    }
    // The module answers on a later turn of the event loop, never inside the caller's stack.
    co_await yieldToEventLoop();
    if (!_open) {
        throw StateError(disconnectedMessage());
    }
    co_return _device->answer(frame, _link);
}

QCoro::Task<void> MockTransport::close()
{
    if (_open) {
        _open = false;
        _link.reset();
        // Queued, so that subscribers hear of the end after the closer's own step.
        QMetaObject::invokeMethod(
            this, [this] { emit events(); }, Qt::QueuedConnection);
    }
    co_return;
}

} // namespace vesk
