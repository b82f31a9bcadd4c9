#include "core/models/wifi_scan.h"

#include "core/protocol/commands.h"
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"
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

namespace {

enum class ScanStep { start, page };

QCoro::Task<PayloadMap> scanAttempt(std::shared_ptr<WifiScanRequests> requests, Clock& clock,
                                    WifiScanWindow window, std::function<bool()> isCancelled,
                                    ScanStep step, PayloadMap request)
{
    for (;;) {
        window.check(isCancelled);
        bool busy = false;
        PayloadMap reply;
        try {
            // Awaited into a named value: g++ 12 mishandles temporaries around co_await.
            if (step == ScanStep::start) {
                reply = co_await requests->startWifiScan();
            } else {
                reply = co_await requests->readWifiScanPage(request);
            }
        } catch (const CommandException& e) {
            if (e.code() == statusCode(ReplyStatus::unknownCommand) && step == ScanStep::start) {
                throw UnsupportedOperationError(
                    QStringLiteral("Update firmware to configure Wi-Fi"));
            }
            if (e.code() != statusCode(ReplyStatus::busy)) {
                throw;
            }
            busy = true;
        }
        window.check(isCancelled);
        if (!busy) {
            co_return reply;
        }
        co_await clock.sleep(wifiScanBusyRetryMs);
    }
}

} // namespace

QCoro::Task<std::vector<WifiNetwork>> scanWifiNetworks(std::shared_ptr<WifiScanRequests> requests,
                                                       Clock& clock,
                                                       std::function<bool()> isCancelled)
{
    const WifiScanWindow window(clock);
    const PayloadMap started =
        co_await scanAttempt(requests, clock, window, isCancelled, ScanStep::start, PayloadMap{});
    const int64_t scanId = decodeWifiScanId(started);
    std::vector<WifiNetwork> networks;
    int64_t cursor = 0;
    for (;;) {
        PayloadMap request = wifiScanPageRequest(scanId, cursor);
        const PayloadMap reply = co_await scanAttempt(requests, clock, window, isCancelled,
                                                      ScanStep::page, std::move(request));
        WifiScanPage page = decodeWifiScanPage(reply, cursor);
        networks.insert(networks.end(), page.networks.begin(), page.networks.end());
        if (page.nextCursor == 0) {
            co_return networks;
        }
        cursor = page.nextCursor;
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
