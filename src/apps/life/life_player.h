#pragma once
// The Life engine: owns the drawn seed, the tuning and the rates, and runs one playback task
// that leases the CV stream, estimates the module's clock, anchors a scan of the 64 columns to
// a Sync beat, evolves the board at its rate and queues each scanned column as four pitch and
// gate tracks a few hundred milliseconds ahead of the module.

#include "apps/life/life_board.h"
#include "apps/life/life_tuning.h"
#include "apps/stream/uniform_random.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace vesk {

struct LifeScheduledStep {
    int64_t at = 0; // on the player's device-time line
    LifeStep step;
};

struct LifePlayhead {
    double column = 0.0; // 0 to below 64
    LifeStep step;
};

// The timing formulas of a pass, exposed for the tests. Integer ÷ truncates.
namespace life {
// 24 for MIDI clock and the Internal clock (sources 0 to 2 and 5), else 1.
int64_t ticksPerBeat(int64_t source);
bool syncRunning(const CvStreamStatus& status);
int64_t firstLeadUs(int64_t statusRttUs, int64_t uploadRttUs);
int64_t nextLeadUs(int64_t uploadRttUs);
// Whether the pass polls the status (g is the stopwatch, lead what is queued past now).
bool pollDue(int64_t g, int64_t nextPoll, bool hasStatus, bool queued, int64_t freeFrames,
             int64_t leadUs, int64_t statusRttUs, int64_t uploadRttUs);
// D: the first tick at or after `from` whose count is 1 modulo o (a beat boundary).
int64_t anchorTick(int64_t from, int64_t tickTime, int64_t periodUs, int64_t tick,
                   int64_t ticksPerBeat);
// C: the device time of tick D.
int64_t anchorTimeUs(int64_t tickTime, int64_t periodUs, int64_t anchorTick, int64_t tick);
// F: 0 (frozen) for 0 generations per beat.
int64_t generationIntervalUs(int64_t ticksPerBeat, int64_t periodUs, int64_t generationsPerBeat);
// H.
double columnUs(int64_t ticksPerBeat, int64_t periodUs, int64_t beatsPerScan);
// J: the first column whose start is not before `from`, after the last one queued.
int64_t nextColumn(int64_t from, int64_t anchorUs, double columnUs,
                   std::optional<int64_t> lastColumn);
// K.
int64_t stepStartUs(int64_t anchorUs, int64_t column, double columnUs);
bool tooEarly(int64_t stepStartUs, int64_t nowUs, int64_t statusRttUs, int64_t firstLeadUs,
              int64_t freeFrames);
// M: columns per step, so that a step lasts at least 2 ms.
int64_t columnsPerStep(double columnUs);
// N.
int64_t sampleIntervalUs(double columnUs, int64_t columnsPerStep);
// count.
int64_t stepsPerBatch(double columnUs, int64_t columnsPerStep, int64_t sampleIntervalUs,
                      int64_t freeFrames);
} // namespace life

class LifePlayer : public QObject, public std::enable_shared_from_this<LifePlayer> {
    Q_OBJECT
    Q_PROPERTY(LifePlayback playback READ playback NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
public:
    enum class LifePlayback { stopped, waiting, playing, stopping };
    Q_ENUM(LifePlayback)

    // Without a generator the player seeds its own.
    static std::shared_ptr<LifePlayer> create(std::shared_ptr<CvStreamSession> session,
                                              std::shared_ptr<Clock> clock,
                                              std::shared_ptr<UniformRandom> random = nullptr);
    LifePlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock,
               std::shared_ptr<UniformRandom> random);
    ~LifePlayer() override;

    LifePlayback playback() const { return _playback; }
    const std::optional<QString>& message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool connected() const { return _connected; }
    bool isRunning() const { return _run.has_value(); }
    std::optional<int64_t> lease() const { return _lease; }

    const LifeBoard& board() const { return _board; }
    const LifeTuning& tuning() const { return _tuning; }
    int64_t generationsPerBeat() const { return _generationsPerBeat; }
    int64_t beatsPerScan() const { return _beatsPerScan; }
    // Read afresh by every pass of the playback loop.
    void setTuning(LifeTuning tuning);
    void setGenerationsPerBeat(int64_t generations);
    void setBeatsPerScan(int64_t beats);

    void start();
    // Completes when the playback task has finished; every caller shares the same wait.
    QCoro::Task<void> stop();
    // Stops without waiting (the task keeps the player alive until it ends) and notifies no
    // more.
    void dispose();

    void load(LifeBoard board);
    void stroke(LifeBrush brush, LifeCell from, LifeCell to);
    // The running evolution's board now, else the seed.
    LifeBoard displayBoard();
    std::optional<LifePlayhead> playhead();
    int64_t deviceNow() const { return stopwatch() + _clockOffset; }
    // The running scan's evolution, for the tests.
    const LifeEvolution* evolution() const { return _evolution ? &*_evolution : nullptr; }

signals:
    void changed();

private:
    struct Run;

    void notify();
    void setPlayback(LifePlayback playback);
    void requestStop();
    void onConnectionEvent();
    bool going() const { return !_stopRequested && _connected; }
    int64_t stopwatch() const { return _clock->nowMicros() - _startedUs; }
    int64_t observe(Run& run, const CvStreamRecord& record, int64_t t0);
    void promoteDueSteps(int64_t now);
    void resetScan(Run& run);
    QCoro::Task<void> runLifePlayback(SharedCompletion<void> done);
    QCoro::Task<void> playLoop(std::shared_ptr<Run> run);

    std::shared_ptr<CvStreamSession> _session;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<UniformRandom> _random;
    QMetaObject::Connection _disconnect;
    int64_t _startedUs;
    std::deque<LifeScheduledStep> _steps;
    int64_t _clockOffset = 0;
    std::optional<LifeScheduledStep> _currentStep;
    LifeBoard _board = lifeGlider();
    std::optional<LifeEvolution> _evolution;
    std::optional<int64_t> _lease;
    bool _acquiring = false;
    std::optional<SharedCompletion<void>> _run;
    bool _stopRequested = false;
    bool _disposed = false;
    bool _connected = true;
    int64_t _generationsPerBeat = 4;
    int64_t _beatsPerScan = 16;
    LifeTuning _tuning;
    std::optional<QString> _message;
    LifePlayback _playback = LifePlayback::stopped;
};

using LifePlayback = LifePlayer::LifePlayback;

} // namespace vesk
