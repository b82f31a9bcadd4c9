#pragma once
// The byte pipe under a device session: opens one connection to a module, carries one encoded
// request frame at a time and returns the reply frame, reports connection loss, and closes.

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <memory>

namespace vesk {

enum class TransportKind { ble, usbMidi, mock };

// Owned by std::shared_ptr (its coroutines suspend); a transport is opened once and never
// reopened: the next connection gets a new one.
class ControlTransport : public QObject, public std::enable_shared_from_this<ControlTransport> {
    Q_OBJECT
public:
    ~ControlTransport() override = default;

    virtual TransportKind kind() const = 0;

    // Completes when requests can be carried; fails with the transport's error.
    virtual QCoro::Task<void> open() = 0;
    // One encoded request frame in, the undecoded reply frame out. The caller never overlaps
    // two requests.
    virtual QCoro::Task<QByteArray> request(QByteArray frame) = 0;
    // Ends the connection; safe to call repeatedly and while open() is still running.
    virtual QCoro::Task<void> close() = 0;

signals:
    // The connection is gone. Subscribers treat any emission as the end of the connection.
    void events();
};

} // namespace vesk
