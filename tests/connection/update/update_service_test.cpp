/*
 * Runs the update service against scripted HTTP answers and a manual clock, so time limits and the
 * daily check are tested to the millisecond or microsecond without real waiting. Each fetch gets a
 * new fake client from the factory, which takes the next script from a queue and records the
 * request. The fake and the service share one clock, so a delayed answer and the service's time
 * limit run on the same timeline. Scripts must be queued before the fetch that uses them.
 */
#include "connection/update/update_service.h"
#include "manifest_fixture.h"
#include "platform/async/time_limit.h"
#include "platform/vesk_error.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vesk;
using vesk::test::manifestBytes;
using vesk::test::ManualClock;
using vesk::test::runTask;
using vesk::test::validManifest;

namespace {

// One scripted answer of the fake client.
struct Script {
    HttpResponse response;
    // When set, it is thrown in place of the response, after any delay.
    std::exception_ptr error;
    int64_t delayMs = 0;
    bool hang = false; // answers only by failing when closed
};

Script ok(const QByteArray& body, std::optional<QString> tag = std::nullopt)
{
    return Script{HttpResponse{200, std::move(tag), body}, nullptr, 0, false};
}

Script status(int code)
{
    return Script{HttpResponse{code, std::nullopt, {}}, nullptr, 0, false};
}

// Plays scripts in order, one client per fetch, and records what the service asked for.
struct FakeHttp {
    explicit FakeHttp(std::shared_ptr<ManualClock> c) : clock(std::move(c)) {}

    std::shared_ptr<ManualClock> clock;
    std::deque<Script> scripts;
    std::vector<HttpRequest> requests;
    int clientsMade = 0;
    int clientsClosed = 0;

    class Client final : public HttpClient, public std::enable_shared_from_this<Client> {
    public:
        // Holds a plain pointer, so the FakeHttp must outlive its clients and stay at the same
        // address.
        explicit Client(FakeHttp* http) : _http(http) {}

        QCoro::Task<HttpResponse> get(HttpRequest request) override
        {
            // Keeps the client alive while the coroutine is suspended, even if the service drops
            // its own reference meanwhile.
            auto self = shared_from_this();
            _http->requests.push_back(request);
            if (_http->scripts.empty()) {
                // The exception alone would look like an ordinary failed fetch and satisfy a test
                // that expects one; this marks the test as failed as well.
                ADD_FAILURE() << "unexpected request";
                throw HttpError("unexpected request");
            }
            Script script = _http->scripts.front();
            _http->scripts.pop_front();
            // Like a real client, a waiting request ends when the client is closed.
            if (script.hang || script.delayMs > 0) {
                // A hanging script gets no timer, so close() is what ends its wait.
                if (!script.hang) {
                    _timer = _http->clock->startTimer(
                        script.delayMs, [done = _done]() mutable { done.complete(); });
                }
                // Resumes normally when the timer fires. After close() it throws the cancellation
                // error instead, and the scripted response is not returned.
                co_await _done;
            }
            if (script.error) {
                std::rethrow_exception(script.error);
            }
            co_return script.response;
        }

        // Also runs after a successful fetch, when the timer id may still be 0 or the timer may
        // have fired. The timer is cancelled before the wait is failed, so it cannot complete a
        // request that was already cancelled.
        void close() override
        {
            ++_http->clientsClosed;
            _http->clock->cancelTimer(_timer);
            _done.fail(std::make_exception_ptr(HttpError("Request cancelled")));
        }

    private:
        FakeHttp* _http;
        SharedCompletion<void> _done;
        Clock::TimerId _timer = 0;
    };

    HttpClientFactory factory()
    {
        return [this]() -> std::shared_ptr<HttpClient> {
            ++clientsMade;
            return std::make_shared<Client>(this);
        };
    }
};

class UpdateServiceTest : public ::testing::Test {
protected:
    // The clock reads in microseconds, while advance() takes milliseconds: from 5'000'000,
    // advance(1000) leads to 6'000'000.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(5'000'000);
    // Member order matters: the service is built from the clock, http and site above it, and is
    // destroyed before them, so the fake outlives the service's use of it.
    FakeHttp http{clock};
    SupportSite site;
    std::shared_ptr<UpdateService> service =
        std::make_shared<UpdateService>(http.factory(), clock, site);

