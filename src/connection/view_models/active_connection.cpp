/*
 * Assembles the parts of one connection and takes them apart again. create() makes the connection
 * first because the poller is constructed with it. After end() the snapshot is gone and the
 * snapshot setters do nothing, while the repository stays open for the caller.
 */
#include "connection/view_models/active_connection.h"

namespace vesk {

QString ConnectTarget::label() const
{
    switch (method) {
    case Method::bluetooth:
        return QStringLiteral("Bluetooth");
    case Method::usb:
        return QStringLiteral("USB");
    case Method::mock:
        break;
    }
    return QStringLiteral("Mock");
}

std::shared_ptr<ActiveConnection>
ActiveConnection::create(Parts parts, std::shared_ptr<Clock> clock, StatusPoller::Hooks hooks)
{
    auto connection = std::make_shared<ActiveConnection>(std::move(parts));
    connection->_poller =
        std::make_shared<StatusPoller>(connection, std::move(clock), std::move(hooks));
    return connection;
}

// The snapshot is moved out of `_parts`, so `_parts.snapshot` must not be read afterwards. This
// needs `_parts` to be declared before `_snapshot`.
ActiveConnection::ActiveConnection(Parts parts)
    : _parts(std::move(parts)), _snapshot(std::move(_parts.snapshot))
{}

std::shared_ptr<DeviceRepository> ActiveConnection::end()
{
    // Set first, so anything that runs during the calls below already sees current() as false.
    _ended = true;
    if (_poller) {
        _poller->stop();
    }
    if (_parts.wifiSetup) {
        _parts.wifiSetup->dispose();
    }
    if (_parts.midiMonitor) {
        _parts.midiMonitor->dispose();
    }
    if (_parts.bleMidiSetup) {
        _parts.bleMidiSetup->dispose();
    }
    _snapshot.reset();
    return _parts.repository;
}

void ActiveConnection::setSnapshot(DeviceSnapshot snapshot)
{
    if (!_ended) {
        _snapshot = std::move(snapshot);
    }
}

void ActiveConnection::storeConfig(const ConfigSnapshot& config)
{
    if (!_ended && _snapshot) {
        _snapshot = _snapshot->withConfig(config);
    }
}

void ActiveConnection::storeLinkStatus(const std::optional<LinkStatus>& link)
{
    if (!_ended && _snapshot) {
        // The existing USB status is passed back in, so only the link status changes.
        _snapshot = _snapshot->withStatus(_snapshot->usbStatus, link);
    }
}

} // namespace vesk
