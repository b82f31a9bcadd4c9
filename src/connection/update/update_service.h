#pragma once
// Knows the latest published release: fetches and checks the release manifest (one fetch at a
// time, shared by every caller), remembers its entity tag and when it last succeeded, and
// remembers the offers the user dismissed during this run.

#include "connection/update/http_client.h"
#include "connection/update/offer.h"
#include "connection/update/support_site.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace vesk {

inline constexpr int64_t kReleaseManifestTimeLimitMs = 3000;
inline constexpr int64_t kReleaseCheckIntervalMicros = 86'400'000'000; // 24 hours

class UpdateService : public std::enable_shared_from_this<UpdateService> {
public:
    UpdateService(HttpClientFactory httpClientFactory, std::shared_ptr<Clock> clock,
                  SupportSite site);

    // The running fetch, or a new one; completes with true when a manifest (new or unchanged)
    // was obtained. Never fails.
    SharedCompletion<bool> checkRelease();
    // One fetch of the manifest; on false nothing stored changes. Never throws.
    QCoro::Task<bool> fetchReleaseManifest();

    // True when no fetch has succeeded yet or the last one is at least 24 hours old.
    bool isCheckDue() const;

    // The offer rule; a pure function, also used without a service (see offer.h).
    static Offer offerFor(const std::optional<QString>& latest,
                          const std::optional<QString>& firmware)
    {
        return vesk::offerFor(latest, firmware);
    }

    bool isDeclined(Offer offer, const QString& version) const;
    void declineOffer(Offer offer, QString version);

    const std::optional<QString>& latestRelease() const { return _latestRelease; }
    const std::optional<QString>& entityTag() const { return _entityTag; }
    // Clock time in microseconds.
    const std::optional<int64_t>& lastChecked() const { return _lastChecked; }
    const std::optional<SharedCompletion<bool>>& pendingFetch() const { return _pendingFetch; }
    const SupportSite& site() const { return _site; }

private:
    struct Release {
        QString version;
        std::optional<QString> entityTag;
    };

    QCoro::Task<void> _runFetch(SharedCompletion<bool> completion);
    // Hands the exchange's outcome to `outcome`; a late one, after the time limit, is dropped.
    static QCoro::Task<void> _forward(QCoro::Task<Release> exchange,
                                      SharedCompletion<Release> outcome);
    static QCoro::Task<Release> _exchange(std::shared_ptr<HttpClient> client, HttpRequest request,
                                          SupportSite site, std::optional<Release> known);

    HttpClientFactory _httpClientFactory;
    std::shared_ptr<Clock> _clock;
    SupportSite _site;
    std::optional<QString> _latestRelease;
    std::optional<QString> _entityTag;
    std::optional<int64_t> _lastChecked;
    std::optional<SharedCompletion<bool>> _pendingFetch;
    std::map<Offer, QString> _declinedOffers;
};

} // namespace vesk
