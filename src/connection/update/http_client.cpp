/*
 * Runs one bounded GET at a time and turns its end into a response or an exception. get() refuses
 * a closed or busy client and a disallowed address, then starts the reply and suspends. Meanwhile
 * the reply's signals, the timer and close() act on one shared Transfer, which keeps the first
 * reason to stop. Aborting finishes the reply and so resumes get(), where that reason becomes the
 * exception.
 */
#include "connection/update/http_client.h"

#include "platform/async/time_limit.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

#include <algorithm>

namespace vesk {

namespace {

enum class Stop { none, tooLarge, timedOut, cancelled };

bool isPrintableAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool isLoopbackHost(const QString& host)
{
    // A host name that is not an IP literal gives a null QHostAddress, which is not loopback; no
    // name lookup takes place.
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

} // namespace

// The state of one request, shared with the reply's signal handlers and the time-limit timer.
struct QtHttpClient::Transfer {
    QPointer<QNetworkReply> reply;
    int64_t limit = 0;
    QByteArray body;
    Stop stop = Stop::none;

    void abort(Stop reason)
    {
        // The first reason wins, so a time limit that passes after an oversized body does not
        // change the reported error.
        if (stop == Stop::none) {
            stop = reason;
        }
        if (reply && !reply->isFinished()) {
            reply->abort();
        }
    }

    // Takes what has arrived, never holding more than one byte past the limit.
    void readAvailable()
    {
        while (stop == Stop::none && reply && reply->bytesAvailable() > 0) {
            // The extra byte tells a full body from an oversized one: with a limit of 8192 and
            // 8000 bytes held, up to 193 are read, and only the 8193rd triggers the abort.
            body.append(reply->read(limit + 1 - body.size()));
            if (body.size() > limit) {
                abort(Stop::tooLarge);
            }
        }
    }

    void checkAnnouncedLength()
    {
        if (!reply) {
            return;
        }
        bool ok = false;
        const qint64 announced =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // Without a readable length ok stays false, and the limit is enforced by readAvailable()
        // alone.
        if (ok && announced > limit) {
            abort(Stop::tooLarge);
        }
    }
};

bool isFetchAllowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    if (scheme == u"https") {
        return true;
    }
    return scheme == u"http" && isLoopbackHost(url.host());
}

QtHttpClient::QtHttpClient(std::shared_ptr<Clock> clock)
    : _clock(std::move(clock)), _manager(std::make_unique<QNetworkAccessManager>())
{
    _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::close()
{
    _closed = true;
    if (_running) {
        _running->abort(Stop::cancelled);
    }
}

QCoro::Task<HttpResponse> QtHttpClient::get(HttpRequest request)
{
    // Keeps the client and its network manager alive while the coroutine is suspended, even if the
    // caller lets go of it.
    auto self = shared_from_this();
    if (_closed) {
        throw HttpError(QStringLiteral("HTTP client closed"));
    }
    // Nothing suspends between this check and setting _running, so two calls cannot both pass.
    if (_running) {
        throw HttpError(QStringLiteral("HTTP request already running"));
    }
    if (!isFetchAllowed(request.url)) {
        throw HttpError(QStringLiteral("Address not allowed"));
    }

    QNetworkRequest netRequest(request.url);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                            QNetworkRequest::ManualRedirectPolicy);
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                            QNetworkRequest::AlwaysNetwork);
    if (request.ifNoneMatch) {
        // toLatin1() replaces characters it cannot represent, possibly with printable ones, so the
        // tag is also converted back and compared.
        const QByteArray tag = request.ifNoneMatch->toLatin1();
        // Only a tag that can stand in a header line goes out; anything else would let a
        // response shape the next request.
        if (!tag.isEmpty() && isPrintableAscii(tag) &&
            QString::fromLatin1(tag) == *request.ifNoneMatch) {
            netRequest.setRawHeader("If-None-Match", tag);
        }
    }

    auto transfer = std::make_shared<Transfer>();
    transfer->limit = std::max<int64_t>(0, request.maxBodyBytes);
    QNetworkReply* reply = _manager->get(netRequest);
    transfer->reply = reply;
    // Qt takes a buffer size of 0 as unlimited; the added one avoids that for a zero limit and
    // leaves room for the byte that proves an overrun.
    reply->setReadBufferSize(transfer->limit + 1);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [transfer] { transfer->checkAnnouncedLength(); });
    QObject::connect(reply, &QIODevice::readyRead, reply,
                     [transfer] { transfer->readAvailable(); });
    _running = transfer;
    const Clock::TimerId timer =
        _clock->startTimer(request.timeLimitMs, [transfer] { transfer->abort(Stop::timedOut); });

    co_await reply;
    // finished() may be emitted from inside the reply's own handlers (an abort); continue on a
    // clean stack so that callers may drop this client at once.
    co_await yieldToEventLoop();
    _clock->cancelTimer(timer);
    _running.reset();
    // Collects bytes still buffered when the reply finished. This can itself set tooLarge, so the
    // stop reason is read only afterwards.
    transfer->readAvailable();

    const Stop stop = transfer->stop;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray tag = reply->rawHeader("ETag");
    reply->deleteLater();

    // Checked before the reply's own error, because an abort also leaves a network error there and
    // would otherwise be reported as a failed transfer.
    switch (stop) {
    case Stop::tooLarge:
        throw FormatError(QStringLiteral("Response body too large"));
    case Stop::timedOut:
        throw TimeoutError(QStringLiteral("Request timed out"));
    case Stop::cancelled:
        throw HttpError(QStringLiteral("Request cancelled"));
    case Stop::none:
        break;
    }
    if (!statusAttribute.isValid()) {
        throw HttpError(QStringLiteral("No HTTP response"));
    }
    HttpResponse response;
    response.status = statusAttribute.toInt();
    // An error status is still a response; an error after a success status is a broken transfer.
    if (error != QNetworkReply::NoError && response.status >= 200 && response.status < 300) {
        throw HttpError(QStringLiteral("Transfer failed"));
    }
    if (!tag.isEmpty() && isPrintableAscii(tag)) {
        response.entityTag = QString::fromLatin1(tag);
    }
    response.body = std::move(transfer->body);
    co_return response;
}

HttpClientFactory makeQtHttpClientFactory(std::shared_ptr<Clock> clock)
{
    return
        [clock]() -> std::shared_ptr<HttpClient> { return std::make_shared<QtHttpClient>(clock); };
}

} // namespace vesk
