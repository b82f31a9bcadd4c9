#include "connection/view_models/status_poller.h"

#include "connection/view_models/active_connection.h"
#include "connection/view_models/error_text.h"
#include "core/device_session/device_session.h"
#include "platform/async/detached.h"
#include "platform/vesk_error.h"

#include <QDebug>

namespace vesk {

namespace {

bool isTimeout(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Absent on both sides counts as equal; only what the screens show is compared.
bool linkDiffers(const std::optional<LinkStatus>& a, const std::optional<LinkStatus>& b)
{
    if (a.has_value() != b.has_value()) {
        return true;
    }
    if (!a) {
        return false;
    }
    return a->wifiOnline != b->wifiOnline || a->enabled != b->enabled || a->peers != b->peers ||
           a->tempoMillibpm != b->tempoMillibpm;
}

bool countersEqual(const std::optional<UsbStatus>& a, const std::optional<UsbStatus>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    return a->received == b->received && a->dropped == b->dropped && a->errors == b->errors;
}

bool otaFollowed(const std::optional<OtaStatus>& status)
{
    return status && (status->phase == OtaPhase::checking || status->phase == OtaPhase::writing ||
                      status->phase == OtaPhase::rebooting);
}

template <typename T> using PartRead = QCoro::Task<std::optional<T>> (DeviceSession::*)();

// One status part: the combined status's when the module sent one; else its own read, when
// it is wanted at all.
template <typename T>
QCoro::Task<std::optional<T>> statusPart(std::optional<T> combined,
                                         std::shared_ptr<DeviceSession> session, PartRead<T> read)
{
    if (combined || read == nullptr) {
        co_return combined;
    }
    std::optional<T> part = co_await ((*session).*read)();
    co_return part;
}

template <typename T>
std::optional<T> combinedPart(const std::optional<StatusSnapshot>& status, T StatusSnapshot::*part)
{
    return status ? std::optional<T>((*status).*part) : std::nullopt;
}

} // namespace

StatusPoller::StatusPoller(std::weak_ptr<ActiveConnection> connection, std::shared_ptr<Clock> clock,
                           Hooks hooks)
    : _connection(std::move(connection)), _clock(std::move(clock)), _hooks(std::move(hooks))
{}

StatusPoller::~StatusPoller()
{
    stop();
}

void StatusPoller::restart(bool run)
{
    if (_timer) {
        _clock->cancelTimer(*_timer);
        _timer.reset();
    }
    if (run) {
        _arm();
    }
}

void StatusPoller::_arm()
{
    std::weak_ptr<StatusPoller> weak = weak_from_this();
    _timer = _clock->startTimer(kStatusPollMs, [weak] {
        const std::shared_ptr<StatusPoller> self = weak.lock();
        if (!self) {
            return;
        }
        self->_timer.reset();
        self->_arm();
        runDetached(self->_poll(), QStringLiteral("Status poll"));
    });
}

bool StatusPoller::_interrupted(const ActiveConnection& connection) const
{
    return !connection.current() || !_hooks.allowed();
}

QCoro::Task<void> StatusPoller::_poll()
{
    const std::shared_ptr<ActiveConnection> connection = _connection.lock();
    if (_polling || !connection || _interrupted(*connection) ||
        connection->session()->pendingRequests() != 0) {
        co_return;
    }
    auto self = shared_from_this();
    _polling = true;
    std::exception_ptr failure;
    try {
        co_await _read(connection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isTimeout(failure) && !_interrupted(*connection)) {
        co_await _probe(connection);
    }
    _polling = false;
}

QCoro::Task<void> StatusPoller::_read(std::shared_ptr<ActiveConnection> connection)
{
    const std::shared_ptr<DeviceSession> session = connection->session();
    const std::optional<StatusSnapshot> status = co_await session->readStatus();
    if (_interrupted(*connection)) {
        co_return;
    }
    Reading reading;
    reading.usb = co_await statusPart(combinedPart(status, &StatusSnapshot::usb), session,
                                      &DeviceSession::readUsbStatus);
    if (_interrupted(*connection)) {
        co_return;
    }
    reading.ble = co_await statusPart(combinedPart(status, &StatusSnapshot::ble), session,
                                      &DeviceSession::readBleMidiStatus);
    if (_interrupted(*connection)) {
        co_return;
    }
    co_await _refreshBleMidi(connection, reading.ble != connection->bleMidiStatus());
    if (_interrupted(*connection)) {
        co_return;
    }
    // Without a combined status the Link is read only where it is shown or awaited.
    const bool linkWanted = connection->snapshot()->linkStatus || connection->wifiConnectPending();
    reading.link = co_await statusPart(combinedPart(status, &StatusSnapshot::link), session,
                                       linkWanted ? &DeviceSession::readLinkStatus : nullptr);
    if (_interrupted(*connection)) {
        co_return;
    }
    reading.ota = co_await _readOta(connection);
    if (_interrupted(*connection)) {
        co_return;
    }
    _store(*connection, reading);
}

QCoro::Task<void> StatusPoller::_refreshBleMidi(std::shared_ptr<ActiveConnection> connection,
                                                bool changed)
{
    const std::shared_ptr<BleMidiSetup> setup = connection->bleMidiSetup();
    if (!setup) {
        co_return;
    }
    try {
        co_await setup->refresh(changed);
    } catch (...) {
        qWarning("BLE MIDI state read failed: %s",
                 qPrintable(userErrorText(std::current_exception())));
    }
}

QCoro::Task<std::optional<OtaStatus>>
StatusPoller::_readOta(std::shared_ptr<ActiveConnection> connection)
{
    // Over BLE an idle update status is not polled.
    const std::optional<OtaStatus> last = connection->otaStatus();
    if (connection->target().method == ConnectTarget::Method::bluetooth && last &&
        !otaFollowed(last)) {
        co_return last;
    }
    std::optional<OtaStatus> read = co_await connection->session()->readOtaStatus();
    co_return read;
}

void StatusPoller::_store(ActiveConnection& connection, const Reading& reading)
{
    const bool otaChanged = reading.ota != connection.otaStatus();
    connection.setOtaStatus(reading.ota);
    const bool pendingBefore = connection.wifiConnectPending();
    if (connection.wifiSetup()) {
        connection.wifiSetup()->onLinkStatus(reading.link);
    }
    const DeviceSnapshot& snapshot = *connection.snapshot();
    const bool linkChanged = linkDiffers(snapshot.linkStatus, reading.link);
    const bool bleChanged = reading.ble != connection.bleMidiStatus();
    connection.setBleMidiStatus(reading.ble);
    const bool usbSame = snapshot.usbStatus == reading.usb;
    if (linkChanged || !usbSame || !countersEqual(snapshot.usbStatus, reading.usb)) {
        // Traffic counters alone replace the snapshot without a rebuild.
        connection.setSnapshot(snapshot.withStatus(reading.usb, reading.link));
    }
    if (!usbSame || bleChanged || otaChanged || linkChanged ||
        pendingBefore != connection.wifiConnectPending()) {
        _hooks.changed();
    }
}

QCoro::Task<void> StatusPoller::_probe(std::shared_ptr<ActiveConnection> connection)
{
    // A reply that did not come may be a lost module: ask once more before giving up.
    const std::shared_ptr<DeviceSession> session = connection->session();
    bool probeFailed = false;
    try {
        co_await session->readInfo();
    } catch (...) {
        probeFailed = true;
    }
    if (!probeFailed || _interrupted(*connection)) {
        co_return;
    }
    try {
        co_await session->close();
    } catch (...) {
        // Closing is the last step either way.
    }
    // The transport's own event usually ends the connection; one that stays silent on its own
    // close must not leave a dead connection on the screen.
    _hooks.lost();
}

} // namespace vesk
