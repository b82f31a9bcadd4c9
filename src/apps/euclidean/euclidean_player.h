#pragma once
// Streams the eight Euclidean tracks as gates to the module's CV outputs: leases the CV stream,
// estimates the module's microsecond clock from request round trips, follows the sync clock and
// its transport, and queues timed frames a little ahead of the module so that every step lands
// on the sync grid.

#include "apps/euclidean/euclidean_pattern.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// The global step at which a track's current cycle began, and the track it was computed for.
struct EuclideanTrackStart {
    int64_t start = 0;
    EuclideanTrack track;
    bool operator==(const EuclideanTrackStart&) const = default;
};

// One scheduled step: its module time (unwrapped local form), the track starts valid for it,
// its length and its global step number.
struct EuclideanCycle {
    int64_t at = 0;
    std::vector<EuclideanTrackStart> cycles;
    int64_t duration = 0;
    int64_t step = 0;
};

// What the page draws: `step` is the global step plus the fraction of it already played.
struct EuclideanPlayhead {
    std::vector<EuclideanTrackStart> cycles;
    int64_t elapsedUs = 0;
    double step = 0.0;
};

// The sync tick (plus a fraction of a tick) at which global step 0 lies.
struct EuclideanGridAnchor {
    double fraction = 0.0;
    int64_t tick = 0;
};

// Ticks of the sync clock per step for a status source: 12 for MIDI clock (and the Internal
// clock, which the module runs at 24 ticks a beat like MIDI clock), 2 for Clock IN, 0.5 for
// Ableton Link.
double euclideanTicksPerStep(int64_t source);

// The pure steps of the loop, exposed for the tests.
namespace euclidean {
inline constexpr int64_t gateMillivolts = 5000;
inline constexpr int64_t maxStepsPerWrite = 3;

int64_t lookaheadUs(int64_t roundTripUs, int64_t latencyUs);
int64_t horizonUs(int64_t lookaheadUs, int64_t latencyUs);
int64_t gateUs(double stepUs);
// Steps in one write: one for long steps, else limited by the free frames, three and the room
// before the horizon.
int64_t stepsPerWrite(double stepUs, int64_t gateUs, int64_t freeFrames, int64_t roomUs);
// The local step of `track` at global step g, and the track start it is counted from: when the
// pattern's track differs from the recorded one, the position within the ring is kept (modulo
// the new length) and the start moves accordingly.
int64_t localStep(int64_t g, EuclideanTrackStart& start, const EuclideanTrack& current);
} // namespace euclidean

class EuclideanPlayer : public QObject, public std::enable_shared_from_this<EuclideanPlayer> {
    Q_OBJECT
    Q_PROPERTY(EuclideanPlayback state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
public:
    enum class EuclideanPlayback { stopped, waiting, playing, stopping };
    Q_ENUM(EuclideanPlayback)

    static std::shared_ptr<EuclideanPlayer> create(std::shared_ptr<CvStreamSession> session,
                                                   std::shared_ptr<EuclideanPattern> pattern,
                                                   std::shared_ptr<Clock> clock);
    EuclideanPlayer(std::shared_ptr<CvStreamSession> session,
                    std::shared_ptr<EuclideanPattern> pattern, std::shared_ptr<Clock> clock);
    ~EuclideanPlayer() override;

    EuclideanPlayback state() const { return _state; }
    const std::optional<QString>& message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool connected() const { return _connected; }
    bool running() const { return _armed && _connected; }
    bool isLoopRunning() const { return _loopDone.has_value(); }

    // Nothing while a loop runs or after a connection event.
    void start();
    // Completes when the loop has finished; every caller shares the same wait.
    QCoro::Task<void> stop();
    // Stops without waiting (the loop keeps the player alive until it ends) and notifies no
    // more.
    void dispose();
    std::optional<EuclideanPlayhead> readPlayhead();

signals:
    void changed();

private:
    struct Loop;

    void setState(EuclideanPlayback state, std::optional<QString> message);
    void requestStop();
    void onConnectionEvent();
    QCoro::Task<void> runEuclideanPlayback(SharedCompletion<void> done);
    // Steps 1–15 until the loop leaves; the message it leaves with.
    QCoro::Task<std::optional<QString>> playSteps(std::shared_ptr<Loop> loop);
    void resetGrid(Loop& loop);
    // Gives the lease back while the loop goes on (waiting for sync, a restart).
    QCoro::Task<void> release(std::shared_ptr<Loop> loop);

    std::shared_ptr<CvStreamSession> _session;
    std::shared_ptr<EuclideanPattern> _pattern;
    std::shared_ptr<Clock> _clock;
    EuclideanPlayback _state = EuclideanPlayback::stopped;
    std::optional<QString> _message;
    bool _armed = false;
    bool _connected = true;
    bool _disposed = false;
    std::optional<SharedCompletion<void>> _loopDone;
    std::function<std::optional<EuclideanPlayhead>()> _playheadReader;
    QMetaObject::Connection _disconnectSubscription;
};

using EuclideanPlayback = EuclideanPlayer::EuclideanPlayback;

} // namespace vesk