    // Runs the fetch to its end, moving the manual clock forward when the task waits on a timer.
    bool fetch() { return runTask(service->fetchReleaseManifest(), *clock); }
    QByteArray manifest(const QString& version)
    {
        return manifestBytes(validManifest(site, version));
    }
};

} // namespace

TEST_F(UpdateServiceTest, StoresReleaseTagAndTimeOfAValidManifest)
{
    http.scripts = {ok(manifest("1.1.0"), QString("\"a1\"")), ok(manifest("1.2.0"))};
    EXPECT_TRUE(fetch());
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, QUrl("https://qv.example/updates/version.json"));
    EXPECT_FALSE(http.requests[0].ifNoneMatch.has_value());
    EXPECT_EQ(http.requests[0].maxBodyBytes, 8192);
    EXPECT_EQ(service->latestRelease(), "1.1.0");
    EXPECT_EQ(service->entityTag(), "\"a1\"");
    EXPECT_EQ(service->lastChecked(), 5'000'000);
    EXPECT_EQ(http.clientsClosed, 1);

    clock->advance(1000);
    EXPECT_TRUE(fetch());
    EXPECT_EQ(http.requests[1].ifNoneMatch, "\"a1\"");
    EXPECT_EQ(service->latestRelease(), "1.2.0");
    EXPECT_FALSE(service->entityTag().has_value()) << "a response without a tag clears it";
    EXPECT_EQ(service->lastChecked(), 6'000'000);
}

