#pragma once
// Streams the Flute voice to the eight CV outputs: a frame at once whenever the note or the
// holes change, and every change of breath as a short ramp of timed frames ahead of the
// module's clock, so that breath sounds smooth over a slow connection.

#include "apps/flute/flute_voice.h"
#include "apps/stream/cv_stream_output.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class FlutePlayer : public QObject, public std::enable_shared_from_this<FlutePlayer> {
    Q_OBJECT
    Q_PROPERTY(FluteOutput output READ output NOTIFY outputChanged)
    Q_PROPERTY(QString label READ label NOTIFY outputChanged)
public:
    enum class FluteOutput {
        stopped,
        claiming,
        live,
        stopping,
        disconnected,
        unsupported,
        busy,
        failed
    };
    Q_ENUM(FluteOutput)

    static std::shared_ptr<FlutePlayer> create(std::shared_ptr<CvStreamSession> session,
                                               FluteVoice* voice, std::shared_ptr<Clock> clock);
    // Shares the voice: it lives as long as the player, whose dispose still reads it for the
    // closing silence frame.
    static std::shared_ptr<FlutePlayer> create(std::shared_ptr<CvStreamSession> session,
                                               std::shared_ptr<FluteVoice> voice,
                                               std::shared_ptr<Clock> clock);
    FlutePlayer(std::shared_ptr<CvStreamSession> session, FluteVoice* voice,
                std::shared_ptr<Clock> clock);
    ~FlutePlayer() override;

    FluteOutput output() const { return _stream.output(); }
    QString label() const;
    int64_t extraLeadUs() const { return _extraLeadUs; }

    SharedCompletion<void> start();
    SharedCompletion<void> stop();
    // The voice changed: schedules a send attempt.
    void inputChanged();
    SharedCompletion<void> dispose();

signals:
    void outputChanged();

private:
    struct Due {
        int64_t breath = 0;
        int64_t due = 0;
    };

    int64_t clockUs() const { return _clock->nowMicros() - _startedUs; }
    int64_t deviceNow() const;
    void applySync(const CvStreamRecord& record);
    void drainDue(int64_t now);
    void send();
    void beginWrite(std::vector<std::vector<int64_t>> frames, std::optional<int64_t> start);
    QCoro::Task<void> write(int64_t lease, std::vector<std::vector<int64_t>> frames,
                            std::optional<int64_t> start, SharedCompletion<void> done);
    // One upload and its bookkeeping; false when the player was disconnected meanwhile.
    QCoro::Task<bool> upload(int64_t lease, std::vector<std::vector<int64_t>> frames,
                             std::optional<int64_t> start);
    // The closing frame before the lease goes: the note held, breath and gates off.
    QCoro::Task<void> writeSilence(int64_t lease);

    std::shared_ptr<FluteVoice> _sharedVoice;
    QPointer<FluteVoice> _voice;
    std::shared_ptr<Clock> _clock;
    int64_t _startedUs;
    std::deque<Due> _pending;
    int64_t _appliedLevel = 0;
    std::optional<std::vector<int64_t>> _lastSent;
    int64_t _syncLocalUs = 0;
    int64_t _syncDeviceUs = 0;
    int64_t _freeFrames = 0;
    int64_t _latencyUs = 0;
    int64_t _extraLeadUs = 0;
    int64_t _lastAttemptUs = -1'000'000;
    OneShotTimer _retry;
    QMetaObject::Connection _levelObserver;
    CvStreamOutput<FluteOutput> _stream;
};

using FluteOutput = FlutePlayer::FluteOutput;

QString fluteOutputLabel(FluteOutput output);

} // namespace vesk
