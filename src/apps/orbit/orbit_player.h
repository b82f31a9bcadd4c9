#pragma once
// Streams the Orbit's three axis values and its gate to the eight CV outputs: leases the CV
// stream, writes a frame at once whenever something changed, coalescing value changes over
// 20 ms and sending gate changes as soon as nothing is in flight.

#include "apps/orbit/orbit_motion.h"
#include "apps/stream/cv_stream_output.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class OrbitPlayer : public QObject, public std::enable_shared_from_this<OrbitPlayer> {
    Q_OBJECT
    Q_PROPERTY(OrbitOutput output READ output NOTIFY outputChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY outputChanged)
public:
    enum class OrbitOutput {
        stopped,
        connecting,
        live,
        stopping,
        disconnected,
        unsupported,
        busy,
        failed
    };
    Q_ENUM(OrbitOutput)

    static std::shared_ptr<OrbitPlayer> create(std::shared_ptr<CvStreamSession> session,
                                               std::shared_ptr<Clock> clock);
    OrbitPlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock);

    OrbitOutput output() const { return _stream.output(); }
    QString statusText() const;
    bool holdsLease() const { return _stream.lease().has_value(); }

    void setValues(OrbitValues values);
    void setGate(bool on);
    SharedCompletion<void> start();
    SharedCompletion<void> stop();
    SharedCompletion<void> dispose();

signals:
    void outputChanged();

private:
    struct Sent {
        OrbitValues values;
        bool gate = false;
        bool operator==(const Sent&) const = default;
    };

    void resetSend();
    void flush();
    QCoro::Task<void> send(Sent frame, SharedCompletion<void> done);

    std::shared_ptr<Clock> _clock;
    PeriodicTimer _sendTimer;
    OrbitValues _pending;
    bool _gate = false;
    std::optional<Sent> _lastSent;
    CvStreamOutput<OrbitOutput> _stream;
};

using OrbitOutput = OrbitPlayer::OrbitOutput;

QString orbitOutputText(OrbitOutput output);
// The status line the page shows; empty for the states that show none.
std::optional<QString> orbitOutputStatus(OrbitOutput output);

} // namespace vesk
