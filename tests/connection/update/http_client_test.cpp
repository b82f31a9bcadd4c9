/*
 * Runs the HTTP client, and then the update service on top of it, against a server inside the test
 * process. A handler shapes the reply, one request or release check runs to its end, and the
 * outcome is compared, often together with the requests the server recorded. The first fixture
 * works on single requests and turns an expected exception into its text. The second goes through
 * the service and also looks at the state it keeps between checks. The server has no thread of its
 * own, so it answers only while a test runs the event loop.
 */
#include "connection/update/http_client.h"
#include "connection/update/update_service.h"
#include "loopback_http_server.h"
#include "manifest_fixture.h"
#include "platform/async/time_limit.h"
#include "platform/vesk_error.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::CannedReply;
using vesk::test::LoopbackHttpServer;
using vesk::test::manifestBytes;
using vesk::test::ManualClock;
using vesk::test::ReceivedRequest;
using vesk::test::runTask;
using vesk::test::validManifest;

namespace {

// Real sockets on loopback, but the client's time limit runs on a clock that only the test moves,
// so no test here waits for it in real time.
class HttpClientTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Built from the clock, which must stay declared above it, because members are initialized in
    // declaration order.
    std::shared_ptr<QtHttpClient> client = std::make_shared<QtHttpClient>(clock);

    HttpResponse get(const QUrl& url, std::optional<QString> tag = std::nullopt)
    {
        HttpRequest request;
        request.url = url;
        request.ifNoneMatch = std::move(tag);
        return runTask(client->get(request), nullptr, std::chrono::seconds(5));
    }

    // Returns the text of the expected exception. Only Error and types derived from it are caught;
    // any other exception leaves the helper and fails the test. A request that succeeds yields a
    // text that matches none of the expected messages.
    template <typename Error> QString failure(const QUrl& url)
    {
        try {
            get(url);
        } catch (const Error& error) {
            return error.text();
        }
        return "no failure";
    }
};

CannedReply reply(QByteArray status, QByteArray body = {})
{
    CannedReply r;
    r.status = std::move(status);
    r.body = std::move(body);
    return r;
}

} // namespace

