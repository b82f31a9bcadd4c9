#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 that answers each request with a canned reply, for
// exercising the HTTP client against real sockets.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <utility>

namespace vesk::test {

struct CannedReply {
    QByteArray status = "200 OK";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool contentLength = true;
    // > 0: the body goes out one byte per interval, calling onTrickle after each.
    int trickleMs = 0;
    std::function<void()> onTrickle;
    // Keep the connection open after the body instead of closing it.
    bool holdOpen = false;
};

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers; // lower-case names
};

class LoopbackHttpServer : public QObject {
public:
    using Handler = std::function<CannedReply(const ReceivedRequest&)>;

    explicit LoopbackHttpServer(Handler handler);

    QString baseUrl() const;
    QUrl url(const QString& path) const { return QUrl(baseUrl() + path); }
    const QList<ReceivedRequest>& requests() const { return _requests; }
    int trickledBytes() const { return _trickled; }

private:
    void accept();
    void respond(QTcpSocket* socket, const CannedReply& reply);

    Handler _handler;
    QTcpServer _server;
    QList<ReceivedRequest> _requests;
    int _trickled = 0;
};

} // namespace vesk::test
