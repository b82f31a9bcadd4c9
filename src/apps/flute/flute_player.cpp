/*
 * Turns changes of a FluteVoice into writes on a leased CV stream. A change passes through
 * inputChanged, which spaces the attempts, to send, which compares the voice's current frame with
 * the last one sent and picks an untimed write or a timed ramp. The coroutines write and upload
 * carry it out, and write ends by calling inputChanged again, so the cycle goes on until the frame
 * matches. Ramps rely on an estimate of the module's clock, refreshed from replies, and on
 * _pending and _appliedLevel, a local model of the breath frames still queued and the level
 * already reached.
 */
#include "apps/flute/flute_player.h"

#include "apps/stream/module_time.h"
#include "core/protocol/protocol_exception.h"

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

// Index 1 repeats the pitch and indices 2 and 3 carry the breath, so a change of breath alone
// compares as equal here and can go out as a ramp.
bool sameNoteAndGates(const std::vector<int64_t>& a, const std::vector<int64_t>& b)
{
    return a[0] == b[0] && std::equal(a.begin() + 4, a.end(), b.begin() + 4, b.end());
}

int64_t halfAway(double x)
{
    return roundToInteger(x).value_or(0);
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

// _startedUs and _retry read the _clock member, so _clock must stay declared before them. The self
// callback is a lambda because shared_from_this cannot work until construction has finished.
FlutePlayer::FlutePlayer(std::shared_ptr<CvStreamSession> session, FluteVoice* voice,
                         std::shared_ptr<Clock> clock)
    : _voice(voice), _clock(std::move(clock)), _startedUs(_clock->nowMicros()), _retry(_clock),
      _stream(this, std::move(session),
              {
                  .who = QStringLiteral("Flute"),
                  .claiming = FluteOutput::claiming,
                  .self = [this] { return shared_from_this(); },
                  .changed = [this] { emit outputChanged(); },
                  .quiet =
                      [this] {
                          _retry.cancel();
                          _pending.clear();
                      },
                  .starting =
                      [this] {
                          // Without a last frame, the next send writes note and gates at once with
                          // breath 0, and the breath then ramps up from there.
                          _lastSent.reset();
                          _pending.clear();
                          _extraLeadUs = 0;
                          _latencyUs = 0;
                          _appliedLevel = 0;
                      },
                  .granted = [this](const CvStreamRecord& granted) { applySync(granted); },
                  .live = [this] { send(); },
                  .beforeRelease = [this](int64_t lease) { return writeSilence(lease); },
                  .startAfterStop = true,
              })
{
    _levelObserver = connect(voice, &FluteVoice::levelChanged, this, [this] { inputChanged(); });
}

FlutePlayer::~FlutePlayer()
{
    disconnect(_levelObserver);
}

QString FlutePlayer::label() const
{
    return fluteOutputLabel(output());
}

// Adds the local time passed since the last sync to the module time in that record, wrapped to 32
// bits like the module's clock.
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

// The signed 32-bit difference keeps the comparison right across a wrap: now 10 and due 4294967290
// give 16, so the frame counts as played. Each ramp starts after the last queued frame, so the
// front is the earliest.
void FlutePlayer::drainDue(int64_t now)
{
    while (!_pending.empty() && toSigned32(now - _pending.front().due) >= 0) {
        _appliedLevel = _pending.front().breath;
        _pending.pop_front();
    }
}

SharedCompletion<void> FlutePlayer::start()
{
    return _stream.start();
}

// Changes during a pending retry merge into one send, which reads the voice only when it runs.
// With the last attempt at 100000 and the clock at 105000, the delay is 11000 µs. The timer holds
// a weak pointer, so a waiting retry does not keep the player alive.
void FlutePlayer::inputChanged()
{
    if (_retry.isPending() || _stream.busy() || output() != FluteOutput::live) {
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
    if (!_stream.lease() || _stream.busy() || !_voice) {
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
    // _freeFrames is only as fresh as the last reply and does not grow as queued frames play. That
    // is why a ramp still queued is waited out, and an untimed write then fetches a new count.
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
    // Keeps the queue short so that the breath follows the voice closely. If a ramp was sent at 0
    // with a lead of 28000, its frames fall due from 28000 to 43000; the next ramp can go once the
    // first has played, leaving five frames and l at 15000.
    if (static_cast<int64_t>(_pending.size()) >= rampFrames || l > rampSpanUs) {
        inputChanged();
        return;
    }
    const int64_t base = _pending.empty() ? _appliedLevel : _pending.back().breath;
    const int64_t delta = frame[breathIndex] - base;
    // The first term continues 3 ms after the last queued frame, the second leaves time for the
    // write to arrive. With l at 15000, latency 5000 and no extra lead, the terms are 18000 and
    // 13000, so the ramps join without a gap.
    const int64_t lead = std::max(l + 3'000, std::clamp<int64_t>(_latencyUs, 0, maxLatencyUs) +
                                                 _extraLeadUs + minLeadUs);
    const int64_t start = wrap32(a + lead);
    std::vector<std::vector<int64_t>> frames;
    // From 0 to 5000 the steps are 833, 1667, 2500, 3333, 4167 and 5000. The last step is exactly
    // the target, so _lastSent then equals the voice's frame.
    for (int64_t i = 1; i <= rampFrames; ++i) {
        frames.push_back(withBreath(frame, base + halfAway(static_cast<double>(delta * i) /
                                                           static_cast<double>(rampFrames))));
    }
    beginWrite(std::move(frames), start);
}

// Needs a lease, which send has checked. The returned task is dropped: QCoro tasks start at once,
// and write holds its own reference to the player.
void FlutePlayer::beginWrite(std::vector<std::vector<int64_t>> frames, std::optional<int64_t> start)
{
    write(*_stream.lease(), std::move(frames), start, _stream.beginWrite());
}

// The last frame and the breaths are copied first because the frames are moved into the request.
// Bookkeeping happens only after a reply, so a write that throws leaves _lastSent and _pending as
// they were.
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
    const CvStreamRecord reply = co_await _stream.session().writeCvStreamSamples(
        lease, std::move(frames), start.value_or(0), start ? rampIntervalUs : 0);
    if (output() == FluteOutput::disconnected) {
        co_return false;
    }
    applySync(reply);
    // applySync has just set _syncLocalUs to the arrival time, so it must run before this
    // subtraction.
    const int64_t rtt = _syncLocalUs - t0;
    _latencyUs = smoothedUs(_latencyUs, rtt);
    _lastSent = last;
    // An untimed frame is taken to replace whatever was queued, so the model restarts from its
    // breath.
    if (!start) {
        _pending.clear();
        _appliedLevel = last[breathIndex];
    } else {
        // Each accepted ramp takes 1 ms off the extra lead that refusals built up, so the delay
        // shrinks again slowly.
        _extraLeadUs = std::max<int64_t>(0, _extraLeadUs - 1'000);
        for (size_t i = 0; i < breaths.size(); ++i) {
            _pending.push_back(
                Due{breaths[i], wrap32(*start + static_cast<int64_t>(i) * rampIntervalUs)});
        }
    }
    co_return true;
}

// Failures are noted in variables and handled after the try block, because C++ does not allow
// co_await inside a catch handler.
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
    // Only a timed write refused with one of these codes is recovered from; other failures while
    // live go to fail. Once the output has left live, a failure is ignored.
    if (failure && output() == FluteOutput::live) {
        const bool refusedRamp = start && (code == 1 || code == 3 || code == 4);
        bool failed = !refusedRamp;
        if (refusedRamp && _voice) {
            if (code == 1) {
                // Repeated refusals raise the extra lead from 0 to 8000, 16000, 32000 and at most
                // 64000 µs.
                _extraLeadUs = std::min(std::max(2 * _extraLeadUs, minLeadUs), maxExtraLeadUs);
            }
            // The level jumps half way at once; the next attempt ramps on.
            drainDue(deviceNow());
            std::vector<int64_t> frame = _voice->outputFrame();
            // With 1000 applied and 4000 wanted, the jump lands on 2500. It is untimed, so it
            // cannot miss a due time.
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
            co_await _stream.fail();
        }
    }
    // inputChanged returns early while the stream is busy, so endWrite comes first. The new
    // attempt picks up changes made during the write and stops by itself if nothing differs.
    _stream.endWrite(done);
    inputChanged();
}

QCoro::Task<void> FlutePlayer::writeSilence(int64_t lease)
{
    auto self = shared_from_this();
    if (!_voice) {
        co_return;
    }
    try {
        std::vector<std::vector<int64_t>> silence{_voice->outputFrame(true)};
        co_await _stream.session().writeCvStreamSamples(lease, std::move(silence));
    } catch (...) {
        // Silence is a courtesy; the release after it matters.
    }
}

SharedCompletion<void> FlutePlayer::stop()
{
    return _stream.stop();
}

SharedCompletion<void> FlutePlayer::dispose()
{
    // Cut off first, so that level changes schedule no further sends while the stream shuts down.
    disconnect(_levelObserver);
    return _stream.dispose();
}

} // namespace vesk
