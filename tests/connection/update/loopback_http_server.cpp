/*
 * Gathers the bytes of each connection until a request head is complete, records the request, asks
 * the handler for a reply and writes it back, whole or byte by byte. All of this happens in signal
 * handlers on the owner's event loop, so the test's handler runs on that thread too. Request
 * bodies are not interpreted.
 */
#include "loopback_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace vesk::test {

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : _handler(std::move(handler))
{
    // Port 0 lets the system choose a free port, which baseUrl() then reports.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A head may arrive in several pieces, so successive readyRead calls of one connection
        // share this buffer.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            ReceivedRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Splits at the first colon only: "ETag: a:b" gives the name etag and the value
                // a:b. A repeated name keeps its last value.
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
                }
            }
            _requests.append(request);
            respond(socket, _handler(request));
        });
    }
}

void LoopbackHttpServer::respond(QTcpSocket* socket, const CannedReply& reply)
{
    QByteArray head = "HTTP/1.1 " + reply.status + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (reply.contentLength) {
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.trickleMs <= 0) {
        socket->write(reply.body);
        if (!reply.holdOpen) {
            // Queued bytes are still sent before the connection closes.
            socket->disconnectFromHost();
        }
        return;
    }
    // Owned by the socket, so the trickle ends when the connection is deleted.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    // The reply is captured by copy, because the reference is valid only during this call while
    // the timer goes on.
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, reply] {
        if (*sent >= reply.body.size()) {
            timer->stop();
            if (!reply.holdOpen) {
                socket->disconnectFromHost();
            }
            return;
        }
        socket->write(reply.body.mid(*sent, 1));
        ++*sent;
        ++_trickled;
        if (reply.onTrickle) {
            reply.onTrickle();
        }
    });
    timer->start(reply.trickleMs);
}

} // namespace vesk::test
