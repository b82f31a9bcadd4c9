#pragma once
// The module's Wi-Fi join for the Wi-Fi setup dialog: scans (only the latest one may deliver),
// sends the join request, then waits up to 20 s for the module to report itself online.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "core/models/wifi_scan.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

inline constexpr int64_t kWifiOnlineWaitMs = 20'000;

// What Wi-Fi setup asks of the connection's device session.
class WifiOperations {
public:
    virtual ~WifiOperations() = default;
    // A Wi-Fi scan that gives up between its steps once `isStale` says so.
    virtual QCoro::Task<std::vector<WifiNetwork>> scanWifi(std::function<bool()> isStale) = 0;
    // The join request (command 12). The password goes to the module and nowhere else.
    virtual QCoro::Task<void> setWifiCredentials(QString ssid, QString password) = 0;
};

class DeviceSession;

// The operations as the device session runs them.
class SessionWifiOperations final : public WifiOperations {
public:
    explicit SessionWifiOperations(std::shared_ptr<DeviceSession> session);
    QCoro::Task<std::vector<WifiNetwork>> scanWifi(std::function<bool()> isStale) override;
    QCoro::Task<void> setWifiCredentials(QString ssid, QString password) override;

private:
    std::shared_ptr<DeviceSession> _session;
};

// Owned by std::shared_ptr; one per connection, disposed when the connection ends.
class WifiSetup : public std::enable_shared_from_this<WifiSetup> {
public:
    WifiSetup(std::shared_ptr<WifiOperations> operations, std::shared_ptr<Clock> clock,
              std::function<void()> onChange);
    ~WifiSetup();

    QCoro::Task<std::vector<WifiNetwork>> scan();
    // Makes a running scan stale without starting another.
    void cancelScan() { ++_scanToken; }
    QCoro::Task<void> connect(QString ssid, QString password);
    // Ends the wait once the module reports itself online.
    void onLinkStatus(const std::optional<LinkStatus>& status);
    // Ends the wait: the waiter completes and the timer stops.
    void stopWaiting();
    void dispose();

    // The 20 s wait after a join request is running.
    bool waiting() const { return _onlineTimer.has_value(); }
    // Completes when the module came online or the wait ran out; none while not waiting.
    const std::optional<SharedCompletion<void>>& onlineWaiter() const { return _onlineWaiter; }
    int64_t scanToken() const { return _scanToken; }
    bool disposed() const { return _disposed; }

private:
    std::shared_ptr<WifiOperations> _operations;
    std::shared_ptr<Clock> _clock;
    std::function<void()> _onChange;
    std::optional<Clock::TimerId> _onlineTimer;
    std::optional<SharedCompletion<void>> _onlineWaiter;
    int64_t _scanToken = 0;
    bool _disposed = false;
};

} // namespace vesk
