#pragma once
// The module's Wi-Fi: scan results read in pages inside a fixed time window, and the join and
// leave requests. The password travels only in the request map and is never kept or logged.

#include "core/protocol/payload_map.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

class Clock;

inline constexpr int64_t wifiScanWindowUs = 7'000'000;
inline constexpr int wifiScanBusyRetryMs = 300;
inline constexpr int64_t wifiScanMaxCursor = 24;

struct WifiNetwork {
    QString ssid;
    int64_t rssi = 0; // dBm
    bool secured = false;
    bool operator==(const WifiNetwork&) const = default;
};

struct WifiScanPage {
    int64_t nextCursor = 0; // 0 when the scan is complete
    std::vector<WifiNetwork> networks;
};

// The scan identifier of a command-10 reply: exactly one integer, else ProtocolException
// "schema".
int64_t decodeWifiScanId(const PayloadMap& map);
PayloadMap wifiScanPageRequest(int64_t scanId, int64_t cursor);
// A page read at `cursor`. Raises "schema" for the wrong shape and "wifi scan cursor" for a
// next cursor that does not increase or exceeds 24.
WifiScanPage decodeWifiScanPage(const PayloadMap& map, int64_t cursor);

// The 7-second window of one scan, measured from its start. Checked before and after every
// request: a state error "Wi-Fi scan cancelled" when the caller cancelled, a timeout error
// "Wi-Fi scan timed out" once the window has passed.
class WifiScanWindow {
public:
    explicit WifiScanWindow(const Clock& clock);
    void check(const std::function<bool()>& isCancelled) const;

private:
    const Clock& _clock;
    int64_t _startUs;
};

// What a scan asks of the device session. Each call is one queued request of its own, so that
// status polls and other operations may run between the attempts of a scan.
class WifiScanRequests {
public:
    virtual ~WifiScanRequests() = default;
    // Command 10 with {} through sendSessionCommand.
    virtual QCoro::Task<PayloadMap> startWifiScan() = 0;
    // Command 11 through sendCommand.
    virtual QCoro::Task<PayloadMap> readWifiScanPage(PayloadMap request) = 0;
};

// Runs one scan inside its window: a busy module (status 4) is asked again after 300 ms, a
// module without Wi-Fi (status 2 to the start) gives the unsupported-operation error "Update
// firmware to configure Wi-Fi". `clock` must outlive the scan.
QCoro::Task<std::vector<WifiNetwork>> scanWifiNetworks(std::shared_ptr<WifiScanRequests> requests,
                                                       Clock& clock,
                                                       std::function<bool()> isCancelled);

// Command 12. Both go through the pairing check first.
PayloadMap wifiCredentialsRequest(const QString& ssid, const QString& password);
PayloadMap wifiDisconnectRequest();

} // namespace vesk
