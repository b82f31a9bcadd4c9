/*
 * Sends frames to the module while the stream is live, with at most one write under way. Going
 * live flushes at once, and input changes flush through a timer. flush() builds the current frame
 * and hands it to write() unless it equals the last one sent. The stream object holds the lease
 * and the output state, and calls back here through the lambdas given in the constructor.
 */
#include "apps/theremin/theremin_player.h"

#include <QMetaEnum>

namespace vesk {

namespace {

constexpr int64_t debounceUs = 20'000;

} // namespace

QString thereminOutputText(ThereminOutput output)
{
    return QStringLiteral("ThereminOutput.") +
           QString::fromLatin1(QMetaEnum::fromType<ThereminOutput>().valueToKey(int(output)));
}

std::shared_ptr<ThereminPlayer> ThereminPlayer::create(std::shared_ptr<CvStreamSession> session,
                                                       std::shared_ptr<Clock> clock,
                                                       FrameBuilder frameBuilder)
{
    return std::make_shared<ThereminPlayer>(std::move(session), std::move(clock),
                                            std::move(frameBuilder));
}

ThereminPlayer::ThereminPlayer(std::shared_ptr<CvStreamSession> session,
                               std::shared_ptr<Clock> clock, FrameBuilder frameBuilder)
    : _clock(std::move(clock)), _frameBuilder(std::move(frameBuilder)), _flushTimer(_clock),
      _stream(this, std::move(session),
              {
                  .who = QStringLiteral("Theremin"),
                  .claiming = ThereminOutput::claiming,
                  .self = [this] { return shared_from_this(); },
                  .changed = [this] { emit outputChanged(); },
                  .quiet = [this] { _flushTimer.cancel(); },
                  .starting = [this] { _lastSent.reset(); },
                  .live = [this] { flush(); },
              })
{}

SharedCompletion<void> ThereminPlayer::start()
{
    return _stream.start();
}

void ThereminPlayer::inputChanged()
{
    if (output() != ThereminOutput::live || _flushTimer.isPending()) {
        return;
    }
    // The timer holds a weak pointer, so a pending flush does not keep the player alive. Later
    // changes do not push the timer back: changes at 0, 5 and 15 ms give one frame at 20 ms, built
    // from the state at that time.
    std::weak_ptr<ThereminPlayer> weak = weak_from_this();
    // The fired timer reads as not pending, so the next change arms it again.
    _flushTimer.start(debounceUs, [weak] {
        if (auto self = weak.lock()) {
            self->flush();
        }
    });
}

void ThereminPlayer::flush()
{
    if (output() != ThereminOutput::live || !_stream.lease() || _stream.busy()) {
        return;
    }
    _flushTimer.cancel();
    std::vector<int64_t> frame = _frameBuilder();
    // _lastSent is empty after each claim begins, and an empty optional equals no frame, so the
    // first frame of a run is sent.
    if (frame == _lastSent) {
        return;
    }
    write(std::move(frame), _stream.beginWrite());
}

QCoro::Task<void> ThereminPlayer::write(std::vector<int64_t> frame, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    bool failed = false;
    try {
        // Copied, since the frame is still needed for _lastSent once the write succeeds.
        std::vector<std::vector<int64_t>> frames{frame};
        co_await _stream.session().writeCvStreamSamples(*_stream.lease(), std::move(frames));
        if (output() == ThereminOutput::live) {
            _lastSent = std::move(frame);
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // Runs before endWrite(), so the stream stays busy until the lease is released, and a stop
        // that comes meanwhile waits for that.
        co_await _stream.fail();
    }
    _stream.endWrite(done);
    // A change made while the write was in flight found it busy: it goes out now.
    if (!failed && output() == ThereminOutput::live && _frameBuilder() != _lastSent) {
        flush();
    }
}

SharedCompletion<void> ThereminPlayer::stop()
{
    return _stream.stop();
}

SharedCompletion<void> ThereminPlayer::dispose()
{
    return _stream.dispose();
}

} // namespace vesk
