/*
 * Carries control frames to the host over a method channel and lets one transport at a time hold
 * the connection, through a static slot. open() claims the slot, waits for the host and starts a
 * chain of timers that ask whether the device is still there; request() works only once that chain
 * has started. A lost device, a failed exchange and a caller's close() all end in closeSequence(),
 * which frees the slot and emits events(). It also raises the generation, by which a coroutine
 * that resumes later sees that its connection is over.
 */
#include "core/usb/usb_midi_control_transport.h"

#include "platform/async/shared_call.h"
#include "platform/async/time_limit.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/vesk_error.h"

#include <QDebug>

namespace vesk {

namespace {

// A plain pointer that owns nothing. The destructor clears it if it still points at the dying
// transport, so it does not dangle.
UsbMidiControlTransport*& activeSlot()
{
    static UsbMidiControlTransport* active = nullptr;
    return active;
}

template <typename T> T orTypeError(Decoded<T> decoded)
{
    if (!decoded.ok()) {
        throw TypeError(decoded.problem());
    }
    return std::move(decoded).value();
}

// This and the next three coroutines take the channel by value: the copy lives in the coroutine
// frame, so a call can outlast the backend that started it.
QCoro::Task<std::vector<DiscoveredDevice>> listDevices(MethodChannel channel)
{
    // Named tasks: g++ 12 mishandles non-trivial temporaries inside a co_await operand.
    auto call = channel.invokeMethod(usb_control::Devices::method);
    const ChannelValue result = co_await std::move(call);
    std::vector<DiscoveredDevice> devices;
    for (usb_control::DeviceEntry& entry :
         orTypeError(usb_control::Devices::decodeResult(result))) {
        devices.push_back(DiscoveredDevice{std::move(entry.id)});
    }
    co_return devices;
}

QCoro::Task<void> callIgnoringResult(MethodChannel channel, QString method, ChannelValue argument)
{
    auto call = channel.invokeMethod(std::move(method), std::move(argument));
    co_await std::move(call);
}

QCoro::Task<QByteArray> exchangeFrame(MethodChannel channel, QByteArray frame)
{
    auto call = channel.invokeMethod(usb_control::Exchange::method,
                                     usb_control::Exchange::encodeArgument(std::move(frame)));
    const ChannelValue result = co_await std::move(call);
    // Two failures are kept apart: a result of the wrong type throws a TypeError inside
    // orTypeError(), an absent reply throws the StateError below.
    std::optional<QByteArray> reply = orTypeError(usb_control::Exchange::decodeResult(result));
    if (!reply) {
        throw StateError(QStringLiteral("Empty response from USB"));
    }
    co_return std::move(*reply);
}

QCoro::Task<bool> queryConnected(MethodChannel channel)
{
    auto call = channel.invokeMethod(usb_control::Connected::method);
    const ChannelValue result = co_await std::move(call);
    co_return orTypeError(usb_control::Connected::decodeResult(result));
}

} // namespace

// --- UsbMidiControlBackend ---

UsbMidiControlBackend::UsbMidiControlBackend(std::shared_ptr<ChannelMessenger> messenger)
    : _channel(usb_control::channelName, std::move(messenger))
{}

std::shared_ptr<const UsbMidiControlBackend> UsbMidiControlBackend::shared()
{
    // The pointer is never deleted, so the backend stays valid while other statics are destroyed
    // at exit.
    static const auto* instance = new std::shared_ptr<const UsbMidiControlBackend>(
        std::make_shared<const UsbMidiControlBackend>(
            InProcessMessenger::applicationSide(InProcessMessenger::shared())));
    return *instance;
}

QCoro::Task<std::vector<DiscoveredDevice>> UsbMidiControlBackend::devices() const
{
    return listDevices(_channel);
}

QCoro::Task<void> UsbMidiControlBackend::open(QString path) const
{
    return callIgnoringResult(_channel, usb_control::Open::method,
                              usb_control::Open::encodeArgument(path));
}

QCoro::Task<QByteArray> UsbMidiControlBackend::exchange(QByteArray frame) const
{
    return exchangeFrame(_channel, std::move(frame));
}

QCoro::Task<bool> UsbMidiControlBackend::connected() const
{
    return queryConnected(_channel);
}

QCoro::Task<void> UsbMidiControlBackend::close() const
{
    return callIgnoringResult(_channel, usb_control::Close::method, {});
}

// --- UsbMidiControlTransport ---

UsbMidiControlTransport::UsbMidiControlTransport(
    QString path, std::shared_ptr<Clock> clock, std::shared_ptr<VisibilitySource> visibility,
    std::shared_ptr<const UsbMidiControlBackend> backend)
    : _path(std::move(path)), _clock(std::move(clock)), _visibility(std::move(visibility)),
      _backend(std::move(backend))
{}

// Does not run while one of the member coroutines is suspended, since each holds a self reference.
// A pending poll timer holds only a weak one.
UsbMidiControlTransport::~UsbMidiControlTransport()
{
    cancelPoll();
    if (activeSlot() == this) {
        activeSlot() = nullptr;
    }
}

const UsbMidiControlTransport* UsbMidiControlTransport::activeUsbTransport()
{
    return activeSlot();
}

std::shared_ptr<UsbMidiControlTransport> UsbMidiControlTransport::self()
{
    return std::static_pointer_cast<UsbMidiControlTransport>(shared_from_this());
}

QCoro::Task<void> UsbMidiControlTransport::open()
{
    auto self = this->self();
    // Refuses a second open() of this same transport too. The slot is claimed before the first
    // suspension, so an open() that starts during the wait sees it taken.
    if (activeSlot() != nullptr) {
        throw StateError(QStringLiteral("A USB Control connection is already in use"));
    }
    activeSlot() = this;
    const uint64_t generation = ++_generation;
    SharedCompletion<void> opening;
    // Shared so that a closeSequence() starting during the wait can await the same outcome.
    _opening = opening;
    detail::forwardOutcome(_backend->open(_path), opening);
    std::exception_ptr failure;
    try {
        co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    _opening.reset();
    if (failure) {
        // If a close began meanwhile, the slot is left to closeSequence(), which still has to call
        // the host.
        if (_generation == generation && activeSlot() == this) {
            activeSlot() = nullptr;
        }
        std::rethrow_exception(failure);
    }
    // The host opened, but close() was called during the wait. No poll starts, and closeSequence()
    // closes the host side.
    if (_generation != generation) {
        throw StateError(QStringLiteral("Connection closed"));
    }
    pollConnected(generation);
}

// Arms one timer. The delay is chosen anew each time, so a change of visibility takes effect from
// the next poll on.
void UsbMidiControlTransport::pollConnected(uint64_t generation)
{
    const int64_t delay =
        _visibility && _visibility->isHidden() ? usbPollHiddenMs : usbPollVisibleMs;
    std::weak_ptr<UsbMidiControlTransport> weak = self();
    _pollTimer = _clock->startTimer(delay, [weak, generation] {
        if (auto transport = weak.lock()) {
            transport->checkConnected(generation);
        }
    });
}

QCoro::Task<void> UsbMidiControlTransport::checkConnected(uint64_t generation)
{
    auto self = this->self();
    bool connected = false;
    bool queryFailed = false;
    try {
        connected = co_await _backend->connected();
    } catch (...) {
        queryFailed = true;
    }
    // A close during the query makes its answer, or its failure, meaningless for this connection.
    if (_generation != generation) {
        co_return;
    }
    // The next timer is armed only after the answer, so two queries of one connection do not
    // overlap.
    if (connected && !queryFailed) {
        pollConnected(generation);
        co_return;
    }
    try {
        co_await close();
    } catch (const std::exception& e) {
        // Nobody awaits the poll: the lost connection was already reported by the close.
        if (!queryFailed) {
            qWarning().noquote() << "USB control close failed:" << errorText(e);
        }
    }
}

QCoro::Task<QByteArray> UsbMidiControlTransport::request(QByteArray frame)
{
    auto self = this->self();
    // The timer id doubles as the connected flag: it is set when open() succeeds, stays set after
    // the timer fires and is reset when a close begins.
    if (!_pollTimer) {
        throw StateError(QStringLiteral("USB not connected"));
    }
    const uint64_t generation = _generation;
    QByteArray reply;
    std::exception_ptr failure;
    try {
        reply = co_await _backend->exchange(std::move(frame));
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and close() has
        // to be awaited first.
        failure = std::current_exception();
    }
    if (failure) {
        // Any failed exchange, an empty reply included, ends the connection. With a changed
        // generation a close has already begun.
        if (_generation == generation) {
            try {
                co_await close();
            } catch (...) {
                // The exchange's own failure is what the caller needs.
            }
        }
        std::rethrow_exception(failure);
    }
    // A reply that arrives after a close began is dropped.
    if (_generation != generation) {
        throw StateError(QStringLiteral("Connection closed"));
    }
    co_return reply;
}

void UsbMidiControlTransport::cancelPoll()
{
    if (_pollTimer) {
        _clock->cancelTimer(*_pollTimer);
        _pollTimer.reset();
    }
}

QCoro::Task<void> UsbMidiControlTransport::close()
{
    auto self = this->self();
    // Covers a transport that was not opened, failed to open or is already closed: there is no
    // host call and no second events().
    if (activeSlot() != this) {
        co_return;
    }
    // Calls that overlap join the closing already under way and share its outcome.
    const SharedCompletion<void> closing =
        joinOrStart(_closing, [this] { return closeSequence(); });
    co_await closing;
}

QCoro::Task<void> UsbMidiControlTransport::closeSequence()
{
    auto self = this->self();
    // Raised before the first suspension, so open(), request() and checkConnected() find the
    // mismatch when they resume. The host's close is sent only once a pending open has settled, so
    // the two cannot overtake each other.
    ++_generation;
    cancelPoll();
    // The open reports its own failure.
    co_await settled(_opening);
    std::exception_ptr failure;
    try {
        co_await _backend->close();
    } catch (...) {
        failure = std::current_exception();
    }
    // Slot and closing state are cleared before the signal, so a subscriber can open a new
    // transport from its handler.
    if (activeSlot() == this) {
        activeSlot() = nullptr;
    }
    _closing.reset();
    emit events();
    // Thrown after the signal, so subscribers learn of the end even when the host's close fails.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vesk
