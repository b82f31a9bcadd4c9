#pragma once
// Writes the Theremin's frame to the eight CV outputs at once whenever the note or the pad
// changes, debounced by 20 ms, over a lease of the CV stream.

#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class ThereminPlayer : public QObject, public std::enable_shared_from_this<ThereminPlayer> {
    Q_OBJECT
    Q_PROPERTY(ThereminOutput output READ output NOTIFY outputChanged)
public:
    enum class ThereminOutput {
        stopped,
        claiming,
        live,
        stopping,
        disconnected,
        unsupported,
        busy,
        failed
    };
    Q_ENUM(ThereminOutput)

    using FrameBuilder = std::function<std::vector<int64_t>()>;

    static std::shared_ptr<ThereminPlayer> create(std::shared_ptr<CvStreamSession> session,
                                                  std::shared_ptr<Clock> clock,
                                                  FrameBuilder frameBuilder);
    ThereminPlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock,
                   FrameBuilder frameBuilder);
    ~ThereminPlayer() override;

    ThereminOutput output() const { return _output; }

    SharedCompletion<void> start();
    void inputChanged();
    SharedCompletion<void> stop();
    SharedCompletion<void> dispose();

signals:
    void outputChanged();

private:
    void setOutput(ThereminOutput output);
    void onConnectionEvent();
    void flush();
    QCoro::Task<void> runStart(SharedCompletion<void> done);
    QCoro::Task<void> claim(SharedCompletion<void> done);
    QCoro::Task<void> write(std::vector<int64_t> frame, SharedCompletion<void> done);
    QCoro::Task<void> release();
    QCoro::Task<void> runStop(SharedCompletion<void> inFlight, SharedCompletion<void> done);

    std::shared_ptr<CvStreamSession> _session;
    std::shared_ptr<Clock> _clock;
    FrameBuilder _frameBuilder;
    ThereminOutput _output = ThereminOutput::stopped;
    std::optional<int64_t> _lease;
    std::optional<std::vector<int64_t>> _lastSent;
    OneShotTimer _flushTimer;
    std::optional<SharedCompletion<void>> _inFlight;
    std::optional<SharedCompletion<void>> _stopping;
    QMetaObject::Connection _disconnect;
    bool _disposed = false;
};

using ThereminOutput = ThereminPlayer::ThereminOutput;

QString thereminOutputText(ThereminOutput output);

} // namespace vesk
