#include "connection/view_models/wifi_setup.h"

#include "core/device_session/device_session.h"

namespace vesk {

SessionWifiOperations::SessionWifiOperations(std::shared_ptr<DeviceSession> session)
    : _session(std::move(session))
{}

QCoro::Task<std::vector<WifiNetwork>> SessionWifiOperations::scanWifi(std::function<bool()> isStale)
{
    return _session->scanWifiNetworks(std::move(isStale));
}

QCoro::Task<void> SessionWifiOperations::setWifiCredentials(QString ssid, QString password)
{
    return _session->setWifiCredentials(std::move(ssid), std::move(password));
}

WifiSetup::WifiSetup(std::shared_ptr<WifiOperations> operations, std::shared_ptr<Clock> clock,
                     std::function<void()> onChange)
    : _operations(std::move(operations)), _clock(std::move(clock)), _onChange(std::move(onChange))
{}

WifiSetup::~WifiSetup()
{
    stopWaiting();
}

QCoro::Task<std::vector<WifiNetwork>> WifiSetup::scan()
{
    auto self = shared_from_this();
    const int64_t token = ++_scanToken;
    std::weak_ptr<WifiSetup> weak = self;
    std::function<bool()> isStale = [weak, token] {
        auto setup = weak.lock();
        return !setup || setup->_disposed || setup->_scanToken != token;
    };
    co_return co_await _operations->scanWifi(std::move(isStale));
}

QCoro::Task<void> WifiSetup::connect(QString ssid, QString password)
{
    auto self = shared_from_this();
    co_await _operations->setWifiCredentials(std::move(ssid), std::move(password));
    if (_disposed) {
        co_return;
    }
    stopWaiting();
    _onlineWaiter = SharedCompletion<void>();
    std::weak_ptr<WifiSetup> weak = self;
    _onlineTimer = _clock->startTimer(kWifiOnlineWaitMs, [weak] {
        if (auto setup = weak.lock()) {
            setup->_onlineTimer.reset();
            setup->stopWaiting();
            if (setup->_onChange) {
                setup->_onChange();
            }
        }
    });
}

void WifiSetup::onLinkStatus(const std::optional<LinkStatus>& status)
{
    if (status && status->wifiOnline) {
        stopWaiting();
    }
}

void WifiSetup::stopWaiting()
{
    if (_onlineTimer) {
        _clock->cancelTimer(*_onlineTimer);
        _onlineTimer.reset();
    }
    if (_onlineWaiter) {
        SharedCompletion<void> waiter = *_onlineWaiter;
        _onlineWaiter.reset();
        waiter.complete();
    }
}

void WifiSetup::dispose()
{
    _disposed = true;
    stopWaiting();
}

} // namespace vesk