TEST_F(UpdateServiceTest, NotModifiedKeepsTheKnownRelease)
{
    // The 304 carries no tag, yet "t" stays, whereas a 200 without a tag clears it. The check time
    // still moves: 5'000'000 + 60'000 ms = 65'000'000.
    http.scripts = {ok(manifest("1.1.0"), QString("t")), status(304)};
    ASSERT_TRUE(fetch());
    clock->advance(60'000);
    EXPECT_TRUE(fetch());
    EXPECT_EQ(service->latestRelease(), "1.1.0");
    EXPECT_EQ(service->entityTag(), "t");
    EXPECT_EQ(service->lastChecked(), 65'000'000);
}

TEST_F(UpdateServiceTest, NotModifiedWithoutAKnownReleaseFails)
{
    // With no stored release there is nothing for a 304 to confirm, so it counts as a failure and
    // leaves the check time unset.
    http.scripts = {status(304)};
    EXPECT_FALSE(fetch());
    EXPECT_FALSE(service->latestRelease().has_value());
    EXPECT_FALSE(service->lastChecked().has_value());
    EXPECT_EQ(http.clientsClosed, 1);
}

TEST_F(UpdateServiceTest, AFailedFetchKeepsEverythingStored)
{
    QJsonObject wrongProject = validManifest(site);
    wrongProject.insert("firmware", QJsonObject{{"project", "other"}});
    const struct {
        const char* name;
        Script script;
    } cases[] = {
        {"server error", status(500)},
        {"redirect", status(302)},
        {"not found", status(404)},
        {"invalid manifest", ok(manifestBytes(wrongProject), QString("new"))},
        {"not json", ok("<html></html>", QString("new"))},
        {"body over the limit", ok(manifestBytes(validManifest(site, "1.2.0"), 8193))},
        {"network error", Script{{}, std::make_exception_ptr(HttpError("refused")), 0, false}},
        {"time limit", Script{{}, nullptr, 0, true}},
        {"slow answer", Script{ok(manifest("1.2.0")).response, nullptr, 3000, false}},
    };
    for (const auto& c : cases) {
        // The service is shared by all cases, so each begins with a good fetch that puts 1.1.0 and
        // "old" back; the failing answer then has something it could wrongly overwrite.
        http.scripts = {ok(manifest("1.1.0"), QString("old")), c.script};
        http.clientsClosed = 0;
        ASSERT_TRUE(fetch()) << c.name;
        const int64_t checked = clock->nowMicros();
        // Moves time on so that a failed fetch which stored its own time would differ from the
        // saved value.
        clock->advance(10);
        EXPECT_FALSE(fetch()) << c.name;
        EXPECT_EQ(service->latestRelease(), "1.1.0") << c.name;
        EXPECT_EQ(service->entityTag(), "old") << c.name;
        EXPECT_EQ(service->lastChecked(), checked) << c.name;
        EXPECT_EQ(http.clientsClosed, 2) << c.name;
    }
}

TEST_F(UpdateServiceTest, TimeLimitCoversTheWholeExchange)
{
    // The limit is 3000 ms: an answer after 2999 ms is accepted, while the slow answer of exactly
    // 3000 ms in the test above fails.
    http.scripts = {Script{ok(manifest("1.1.0")).response, nullptr, 2999, false},
                    Script{{}, nullptr, 0, true}};
    EXPECT_TRUE(fetch());
    EXPECT_EQ(clock->nowMicros(), 5'000'000 + 2'999'000);

    const int64_t start = clock->nowMicros();
    EXPECT_FALSE(fetch());
    EXPECT_EQ(clock->nowMicros() - start, 3'000'000) << "fails at 3 s, not later";
}

TEST_F(UpdateServiceTest, ConcurrentChecksShareOneFetch)
{
    // The 500 ms delay keeps the first fetch open while the second check is made; an immediate
    // answer could finish before there was anything to share.
    http.scripts = {Script{ok(manifest("1.1.0")).response, nullptr, 500, false},
                    ok(manifest("1.2.0"))};
    const SharedCompletion<bool> first = service->checkRelease();
    const SharedCompletion<bool> second = service->checkRelease();
    EXPECT_TRUE(first == second);
    ASSERT_TRUE(service->pendingFetch().has_value());
    EXPECT_TRUE(runTask(awaitCompletion(second), *clock));
    EXPECT_TRUE(runTask(awaitCompletion(first), *clock));
    EXPECT_EQ(http.clientsMade, 1);
    EXPECT_FALSE(service->pendingFetch().has_value());

    EXPECT_TRUE(runTask(awaitCompletion(service->checkRelease()), *clock));
    EXPECT_EQ(http.clientsMade, 2) << "a finished fetch is not reused";
    EXPECT_EQ(service->latestRelease(), "1.2.0");
}

TEST_F(UpdateServiceTest, SharedCheckReportsFailureToEveryCaller)
{
    Script unavailable = status(503);
    // Delayed so that both checks join the same fetch. Just one script is queued, so a second
    // request would be reported as unexpected.
    unavailable.delayMs = 100;
    http.scripts = {unavailable};
    const SharedCompletion<bool> first = service->checkRelease();
    const SharedCompletion<bool> second = service->checkRelease();
    EXPECT_FALSE(runTask(awaitCompletion(first), *clock));
    EXPECT_FALSE(runTask(awaitCompletion(second), *clock));
    EXPECT_FALSE(service->pendingFetch().has_value());
}

TEST_F(UpdateServiceTest, CheckIsDueWithoutASuccessOrAfterADay)
{
    EXPECT_TRUE(service->isCheckDue());
    http.scripts = {status(500), ok(manifest("1.1.0"))};
    EXPECT_FALSE(fetch());
    EXPECT_TRUE(service->isCheckDue()) << "a failed fetch does not count";
    ASSERT_TRUE(fetch());
    EXPECT_FALSE(service->isCheckDue());
    // A day is 86'400 s, or 86'400'000'000 microseconds. One microsecond less is not yet due, and
    // exactly a day is.
    clock->advanceMicros(86'400'000'000 - 1);
    EXPECT_FALSE(service->isCheckDue());
    clock->advanceMicros(1);
    EXPECT_TRUE(service->isCheckDue());
}

TEST_F(UpdateServiceTest, DeclinedOffersAreRememberedPerOfferAndVersion)
{
    EXPECT_FALSE(service->isDeclined(Offer::control, "1.1.0"));
    service->declineOffer(Offer::control, "1.1.0");
    service->declineOffer(Offer::firmware, "1.0.9");
    EXPECT_TRUE(service->isDeclined(Offer::control, "1.1.0"));
    EXPECT_FALSE(service->isDeclined(Offer::control, "1.2.0")) << "a newer release shows again";
    EXPECT_FALSE(service->isDeclined(Offer::firmware, "1.1.0"));
    EXPECT_TRUE(service->isDeclined(Offer::firmware, "1.0.9"));
    // One version is kept per offer: declining 1.2.0 replaces 1.1.0, which then counts as not
    // declined. The firmware entry is separate.
    service->declineOffer(Offer::control, "1.2.0");
    EXPECT_FALSE(service->isDeclined(Offer::control, "1.1.0"));
    EXPECT_TRUE(service->isDeclined(Offer::control, "1.2.0"));
}
