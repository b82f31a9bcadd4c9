#include "apps/flute/flute_player.h"

#include "apps/stream/cv_stream_claim.h"
#include "apps/stream/cv_stream_release.h"
#include "apps/stream/dispose_after_stop.h"
#include "apps/stream/module_time.h"
#include "core/protocol/protocol_errors.h"
#include "core/transport/control_transport.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr int64_t attemptSpacingUs = 16'000;
constexpr int64_t rampFrames = 6;
constexpr int64_t rampIntervalUs = 3'000;
constexpr int64_t rampSpanUs = rampFrames * rampIntervalUs;
constexpr int64_t minLeadUs = 8'000;
constexpr int64_t maxLatencyUs = 80'000;
constexpr int64_t maxExtraLeadUs = 64'000;
constexpr size_t breathIndex = 2;

std::vector<int64_t> withBreath(std::vector<int64_t> frame, int64_t breath)
{
    frame[breathIndex] = breath;
    frame[breathIndex + 1] = breath;
    return frame;
}

bool sameNoteAndGates(const std::vector<int64_t>& a, const std::vector<int64_t>& b)
{
    return a[0] == b[0] && std::equal(a.begin() + 4, a.end(), b.begin() + 4, b.end());
}

int64_t halfAway(double x)
{
    return roundToInteger(x).value_or(0);
}

QString who()
{
    return QStringLiteral("Flute");
}

} // namespace

QString fluteOutputLabel(FluteOutput output)
{
    switch (output) {
    case FluteOutput::stopped:
        return QStringLiteral("Output off");
    case FluteOutput::claiming:
        return QStringLiteral("Opening CV Stream…");
    case FluteOutput::live:
        return QStringLiteral("CV 1–8 live");
    case FluteOutput::stopping:
        return QStringLiteral("Releasing CV Stream…");
    case FluteOutput::disconnected:
        return QStringLiteral("Vesk disconnected");
    case FluteOutput::unsupported:
        return QStringLiteral("CV Stream unavailable");
    case FluteOutput::busy:
        return QStringLiteral("CV outputs are in use");
    case FluteOutput::failed:
        return QStringLiteral("CV Stream failed");
    }
    return {};
}

std::shared_ptr<FlutePlayer> FlutePlayer::create(std::shared_ptr<CvStreamSession> session,
                                                 FluteVoice* voice, std::shared_ptr<Clock> clock)
{
    return std::make_shared<FlutePlayer>(std::move(session), voice, std::move(clock));
}

std::shared_ptr<FlutePlayer> FlutePlayer::create(std::shared_ptr<CvStreamSession> session,
                                                 std::shared_ptr<FluteVoice> voice,
                                                 std::shared_ptr<Clock> clock)
{
    auto player = std::make_shared<FlutePlayer>(std::move(session), voice.get(), std::move(clock));
    player->_sharedVoice = std::move(voice);
    return player;
}

FlutePlayer::FlutePlayer(std::shared_ptr<CvStreamSession> session, FluteVoice* voice,
                         std::shared_ptr<Clock> clock)
    : _session(std::move(session)), _voice(voice), _clock(std::move(clock)),
      _startedUs(_clock->nowMicros()), _retry(_clock)
{
    _levelObserver = connect(voice, &FluteVoice::levelChanged, this, [this] { inputChanged(); });
    _disconnect = connect(&_session->connectionEvents(), &ControlTransport::events, this,
                          [this] { onConnectionEvent(); });
}

FlutePlayer::~FlutePlayer()
{
    disconnect(_levelObserver);
    disconnect(_disconnect);
}

QString FlutePlayer::label() const
{
    return fluteOutputLabel(_output);
}

int64_t FlutePlayer::deviceNow() const
{
    return wrap32(_syncDeviceUs + clockUs() - _syncLocalUs);
}

void FlutePlayer::applySync(const CvStreamRecord& record)
{
    _syncLocalUs = clockUs();
    _syncDeviceUs = record.deviceUs;
    _freeFrames = record.freeFrames;
}

void FlutePlayer::drainDue(int64_t now)
{
    while (!_pending.empty() && toSigned32(now - _pending.front().due) >= 0) {
        _appliedLevel = _pending.front().breath;
        _pending.pop_front();
    }
}

void FlutePlayer::setOutput(FluteOutput output)
{
    if (output == _output) {
        return;
    }
    _output = output;
    if (!_disposed) {
        emit outputChanged();
    }
}

