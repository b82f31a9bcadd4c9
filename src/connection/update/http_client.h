#pragma once
// A small HTTP client for one bounded GET at a time, and its implementation on
// QNetworkAccessManager. Redirects are never followed, the whole exchange has one time limit,
// and a body is never read past its size limit.

#include "platform/async/clock.h"
#include "platform/vesk_error.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesk {

// The exchange failed before a complete response arrived (no connection, broken transfer,
// refused address, cancelled).
class HttpError : public VeskError {
public:
    explicit HttpError(QString message) : VeskError(std::move(message)) {}
};

struct HttpRequest {
    QUrl url;
    // Sent as "If-None-Match" when present.
    std::optional<QString> ifNoneMatch;
    int64_t maxBodyBytes = 8192;
    int64_t timeLimitMs = 3000;
};

struct HttpResponse {
    int status = 0;
    // The "ETag" header, or none when absent or not printable ASCII.
    std::optional<QString> entityTag;
    QByteArray body;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Any HTTP status is a response (a redirect is returned, not followed). Fails with
    // HttpError, TimeoutError when the time limit passes, or FormatError when the body (or its
    // announced length) exceeds the limit.
    virtual QCoro::Task<HttpResponse> get(HttpRequest request) = 0;
    // Aborts a running request, which then fails; the client takes no further requests.
    virtual void close() = 0;
};

using HttpClientFactory = std::function<std::shared_ptr<HttpClient>()>;

// True for an https address, or an http one on a loopback host; nothing else is fetched.
bool isFetchAllowed(const QUrl& url);

// The client on QNetworkAccessManager; its time limit runs on `clock`.
class QtHttpClient final : public HttpClient, public std::enable_shared_from_this<QtHttpClient> {
public:
    explicit QtHttpClient(std::shared_ptr<Clock> clock);
    ~QtHttpClient() override;

    QCoro::Task<HttpResponse> get(HttpRequest request) override;
    void close() override;

private:
    struct Transfer;

    std::shared_ptr<Clock> _clock;
    std::unique_ptr<QNetworkAccessManager> _manager;
    std::shared_ptr<Transfer> _running;
    bool _closed = false;
};

// Makes a fresh QtHttpClient per call.
HttpClientFactory makeQtHttpClientFactory(std::shared_ptr<Clock> clock);

} // namespace vesk
