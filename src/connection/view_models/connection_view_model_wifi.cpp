// The module's Ableton Link status and its Wi-Fi: the status read, the join, the leave and the
// network scan.

#include "connection/view_models/connection_view_model.h"

#include "core/protocol/protocol_exception.h"

namespace vesk {

// Must run inside an operation of the runner. _disconnectWifiBody calls this body directly, since
// refreshLinkStatus would find the runner busy and do nothing.
QCoro::Task<void> ConnectionViewModel::_readLinkStatus()
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    const std::optional<LinkStatus> link = co_await connection->session()->readLinkStatus();
    if (!connection->current()) {
        co_return;
    }
    // The Wi-Fi setup sees each status before it is stored on the connection, including an empty
    // one.
    connection->wifiSetup()->onLinkStatus(link);
    connection->storeLinkStatus(link);
}

QCoro::Task<void> ConnectionViewModel::refreshLinkStatus()
{
    GuardedOperation operation = [this] { return _readLinkStatus(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_disconnectWifiBody()
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    bool unknownToFirmware = false;
    try {
        co_await connection->session()->disconnectWifi();
    } catch (const CommandException& refused) {
        // These two replies are taken as firmware that cannot leave a network and become a
        // message. Any other refusal goes to the runner, which may end the connection.
        if (!refused.is(ReplyStatus::notAccepted) && !refused.is(ReplyStatus::unknownCommand)) {
            throw;
        }
        unknownToFirmware = true;
    }
    if (!connection->current()) {
        co_return;
    }
    if (unknownToFirmware) {
        _message = QStringLiteral("Update the module firmware to disconnect Wi-Fi.");
        co_return;
    }
    co_await _readLinkStatus();
}

// Throws when no module is there, whereas the runner alone would return silently and look like
// success.
QCoro::Task<void> ConnectionViewModel::disconnectWifi()
{
    if (!repository()) {
        throw _connectionLostError();
    }
    GuardedOperation operation = [this] { return _disconnectWifiBody(); };
    co_await runGuarded(std::move(operation));
}

QCoro::Task<void> ConnectionViewModel::_connectWifiBody(QString ssid, QString password,
                                                        std::shared_ptr<bool> completed)
{
    const std::shared_ptr<WifiSetup> wifi = _requireConnection()->wifiSetup();
    co_await wifi->connect(std::move(ssid), std::move(password));
    *completed = true;
}

// True only if the join ended without an exception. A runner that did not start the operation, and
// a failure it turned into a message, both give false.
QCoro::Task<bool> ConnectionViewModel::connectWifi(QString ssid, QString password)
{
    auto completed = std::make_shared<bool>(false);
    GuardedOperation operation = [this, ssid, password, completed] {
        return _connectWifiBody(ssid, password, completed);
    };
    co_await runGuarded(std::move(operation));
    co_return bool(*completed);
}

// Scans outside the runner, so it does not mark the view model busy, and its errors reach the
// caller directly.
QCoro::Task<std::vector<WifiNetwork>> ConnectionViewModel::scanWifi()
{
    const std::shared_ptr<WifiSetup> wifi = wifiSetup();
    if (!wifi) {
        throw StateError(QStringLiteral("Connection lost. Please reconnect"));
    }
    // The local pointer keeps the setup alive during the scan, even if the connection is dropped
    // meanwhile.
    std::vector<WifiNetwork> networks = co_await wifi->scan();
    co_return std::vector<WifiNetwork>(std::move(networks));
}

void ConnectionViewModel::cancelWifiScan()
{
    if (const std::shared_ptr<WifiSetup> wifi = wifiSetup()) {
        wifi->cancelScan();
    }
}

} // namespace vesk