void FlutePlayer::onConnectionEvent()
{
    _retry.cancel();
    _lease.reset();
    _pending.clear();
    setOutput(FluteOutput::disconnected);
}

SharedCompletion<void> FlutePlayer::start()
{
    SharedCompletion<void> done;
    runStart(_stopGeneration, done);
    return done;
}

QCoro::Task<void> FlutePlayer::runStart(uint64_t generation, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    if (_stopping) {
        const SharedCompletion<void> stopping = *_stopping;
        co_await stopping;
    }
    if (generation == _stopGeneration && !_disposed && _output != FluteOutput::disconnected &&
        !_inFlight && !_lease) {
        _lastSent.reset();
        _pending.clear();
        _extraLeadUs = 0;
        _latencyUs = 0;
        _appliedLevel = 0;
        setOutput(FluteOutput::claiming);
        SharedCompletion<void> claimed;
        _inFlight = claimed;
        claim(claimed);
        co_await claimed;
        if (_output == FluteOutput::live) {
            send();
        }
    }
    done.complete();
}

QCoro::Task<void> FlutePlayer::claim(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    co_await claimCvStreamLease(_session,
                                CvStreamClaimant<FluteOutput>{
                                    FluteOutput::claiming,
                                    [this] { return _output; },
                                    [this](FluteOutput output) { setOutput(output); },
                                    [this](const CvStreamRecord& granted) {
                                        _lease = granted.lease;
                                        applySync(granted);
                                    },
                                },
                                who());
    _inFlight.reset();
    done.complete();
}

void FlutePlayer::inputChanged()
{
    if (_retry.isPending() || _inFlight || _output != FluteOutput::live) {
        return;
    }
    std::weak_ptr<FlutePlayer> weak = weak_from_this();
    _retry.start(std::max<int64_t>(0, _lastAttemptUs + attemptSpacingUs - clockUs()), [weak] {
        if (auto self = weak.lock()) {
            self->send();
        }
    });
}

void FlutePlayer::send()
{
    if (!_lease || _inFlight || !_voice) {
        return;
    }
    _lastAttemptUs = clockUs();
    const int64_t a = deviceNow();
    drainDue(a);
    std::vector<int64_t> frame = _voice->outputFrame();
    if (frame == _lastSent) {
        return;
    }
    if (!_lastSent || !sameNoteAndGates(frame, *_lastSent)) {
        // The note or a gate changed: at once, with the breath the module plays now; the
        // breath catches up by ramps.
        beginWrite({withBreath(std::move(frame), _appliedLevel)}, std::nullopt);
        return;
    }
    if (_freeFrames < rampFrames) {
        if (_pending.empty()) {
            // No room for a ramp and none queued: the level lands at once, and the reply
            // refreshes the free frames.
            beginWrite({std::move(frame)}, std::nullopt);
        } else {
            inputChanged();
        }
        return;
    }
    const int64_t l = _pending.empty() ? 0 : toSigned32(_pending.back().due - a);
    if (static_cast<int64_t>(_pending.size()) >= rampFrames || l > rampSpanUs) {
        inputChanged();
        return;
    }
    const int64_t base = _pending.empty() ? _appliedLevel : _pending.back().breath;
    const int64_t delta = frame[breathIndex] - base;
    const int64_t lead = std::max(l + 3'000, std::clamp<int64_t>(_latencyUs, 0, maxLatencyUs) +
                                                 _extraLeadUs + minLeadUs);
    const int64_t start = wrap32(a + lead);
    std::vector<std::vector<int64_t>> frames;
    for (int64_t i = 1; i <= rampFrames; ++i) {
        frames.push_back(withBreath(frame, base + halfAway(static_cast<double>(delta * i) /
                                                           static_cast<double>(rampFrames))));
    }
    beginWrite(std::move(frames), start);
}

void FlutePlayer::beginWrite(std::vector<std::vector<int64_t>> frames, std::optional<int64_t> start)
{
    SharedCompletion<void> done;
    _inFlight = done;
    write(*_lease, std::move(frames), start, done);
}

