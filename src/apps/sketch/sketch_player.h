#pragma once
// Plays the eight Sketch curves as a loop counted in Sync beats: leases the CV stream, maps its
// own stopwatch onto the module's clock from request round trips, and queues batches of timed
// frames ahead of the module, either from the next beat after Play or following the Sync
// transport.

#include "apps/sketch/sketch_pattern.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// The Sync tick (plus a fraction of a tick) at which the loop starts.
struct SketchAnchor {
    double fraction = 0.0;
    int64_t tick = 0;
    bool operator==(const SketchAnchor&) const = default;
};

// Where a Play start lands: the wait from now to the next beat and that beat's tick.
struct SketchPlayStart {
    int64_t waitUs = 0;
    int64_t tick = 0;
    bool operator==(const SketchPlayStart&) const = default;
};

// The timing rules of the loop, exposed for the tests. Integer arithmetic truncates.
namespace sketch {
inline constexpr int64_t maxFramesPerUpload = 7; // a request carries at most 7 frames of 8

// 24 for MIDI clock and the Internal clock (sources 0, 1, 2, 5), 1 for Clock IN and Link.
int64_t ticksPerBeat(int64_t source);
// Beats since the anchor at module time t, never negative; 0 without a tick period.
double beatsAt(const CvStreamStatus& status, const SketchAnchor& anchor, int64_t t);
// The Sync clock runs: a tick period, and a recent tick unless the source is Ableton Link.
bool syncClockRunning(const CvStreamStatus& status);
int64_t pollIntervalUs(bool followingSync, int64_t latencyUs);
int64_t intervalUs(int64_t uploadLatencyUs, int64_t framesPerUpload);
int64_t maxLeadUs(int64_t intervalUs, int64_t framesPerUpload);
int64_t leadUs(int64_t uploadLatencyUs, int64_t maxLeadUs, bool followingSyncWithNothingQueued);
// How far the queue reaches past now; 0 when nothing is planned.
int64_t aheadUs(std::optional<int64_t> nextFrameUs, int64_t nowUs);
bool queueReachesFarEnough(int64_t aheadUs, int64_t leadUs, int64_t uploadLatencyUs,
                           int64_t maxLeadUs);
int64_t batchStartUs(std::optional<int64_t> nextFrameUs, int64_t aheadUs, int64_t nowUs,
                     int64_t leadUs, int64_t uploadLatencyUs);
// The transport start, or the latest beat at or before the current tick.
SketchAnchor followSyncAnchor(const CvStreamStatus& status);
// The next beat at or after the batch start.
SketchPlayStart playStart(int64_t batchStartUs, int64_t nowUs, const CvStreamStatus& status);
// Frames per upload after a late answer that took `elapsedUs`.
int64_t framesAfterLateAnswer(int64_t framesPerUpload, int64_t elapsedUs);
} // namespace sketch

class SketchPlayer : public QObject, public std::enable_shared_from_this<SketchPlayer> {
    Q_OBJECT
    Q_PROPERTY(SketchPlayback state READ state NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool followSync READ followSync NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
public:
    enum class SketchPlayback {
        stopped,
        starting,
        waitingForSync,
        waitingForTransport,
        playing,
        stopping
    };
    Q_ENUM(SketchPlayback)

    static std::shared_ptr<SketchPlayer> create(std::shared_ptr<CvStreamSession> session,
                                                std::shared_ptr<SketchPattern> pattern,
                                                std::shared_ptr<Clock> clock);
    SketchPlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<SketchPattern> pattern,
                 std::shared_ptr<Clock> clock);
    ~SketchPlayer() override;

    SketchPlayback state() const { return _state; }
    bool available() const { return _available; }
    bool running() const { return _running; }
    bool followSync() const { return _followSync; }
    const std::optional<QString>& error() const { return _error; }
    QString errorText() const { return _error.value_or(QString()); }
    bool isLoopRunning() const { return _loopDone.has_value(); }
    // The loop position in [0, 1); none unless frames are playing.
    std::optional<double> playhead() const;

    void play();
    void setFollowSync(bool on);
    // Completes when the loop has finished; every caller shares the same wait.
    QCoro::Task<void> stop();
    // Stops without waiting (the loop keeps the player alive until it ends) and notifies no
    // more.
    void dispose();

signals:
    void changed();

private:
    struct Loop;

    void notify();
    void setState(SketchPlayback state);
    void setPlayhead(std::function<double()> reader);
    void begin();
    void requestStop();
    void onConnectionEvent();
    bool looping() const { return _running && _available; }
    QCoro::Task<void> runSketchPlayback(SharedCompletion<void> done);
    QCoro::Task<void> playLoop(std::shared_ptr<Loop> loop);
    QCoro::Task<void> waitForPoll(std::shared_ptr<Loop> loop, int64_t maxUs);

    std::shared_ptr<CvStreamSession> _session;
    std::shared_ptr<SketchPattern> _pattern;
    std::shared_ptr<Clock> _clock;
    QMetaObject::Connection _disconnect;
    bool _available = true;
    bool _running = false;
    bool _disposed = false;
    bool _followSync = false;
    bool _startWhenDone = false;
    std::function<double()> _playhead;
    std::optional<SharedCompletion<void>> _loopDone;
    std::optional<QString> _error;
    SketchPlayback _state = SketchPlayback::stopped;
};

using SketchPlayback = SketchPlayer::SketchPlayback;

} // namespace vesk
