/*
 * Declares a player that must be owned by a shared_ptr, as create() arranges: its coroutines and
 * the stream call shared_from_this(), which throws without such an owner. start(), stop() and
 * dispose() pass straight to the stream member and return completions, inputChanged() asks for a
 * new frame, and outputChanged reports each change of state until dispose.
 */
#pragma once
// Writes the Theremin's frame to the eight CV outputs at once whenever the note or the pad
// changes, debounced by 20 ms, over a lease of the CV stream.

#include "apps/stream/cv_stream_output.h"
#include "core/models/cv_stream.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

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
    // Registers the names that thereminOutputText() looks up through QMetaEnum.
    Q_ENUM(ThereminOutput)

    using FrameBuilder = std::function<std::vector<int64_t>()>;

    static std::shared_ptr<ThereminPlayer> create(std::shared_ptr<CvStreamSession> session,
                                                  std::shared_ptr<Clock> clock,
                                                  FrameBuilder frameBuilder);
    ThereminPlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock,
                   FrameBuilder frameBuilder);

    ThereminOutput output() const { return _stream.output(); }

    SharedCompletion<void> start();
    void inputChanged();
    SharedCompletion<void> stop();
    SharedCompletion<void> dispose();

signals:
    void outputChanged();

private:
    void flush();
    QCoro::Task<void> write(std::vector<int64_t> frame, SharedCompletion<void> done);

    // Must stay declared before _flushTimer, which is constructed from this member; the
    // constructor's argument has been moved from by then.
    std::shared_ptr<Clock> _clock;
    FrameBuilder _frameBuilder;
    // Set when a write succeeds while live, and cleared before each claim.
    std::optional<std::vector<int64_t>> _lastSent;
    OneShotTimer _flushTimer;
    CvStreamOutput<ThereminOutput> _stream;
};

using ThereminOutput = ThereminPlayer::ThereminOutput;

QString thereminOutputText(ThereminOutput output);

} // namespace vesk