TEST_F(HttpClientTest, ReturnsStatusBodyAndEntityTag)
{
    LoopbackHttpServer server([](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", "{\"a\":1}");
        r.headers = {{"ETag", "W/\"abc\""}};
        return r;
    });
    const HttpResponse response = get(server.url("/updates/version.json"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"a\":1}");
    EXPECT_EQ(response.entityTag, "W/\"abc\"");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/updates/version.json");
    EXPECT_FALSE(server.requests()[0].headers.contains("if-none-match"));

    // The first request carried no tag; this one must carry the caller's tag unchanged. The fresh
    // client keeps the two requests independent, while the server goes on counting, so this one is
    // at index 1.
    client = std::make_shared<QtHttpClient>(clock);
    get(server.url("/"), QString("W/\"abc\""));
    EXPECT_EQ(server.requests()[1].headers.value("if-none-match"), "W/\"abc\"");
}

TEST_F(HttpClientTest, IgnoresAnEntityTagThatCannotStandInAHeader)
{
    LoopbackHttpServer server([](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", "x");
        // The two bytes after "caf" are UTF-8 for an accented letter. The response is still
        // delivered, only without a tag.
        r.headers = {{"ETag", "\"caf\xC3\xA9\""}};
        return r;
    });
    EXPECT_FALSE(get(server.url("/")).entityTag.has_value());
    // The same rule on the way out: a line break inside the tag would end its header line and
    // begin another. The request is still sent, with neither of the two headers.
    client = std::make_shared<QtHttpClient>(clock);
    get(server.url("/"), QString("\"a\"\r\nX-Injected: 1"));
    EXPECT_FALSE(server.requests()[1].headers.contains("if-none-match"));
    EXPECT_FALSE(server.requests()[1].headers.contains("x-injected"));
}

TEST_F(HttpClientTest, RedirectIsReturnedNotFollowed)
{
    // The target would answer 200, so a client that followed the redirect would show both in the
    // status and as a second recorded request.
    LoopbackHttpServer server([](const ReceivedRequest& request) {
        if (request.target == "/elsewhere") {
            return reply("200 OK", "followed");
        }
        CannedReply r = reply("302 Found");
        r.headers = {{"Location", "/elsewhere"}};
        return r;
    });
    EXPECT_EQ(get(server.url("/updates/version.json")).status, 302);
    EXPECT_EQ(server.requests().size(), 1);
}

// Neither status throws, so callers must look at it themselves. This is how a 304 can reach the
// update service as an answer.
TEST_F(HttpClientTest, ErrorStatusesAreResponses)
{
    LoopbackHttpServer server([](const ReceivedRequest& request) {
        return request.target == "/gone" ? reply("404 Not Found", "no") : reply("304 Not Modified");
    });
    EXPECT_EQ(get(server.url("/gone")).status, 404);
    client = std::make_shared<QtHttpClient>(clock);
    EXPECT_EQ(get(server.url("/same")).status, 304);
}

TEST_F(HttpClientTest, BodyIsReadUpToTheLimitAndNoFurther)
{
    // 8192 bytes is the largest body accepted and 8193 the first one refused. Both sizes are also
    // sent without Content-Length, where the client can learn the size only by counting what
    // arrives until the connection closes.
    struct Case {
        qsizetype size;
        bool contentLength;
        bool ok;
    } cases[] = {
        {8192, true, true}, {8193, true, false}, {8192, false, true}, {8193, false, false}};
    for (const Case& c : cases) {
        LoopbackHttpServer server([c](const ReceivedRequest&) {
            CannedReply r = reply("200 OK", QByteArray(c.size, 'x'));
            r.contentLength = c.contentLength;
            return r;
        });
        client = std::make_shared<QtHttpClient>(clock);
        if (c.ok) {
            EXPECT_EQ(get(server.url("/")).body.size(), c.size);
        } else {
            EXPECT_EQ(failure<FormatError>(server.url("/")), "Response body too large")
                << c.size << (c.contentLength ? " with" : " without") << " Content-Length";
        }
    }
}

TEST_F(HttpClientTest, AnnouncedLengthOverTheLimitStopsBeforeTheBody)
{
    // The body never completes: only the announced length can end this request in time.
    LoopbackHttpServer server([](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", "{}");
        r.headers = {{"Content-Length", "100000"}};
        // Keeps the server from adding its own Content-Length of 2 beside the announced 100000.
        r.contentLength = false;
        r.holdOpen = true;
        return r;
    });
    EXPECT_EQ(failure<FormatError>(server.url("/")), "Response body too large");
}

TEST_F(HttpClientTest, OneLimitCoversATrickleThatNeverPauses)
{
    // A byte every 500 ms keeps an inactivity timer quiet; the overall limit of 3 s must end it.
    auto sharedClock = clock;
    LoopbackHttpServer server([sharedClock](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", QByteArray(40, 'x'));
        r.trickleMs = 5;
        // Each byte takes about 5 ms of real time but 500 ms on the client's clock. The limit is
        // reached at byte 6 (6 x 500 = 3000 ms), while all 40 bytes would need 20 s.
        r.onTrickle = [sharedClock] { sharedClock->advance(500); };
        return r;
    });
    EXPECT_EQ(failure<TimeoutError>(server.url("/")), "Request timed out");
    EXPECT_GE(server.trickledBytes(), 6);
    // Allows two bytes more than the computed six, since the server's timer can fire again before
    // the server notices that the client has gone.
    EXPECT_LE(server.trickledBytes(), 8) << "stopped at the limit";
}

TEST_F(HttpClientTest, CloseAbortsARunningRequest)
{
    LoopbackHttpServer server([](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", "{");
        // One byte of an announced ten on a connection that stays open keeps the request running
        // until the timer closes the client.
        r.headers = {{"Content-Length", "10"}};
        r.contentLength = false;
        r.holdOpen = true;
        return r;
    });
    // The timer holds the client weakly, so it does not prolong its life and does nothing if the
    // client is already gone.
    std::weak_ptr<QtHttpClient> weak = client;
    QTimer::singleShot(50, [weak] {
        if (auto c = weak.lock()) {
            c->close();
        }
    });
    EXPECT_EQ(failure<HttpError>(server.url("/")), "Request cancelled");
    // Uses the same client on purpose: closing is final, and a later request fails with a
    // different message from the one that was interrupted.
    EXPECT_EQ(failure<HttpError>(server.url("/")), "HTTP client closed");
}

TEST_F(HttpClientTest, RefusesAddressesOutsideTheRules)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The file exists and its content is flushed to disk, so a missing or empty file cannot
    // explain the failure.
    file.write("{\"schema\":1}");
    file.flush();
    EXPECT_EQ(failure<HttpError>(QUrl::fromLocalFile(file.fileName())), "Address not allowed");
}

TEST_F(HttpClientTest, ConnectionFailureIsAnHttpError)
{
    quint16 port = 0;
    {
        // Listening on port 0 yields a port number that was free a moment ago. Leaving the block
        // closes the server, so nothing listens there when the client connects.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    EXPECT_EQ(failure<HttpError>(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))),
              "No HTTP response");
}

TEST_F(HttpClientTest, BrokenTransferAfterSuccessIsAnError)
{
    LoopbackHttpServer server([](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", "{\"sch");
        // The server closes after 5 of the announced 100 bytes. The 200 has arrived by then, yet
        // the partial body must not be handed out as a response.
        r.headers = {{"Content-Length", "100"}};
        r.contentLength = false;
        return r;
    });
    EXPECT_EQ(failure<HttpError>(server.url("/")), "Transfer failed");
}

namespace {

// The update service over the real client and a loopback support site.
class UpdateOverHttpTest : public ::testing::Test {
protected:
    // The handler looks up answer at each request, so a test can set or replace it while the
    // server is running. The declaration order of the members matters: the site needs the server's
    // port, and the service needs the clock and the site.
    UpdateOverHttpTest()
        : server([this](const ReceivedRequest& request) { return answer(request); }),
          site(SupportSite::resolve(server.baseUrl(), std::nullopt)),
          service(std::make_shared<UpdateService>(makeQtHttpClientFactory(clock), clock, site))
    {}

    // A failed fetch comes back as false, not as an exception, so the tests can compare the result
    // directly.
    bool check()
    {
        return runTask(awaitCompletion(service->checkRelease()), nullptr, std::chrono::seconds(5));
    }

    // Must be set before the first check, since calling an empty std::function throws.
    std::function<CannedReply(const ReceivedRequest&)> answer;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'000'000);
    LoopbackHttpServer server;
    SupportSite site;
    std::shared_ptr<UpdateService> service;
};

} // namespace

