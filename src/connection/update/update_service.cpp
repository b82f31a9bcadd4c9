/*
 * Fetches the release manifest under a time limit and keeps the last good result. checkRelease()
 * hands every caller the same pending completion, which _runFetch() settles with the result of
 * fetchReleaseManifest(). That method races the HTTP exchange against a timer through one shared
 * outcome, and the stored release, entity tag and check time change only after success. Declined
 * offers are kept separately, one version per offer.
 */
#include "connection/update/update_service.h"

#include "connection/update/release_manifest.h"
#include "platform/vesk_error.h"

namespace vesk {

UpdateService::UpdateService(HttpClientFactory httpClientFactory, std::shared_ptr<Clock> clock,
                             SupportSite site)
    : _httpClientFactory(std::move(httpClientFactory)), _clock(std::move(clock)),
      _site(std::move(site))
{}

SharedCompletion<bool> UpdateService::checkRelease()
{
    if (_pendingFetch) {
        return *_pendingFetch;
    }
    SharedCompletion<bool> completion;
    // Stored before the fetch starts, because the coroutine runs at once and may finish without
    // waiting; its reset must find the completion already in place.
    _pendingFetch = completion;
    _runFetch(completion);
    return completion;
}

QCoro::Task<void> UpdateService::_runFetch(SharedCompletion<bool> completion)
{
    auto self = shared_from_this();
    bool obtained = false;
    try {
        obtained = co_await fetchReleaseManifest();
    } catch (...) {
        obtained = false;
    }
    // Cleared before completing, so a waiter that resumes and calls checkRelease() again starts a
    // new fetch instead of getting the finished one.
    if (_pendingFetch && *_pendingFetch == completion) {
        _pendingFetch.reset();
    }
    completion.complete(obtained);
}

QCoro::Task<bool> UpdateService::fetchReleaseManifest()
{
    auto self = shared_from_this();
    std::shared_ptr<HttpClient> client;
    try {
        client = _httpClientFactory();
        if (!client) {
            co_return false;
        }
        HttpRequest request;
        request.url = _site.manifestUrl();
        request.ifNoneMatch = _entityTag;
        request.maxBodyBytes = kReleaseManifestMaxBytes;
        request.timeLimitMs = kReleaseManifestTimeLimitMs;
        // What a 304 answer stands for; without a stored release there is nothing to reuse.
        std::optional<Release> known;
        if (_latestRelease) {
            known = Release{*_latestRelease, _entityTag};
        }
        // The limit is armed before the request starts, so it covers the whole exchange.
        SharedCompletion<Release> outcome;
        const Clock::TimerId timer =
            _clock->startTimer(kReleaseManifestTimeLimitMs, [outcome]() mutable {
                outcome.fail(std::make_exception_ptr(
                    TimeoutError(QStringLiteral("Update check timed out"))));
            });
        // Not awaited: the wait below is on `outcome`, which the timer can also end while the
        // request is still running.
        _forward(_exchange(client, request, _site, known), outcome);
        std::optional<Release> release;
        try {
            release = co_await outcome;
        } catch (...) {
            // The timer is cancelled on both paths. The rethrow reaches the outer handler, which
            // closes the client and returns false with the stored values untouched.
            _clock->cancelTimer(timer);
            throw;
        }
        _clock->cancelTimer(timer);
        // After a 304 these are the known values again, but the check time still moves forward.
        _latestRelease = release->version;
        _entityTag = release->entityTag;
        _lastChecked = _clock->nowMicros();
        client->close();
        co_return true;
    } catch (...) {
        if (client) {
            client->close();
        }
        co_return false;
    }
}

QCoro::Task<void> UpdateService::_forward(QCoro::Task<Release> exchange,
                                          SharedCompletion<Release> outcome)
{
    try {
        outcome.complete(co_await std::move(exchange));
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

// Static and with its arguments by value, so an exchange that outlasts the time limit does not
// depend on the service.
QCoro::Task<UpdateService::Release> UpdateService::_exchange(std::shared_ptr<HttpClient> client,
                                                             HttpRequest request, SupportSite site,
                                                             std::optional<Release> known)
{
    const HttpResponse response = co_await client->get(std::move(request));
    // A 304 without a known release falls through to the status check and fails like any other
    // status but 200.
    if (response.status == 304 && known) {
        co_return *known;
    }
    if (response.status != 200) {
        throw VeskError(QStringLiteral("Update unavailable"));
    }
    Release release;
    release.version = validateReleaseManifest(response.body, site);
    release.entityTag = response.entityTag;
    co_return release;
}

bool UpdateService::isCheckDue() const
{
    return !_lastChecked || _clock->nowMicros() - *_lastChecked >= kReleaseCheckIntervalMicros;
}

bool UpdateService::isDeclined(Offer offer, const QString& version) const
{
    const auto it = _declinedOffers.find(offer);
    return it != _declinedOffers.end() && it->second == version;
}

void UpdateService::declineOffer(Offer offer, QString version)
{
    // Replaces the earlier version for this offer: after declining 1.1.0 and then 1.2.0, only
    // 1.2.0 counts as declined.
    _declinedOffers[offer] = std::move(version);
}

} // namespace vesk
