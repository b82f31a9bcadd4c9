#include "apps/orbit/orbit_player.h"

#include "apps/stream/cv_stream_claim.h"
#include "apps/stream/cv_stream_release.h"
#include "apps/stream/dispose_after_stop.h"
#include "core/transport/control_transport.h"

#include <QMetaEnum>

namespace vesk {

namespace {

constexpr int64_t coalesceUs = 20'000;

std::vector<std::vector<int64_t>> frameOf(const OrbitValues& v, bool gate)
{
    const int64_t g = gate ? 5000 : 0;
    return {{v.x, v.x, v.y, v.y, v.z, v.z, g, g}};
}

} // namespace

QString orbitOutputText(OrbitOutput output)
{
    return QStringLiteral("OrbitOutput.") +
           QString::fromLatin1(QMetaEnum::fromType<OrbitOutput>().valueToKey(int(output)));
}

std::optional<QString> orbitOutputStatus(OrbitOutput output)
{
    switch (output) {
    case OrbitOutput::disconnected:
        return QStringLiteral("Vesk disconnected");
    case OrbitOutput::unsupported:
        return QStringLiteral("CV Stream unavailable");
    case OrbitOutput::busy:
        return QStringLiteral("CV outputs in use");
    case OrbitOutput::failed:
        return QStringLiteral("CV output interrupted");
    default:
        return std::nullopt;
    }
}

std::shared_ptr<OrbitPlayer> OrbitPlayer::create(std::shared_ptr<CvStreamSession> session,
                                                 std::shared_ptr<Clock> clock)
{
    return std::make_shared<OrbitPlayer>(std::move(session), std::move(clock));
}

OrbitPlayer::OrbitPlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock)
    : _session(std::move(session)), _clock(std::move(clock)), _sendTimer(_clock)
{
    _disconnect = connect(&_session->connectionEvents(), &ControlTransport::events, this,
                          [this] { onConnectionEvent(); });
}

OrbitPlayer::~OrbitPlayer()
{
    disconnect(_disconnect);
}

QString OrbitPlayer::statusText() const
{
    return orbitOutputStatus(_output).value_or(QString());
}

void OrbitPlayer::setOutput(OrbitOutput output)
{
    if (output == _output) {
        return;
    }
    _output = output;
    if (!_disposed) {
        emit outputChanged();
    }
}

void OrbitPlayer::onConnectionEvent()
{
    _lease.reset();
    resetSend();
    setOutput(OrbitOutput::disconnected);
}

void OrbitPlayer::setValues(OrbitValues values)
{
    if (values != _pending) {
        _pending = values;
    }
    if (_output == OrbitOutput::live && !_sendTimer.isActive()) {
        std::weak_ptr<OrbitPlayer> weak = weak_from_this();
        _sendTimer.start(coalesceUs, [weak] {
            if (auto self = weak.lock()) {
                self->flush();
            }
        });
    }
}

void OrbitPlayer::setGate(bool on)
{
    if (on == _gate) {
        return;
    }
    _gate = on;
    flush();
}

void OrbitPlayer::resetSend()
{
    _sendTimer.cancel();
    _gate = false;
    _lastSent.reset();
    _pending = {};
}

void OrbitPlayer::flush()
{
    if (_output != OrbitOutput::live || _inFlight || !_lease) {
        return;
    }
    _sendTimer.cancel();
    const Sent frame{_pending, _gate};
    if (frame == _lastSent) {
        return;
    }
    SharedCompletion<void> done;
    _inFlight = done;
    send(frame, done);
}

QCoro::Task<void> OrbitPlayer::send(Sent frame, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    const int64_t lease = *_lease;
    std::exception_ptr failure;
    try {
        co_await _session->writeCvStreamSamples(lease, frameOf(frame.values, frame.gate));
        if (_output == OrbitOutput::live) {
            _lastSent = frame;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && _output == OrbitOutput::live) {
        resetSend();
        setOutput(OrbitOutput::stopping);
        co_await releaseLease();
        if (_output != OrbitOutput::disconnected) {
            setOutput(OrbitOutput::failed);
        }
    }
    _inFlight.reset();
    done.complete();
    // A gate change that came during the write goes out now.
    if (_gate != (_lastSent ? _lastSent->gate : false)) {
        flush();
    }
}

SharedCompletion<void> OrbitPlayer::start()
{
    if (_disposed || _output == OrbitOutput::disconnected || _output == OrbitOutput::live ||
        _stopping || _inFlight) {
        return SharedCompletion<void>::completed();
    }
    SharedCompletion<void> done;
    runStart(done);
    return done;
}

QCoro::Task<void> OrbitPlayer::runStart(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    setOutput(OrbitOutput::connecting);
    SharedCompletion<void> claimed;
    _inFlight = claimed;
    claim(claimed);
    co_await claimed;
    flush();
    done.complete();
}

QCoro::Task<void> OrbitPlayer::claim(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    co_await claimCvStreamLease(
        _session,
        CvStreamClaimant<OrbitOutput>{
            OrbitOutput::connecting,
            [this] { return _output; },
            [this](OrbitOutput output) { setOutput(output); },
            [this](const CvStreamRecord& granted) { _lease = granted.lease; },
        },
        QStringLiteral("Orbit"));
    _inFlight.reset();
    done.complete();
}

QCoro::Task<void> OrbitPlayer::releaseLease()
{
    auto self = shared_from_this();
    const std::optional<int64_t> lease = std::exchange(_lease, std::nullopt);
    if (lease && _output != OrbitOutput::disconnected) {
        co_await releaseCvStreamLogged(_session, lease, QStringLiteral("Orbit"));
    }
}

SharedCompletion<void> OrbitPlayer::stop()
{
    resetSend();
    if (_output == OrbitOutput::disconnected) {
        return SharedCompletion<void>::completed();
    }
    if (_stopping) {
        return *_stopping;
    }
    if (_inFlight || _lease) {
        setOutput(OrbitOutput::stopping);
        SharedCompletion<void> done;
        _stopping = done;
        runStop(_inFlight.value_or(SharedCompletion<void>::completed()), done);
        return done;
    }
    setOutput(OrbitOutput::stopped);
    return SharedCompletion<void>::completed();
}

QCoro::Task<void> OrbitPlayer::runStop(SharedCompletion<void> inFlight, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    co_await inFlight;
    co_await releaseLease();
    if (_output != OrbitOutput::disconnected) {
        setOutput(OrbitOutput::stopped);
    }
    _stopping.reset();
    done.complete();
}

SharedCompletion<void> OrbitPlayer::dispose()
{
    _disposed = true;
    SharedCompletion<void> done;
    disconnectAfterStop(shared_from_this(), stop(), _disconnect, done);
    return done;
}

} // namespace vesk
