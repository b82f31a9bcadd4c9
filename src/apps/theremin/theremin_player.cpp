#include "apps/theremin/theremin_player.h"

#include "apps/stream/cv_stream_claim.h"
#include "apps/stream/cv_stream_release.h"
#include "apps/stream/dispose_after_stop.h"
#include "core/transport/control_transport.h"

#include <QMetaEnum>

namespace vesk {

namespace {

constexpr int64_t debounceUs = 20'000;

QString who()
{
    return QStringLiteral("Theremin");
}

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
    : _session(std::move(session)), _clock(std::move(clock)),
      _frameBuilder(std::move(frameBuilder)), _flushTimer(_clock)
{
    _disconnect = connect(&_session->connectionEvents(), &ControlTransport::events, this,
                          [this] { onConnectionEvent(); });
}

ThereminPlayer::~ThereminPlayer()
{
    disconnect(_disconnect);
}

void ThereminPlayer::setOutput(ThereminOutput output)
{
    if (output == _output) {
        return;
    }
    _output = output;
    if (!_disposed) {
        emit outputChanged();
    }
}

void ThereminPlayer::onConnectionEvent()
{
    _lease.reset();
    _flushTimer.cancel();
    setOutput(ThereminOutput::disconnected);
}

SharedCompletion<void> ThereminPlayer::start()
{
    if (_disposed || _output == ThereminOutput::disconnected || _stopping || _inFlight ||
        _output == ThereminOutput::live) {
        return SharedCompletion<void>::completed();
    }
    SharedCompletion<void> done;
    runStart(done);
    return done;
}

QCoro::Task<void> ThereminPlayer::runStart(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    _lastSent.reset();
    setOutput(ThereminOutput::claiming);
    SharedCompletion<void> claimed;
    _inFlight = claimed;
    claim(claimed);
    co_await claimed;
    flush();
    done.complete();
}

QCoro::Task<void> ThereminPlayer::claim(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    co_await claimCvStreamLease(
        _session,
        CvStreamClaimant<ThereminOutput>{
            ThereminOutput::claiming,
            [this] { return _output; },
            [this](ThereminOutput output) { setOutput(output); },
            [this](const CvStreamRecord& granted) { _lease = granted.lease; },
        },
        who());
    _inFlight.reset();
    done.complete();
}

void ThereminPlayer::inputChanged()
{
    if (_output != ThereminOutput::live || _flushTimer.isPending()) {
        return;
    }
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
    if (_output != ThereminOutput::live || !_lease || _inFlight) {
        return;
    }
    _flushTimer.cancel();
    std::vector<int64_t> frame = _frameBuilder();
    if (frame == _lastSent) {
        return;
    }
    SharedCompletion<void> done;
    _inFlight = done;
    write(std::move(frame), done);
}

QCoro::Task<void> ThereminPlayer::write(std::vector<int64_t> frame, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        std::vector<std::vector<int64_t>> frames{frame};
        co_await _session->writeCvStreamSamples(*_lease, std::move(frames));
        if (_output == ThereminOutput::live) {
            _lastSent = std::move(frame);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && _output == ThereminOutput::live) {
        _flushTimer.cancel();
        setOutput(ThereminOutput::stopping);
        co_await release();
        if (_output != ThereminOutput::disconnected && !_stopping) {
            setOutput(ThereminOutput::failed);
        }
    }
    _inFlight.reset();
    done.complete();
    // A change made while the write was in flight found it busy: it goes out now.
    if (!failure && _output == ThereminOutput::live && _frameBuilder() != _lastSent) {
        flush();
    }
}

QCoro::Task<void> ThereminPlayer::release()
{
    auto self = shared_from_this();
    const std::optional<int64_t> lease = std::exchange(_lease, std::nullopt);
    if (lease && _output != ThereminOutput::disconnected) {
        co_await releaseCvStreamLogged(_session, lease, who());
    }
}

SharedCompletion<void> ThereminPlayer::stop()
{
    _flushTimer.cancel();
    if (_output == ThereminOutput::disconnected) {
        return SharedCompletion<void>::completed();
    }
    if (_stopping) {
        return *_stopping;
    }
    if (_inFlight || _lease) {
        setOutput(ThereminOutput::stopping);
        SharedCompletion<void> done;
        _stopping = done;
        runStop(_inFlight.value_or(SharedCompletion<void>::completed()), done);
        return done;
    }
    setOutput(ThereminOutput::stopped);
    return SharedCompletion<void>::completed();
}

QCoro::Task<void> ThereminPlayer::runStop(SharedCompletion<void> inFlight,
                                          SharedCompletion<void> done)
{
    auto self = shared_from_this();
    co_await inFlight;
    co_await release();
    if (_output != ThereminOutput::disconnected) {
        setOutput(ThereminOutput::stopped);
    }
    _stopping.reset();
    done.complete();
}

SharedCompletion<void> ThereminPlayer::dispose()
{
    _disposed = true;
    SharedCompletion<void> done;
    disconnectAfterStop(shared_from_this(), stop(), _disconnect, done);
    return done;
}

} // namespace vesk
