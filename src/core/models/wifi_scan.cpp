#include "core/models/wifi_scan.h"

#include "core/errors.h"
#include "core/protocol/control_codec.h"
#include "platform/async/clock.h"

namespace vesk {

int64_t decodeWifiScanId(const PayloadMap& map)
{
    checkSchema(map, {PayloadValue::Kind::integer});
    return map.integer(0);
}

PayloadMap wifiScanPageRequest(int64_t scanId, int64_t cursor)
{
    return PayloadMap{{0, PayloadValue::integer(scanId)}, {1, PayloadValue::integer(cursor)}};
}

WifiScanPage decodeWifiScanPage(const PayloadMap& map, int64_t cursor)
{
    using Kind = PayloadValue::Kind;
    if (map.isEmpty() || (map.size() - 1) % 3 != 0) {
        throwProtocolError(QStringLiteral("schema"));
    }
    std::vector<Kind> kinds{Kind::integer};
    for (size_t i = 0; i < (map.size() - 1) / 3; ++i) {
        kinds.insert(kinds.end(), {Kind::text, Kind::integer, Kind::boolean});
    }
    checkSchema(map, kinds);
    WifiScanPage page;
    page.nextCursor = map.integer(0);
    if (page.nextCursor != 0 &&
        (page.nextCursor <= cursor || page.nextCursor > wifiScanMaxCursor)) {
        throwProtocolError(QStringLiteral("wifi scan cursor"));
    }
    for (int64_t key = 1; key + 2 < static_cast<int64_t>(map.size()); key += 3) {
        page.networks.push_back({map.text(key), map.integer(key + 1), map.boolean(key + 2)});
    }
    return page;
}

WifiScanWindow::WifiScanWindow(const Clock& clock) : _clock(clock), _startUs(clock.nowMicros()) {}

void WifiScanWindow::check(const std::function<bool()>& isCancelled) const
{
    if (isCancelled && isCancelled()) {
        throw StateError(QStringLiteral("Wi-Fi scan cancelled"));
    }
    if (_clock.nowMicros() - _startUs >= wifiScanWindowUs) {
        throw TimeoutError(QStringLiteral("Wi-Fi scan timed out"));
    }
}

PayloadMap wifiCredentialsRequest(const QString& ssid, const QString& password)
{
    return PayloadMap{{0, PayloadValue::text(ssid)}, {1, PayloadValue::text(password)}};
}

PayloadMap wifiDisconnectRequest()
{
    return PayloadMap{{0, PayloadValue::boolean(false)}};
}

} // namespace vesk
