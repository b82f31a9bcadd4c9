/*
 * Keeps the newest axis values and gate in _pending and _gate and turns them into frames through
 * flush(), the one caller of send(). Value changes arm a timer that flushes, gate changes flush
 * directly, and nothing goes out unless the stream is live, leased and idle. send() awaits the
 * write, records the frame in _lastSent and flushes again if the gate has moved on. Leasing and
 * the output state belong to _stream.
 */
#include "apps/orbit/orbit_player.h"

#include <QMetaEnum>

namespace vesk {

namespace {

constexpr int64_t coalesceUs = 20'000;

// One row of eight samples, each axis on two neighbouring outputs and the gate on the last two: x
// 1200, y -300, z 0 with the gate on gives 1200, 1200, -300, -300, 0, 0, 5000, 5000.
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

// shared_from_this() sits in a lambda because no shared_ptr owns the object yet while the
// constructor runs.
OrbitPlayer::OrbitPlayer(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock)
    : _clock(std::move(clock)), _sendTimer(_clock),
      _stream(this, std::move(session),
              {
                  .who = QStringLiteral("Orbit"),
                  .claiming = OrbitOutput::connecting,
                  .self = [this] { return shared_from_this(); },
                  .changed = [this] { emit outputChanged(); },
                  .quiet = [this] { resetSend(); },
                  .live = [this] { flush(); },
              })
{}

QString OrbitPlayer::statusText() const
{
    return orbitOutputStatus(output()).value_or(QString());
}

void OrbitPlayer::setValues(OrbitValues values)
{
    if (values != _pending) {
        _pending = values;
    }
    // An active timer is not restarted, so steady movement can't keep pushing the write back.
    if (output() == OrbitOutput::live && !_sendTimer.isActive()) {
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
    // Returning before the cancel leaves the timer ticking, so values that arrive during a write
    // are tried again on a later tick.
    if (output() != OrbitOutput::live || _stream.busy() || !_stream.lease()) {
        return;
    }
    _sendTimer.cancel();
    const Sent frame{_pending, _gate};
    // After resetSend() _lastSent is empty and equals no frame, so the next one goes out even if
    // it is all zero.
    if (frame == _lastSent) {
        return;
    }
    send(frame, _stream.beginWrite());
}

QCoro::Task<void> OrbitPlayer::send(Sent frame, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    const int64_t lease = *_stream.lease();
    bool failed = false;
    try {
        co_await _stream.session().writeCvStreamSamples(lease, frameOf(frame.values, frame.gate));
        if (output() == OrbitOutput::live) {
            _lastSent = frame;
        }
    } catch (...) {
        failed = true;
    }
    // co_await is not allowed inside a catch handler, so the failure is carried out of it in a
    // flag.
    if (failed) {
        co_await _stream.fail();
    }
    _stream.endWrite(done);
    // A gate change that came during the write goes out now.
    if (_gate != (_lastSent ? _lastSent->gate : false)) {
        flush();
    }
}

SharedCompletion<void> OrbitPlayer::start()
{
    return _stream.start();
}

SharedCompletion<void> OrbitPlayer::stop()
{
    return _stream.stop();
}

SharedCompletion<void> OrbitPlayer::dispose()
{
    return _stream.dispose();
}

} // namespace vesk