QCoro::Task<bool> FlutePlayer::upload(int64_t lease, std::vector<std::vector<int64_t>> frames,
                                      std::optional<int64_t> start)
{
    auto self = shared_from_this();
    const int64_t t0 = clockUs();
    const std::vector<int64_t> last = frames.back();
    std::vector<int64_t> breaths;
    for (const auto& f : frames) {
        breaths.push_back(f[breathIndex]);
    }
    const CvStreamRecord reply = co_await _session->writeCvStreamSamples(
        lease, std::move(frames), start.value_or(0), start ? rampIntervalUs : 0);
    if (_output == FluteOutput::disconnected) {
        co_return false;
    }
    applySync(reply);
    const int64_t rtt = _syncLocalUs - t0;
    _latencyUs = smoothedUs(_latencyUs, rtt);
    _lastSent = last;
    if (!start) {
        _pending.clear();
        _appliedLevel = last[breathIndex];
    } else {
        _extraLeadUs = std::max<int64_t>(0, _extraLeadUs - 1'000);
        for (size_t i = 0; i < breaths.size(); ++i) {
            _pending.push_back(
                Due{breaths[i], wrap32(*start + static_cast<int64_t>(i) * rampIntervalUs)});
        }
    }
    co_return true;
}

QCoro::Task<void> FlutePlayer::write(int64_t lease, std::vector<std::vector<int64_t>> frames,
                                     std::optional<int64_t> start, SharedCompletion<void> done)
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    std::optional<int> code;
    try {
        co_await upload(lease, std::move(frames), start);
    } catch (const CommandException& e) {
        failure = std::current_exception();
        code = e.code();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && _output == FluteOutput::live) {
        const bool refusedRamp = start && (code == 1 || code == 3 || code == 4);
        bool failed = !refusedRamp;
        if (refusedRamp && _voice) {
            if (code == 1) {
                _extraLeadUs = std::min(std::max(2 * _extraLeadUs, minLeadUs), maxExtraLeadUs);
            }
            // The level jumps half way at once; the next attempt ramps on.
            drainDue(deviceNow());
            std::vector<int64_t> frame = _voice->outputFrame();
            const int64_t half =
                _appliedLevel +
                halfAway(static_cast<double>(frame[breathIndex] - _appliedLevel) / 2.0);
            try {
                // Named first: g++ 12 cannot keep an initializer list across a co_await.
                std::vector<std::vector<int64_t>> jump{withBreath(std::move(frame), half)};
                co_await upload(lease, std::move(jump), std::nullopt);
            } catch (...) {
                failed = true;
            }
        }
        if (failed) {
            co_await fail();
        }
    }
    _inFlight.reset();
    done.complete();
    inputChanged();
}

QCoro::Task<void> FlutePlayer::fail()
{
    auto self = shared_from_this();
    if (_output != FluteOutput::live) {
        co_return;
    }
    _retry.cancel();
    setOutput(FluteOutput::stopping);
    co_await release();
    if (_output != FluteOutput::disconnected && !_stopping) {
        setOutput(FluteOutput::failed);
    }
}

QCoro::Task<void> FlutePlayer::release()
{
    auto self = shared_from_this();
    const std::optional<int64_t> lease = std::exchange(_lease, std::nullopt);
    _pending.clear();
    if (!lease || _output == FluteOutput::disconnected) {
        co_return;
    }
    if (_voice) {
        try {
            std::vector<std::vector<int64_t>> silence{_voice->outputFrame(true)};
            co_await _session->writeCvStreamSamples(*lease, std::move(silence));
        } catch (...) {
            // Silence is a courtesy; the release below matters.
        }
    }
    if (_output != FluteOutput::disconnected) {
        co_await releaseCvStreamLogged(_session, lease, who());
    }
}

SharedCompletion<void> FlutePlayer::stop()
{
    ++_stopGeneration;
    _retry.cancel();
    if (_output == FluteOutput::disconnected || _output == FluteOutput::stopped) {
        return SharedCompletion<void>::completed();
    }
    if (_stopping) {
        return *_stopping;
    }
    setOutput(FluteOutput::stopping);
    SharedCompletion<void> done;
    _stopping = done;
    runStop(done);
    return done;
}

QCoro::Task<void> FlutePlayer::runStop(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    if (_inFlight) {
        const SharedCompletion<void> inFlight = *_inFlight;
        co_await inFlight;
    }
    co_await release();
    if (_output != FluteOutput::disconnected) {
        setOutput(FluteOutput::stopped);
    }
    _stopping.reset();
    done.complete();
}

SharedCompletion<void> FlutePlayer::dispose()
{
    _disposed = true;
    disconnect(_levelObserver);
    SharedCompletion<void> done;
    disconnectAfterStop(shared_from_this(), stop(), _disconnect, done);
    return done;
}

} // namespace vesk