TEST_F(UpdateOverHttpTest, FetchesThenRevalidatesWithTheEntityTag)
{
    answer = [this](const ReceivedRequest& request) {
        // The first check has no tag to send and gets the manifest; the second sends the stored
        // one and ends here.
        if (request.headers.value("if-none-match") == "\"r1\"") {
            return reply("304 Not Modified");
        }
        CannedReply r = reply("200 OK", manifestBytes(validManifest(site, "1.1.0")));
        r.headers = {{"ETag", "\"r1\""}, {"Content-Type", "application/json"}};
        return r;
    };
    EXPECT_TRUE(check());
    EXPECT_EQ(server.requests()[0].target, "/updates/version.json");
    EXPECT_EQ(service->latestRelease(), "1.1.0");
    EXPECT_EQ(service->entityTag(), "\"r1\"");

    clock->advance(5000);
    EXPECT_TRUE(check());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].headers.value("if-none-match"), "\"r1\"");
    EXPECT_EQ(service->latestRelease(), "1.1.0");
    // The start of 1'000'000 µs plus 5000 ms gives 6'000'000, so a 304 counts as a completed check
    // and renews the time.
    EXPECT_EQ(service->lastChecked(), 6'000'000);
}

TEST_F(UpdateOverHttpTest, NotModifiedWithoutAStoredReleaseFails)
{
    // A 304 confirms what the receiver already holds, and this service holds nothing yet, so there
    // is no release to confirm.
    answer = [](const ReceivedRequest&) { return reply("304 Not Modified"); };
    EXPECT_FALSE(check());
    EXPECT_FALSE(service->latestRelease().has_value());
}

TEST_F(UpdateOverHttpTest, RedirectFailsTheFetch)
{
    // The target would serve a valid manifest, so following the redirect would make the check
    // succeed.
    answer = [this](const ReceivedRequest& request) {
        if (request.target == "/moved.json") {
            return reply("200 OK", manifestBytes(validManifest(site)));
        }
        CannedReply r = reply("301 Moved Permanently");
        r.headers = {{"Location", (site.baseUrl() + "/moved.json").toUtf8()}};
        return r;
    };
    EXPECT_FALSE(check());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateOverHttpTest, ManifestOfTheLimitIsReadOneByteMoreFails)
{
    for (const bool contentLength : {true, false}) {
        for (const qsizetype size : {8192, 8193}) {
            answer = [this, size, contentLength](const ReceivedRequest&) {
                // The manifest is valid at both sizes because the padding key is ignored, which
                // leaves the length as the one difference.
                CannedReply r = reply("200 OK", manifestBytes(validManifest(site), size));
                r.contentLength = contentLength;
                return r;
            };
            // A new service for each case, so that no release or tag kept from a passing case can
            // influence the next.
            service = std::make_shared<UpdateService>(makeQtHttpClientFactory(clock), clock, site);
            EXPECT_EQ(check(), size == 8192) << size << " bytes, Content-Length " << contentLength;
        }
    }
}

TEST_F(UpdateOverHttpTest, WrongContentFails)
{
    answer = [](const ReceivedRequest&) {
        CannedReply r = reply("200 OK", "<!doctype html><p>Maintenance</p>");
        r.headers = {{"Content-Type", "text/html"}};
        return r;
    };
    EXPECT_FALSE(check());
    // A failed check does not count as done, so the next one remains due.
    EXPECT_TRUE(service->isCheckDue());
}
