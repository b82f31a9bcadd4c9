/*
 * Runs the Orbit page from motion samples to player output. Becoming visible opens a sample
 * stream; the first accepted sample makes motion live and starts the player, and later ones update
 * its values. Hiding, leaving or losing motion goes through stopOutput, which resets pose,
 * pointers and live state. The future of the latest stop or disposal is kept, and a new start
 * waits for it. Once _leaving is set, nothing starts again.
 */
#include "screens/apps/orbit/orbit_page_state.h"

#include "core/models/cv_stream.h"
#include "platform/async/detached.h"
#include "platform/async/visibility_source.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>

namespace vesk {

QString orbitStatusText(OrbitOutput output, bool motionUnavailable)
{
    if (const auto text = orbitOutputStatus(output)) {
        return *text;
    }
    return motionUnavailable ? QString::fromLatin1(orbitMotionUnavailableText) : QString();
}

OrbitPageState::OrbitPageState(std::shared_ptr<CvStreamSession> session, OrbitSampleSource samples,
                               std::shared_ptr<Clock> clock, std::shared_ptr<GuidePreference> guide,
                               VisibilitySource* visibility, QObject* parent)
    : AppPageState(parent), _session(std::move(session)), _samples(std::move(samples)),
      _clock(std::move(clock)), _guidePreference(std::move(guide)), _visibility(visibility),
      _watchdog(_clock)
{
    createPlayer();
}

OrbitPageState::~OrbitPageState()
{
    teardown();
}

// The connection is kept so that setSession can cut it before the player is replaced. The status
// text reads the player's output, hence the direct link to statusChanged.
void OrbitPageState::createPlayer()
{
    _player = OrbitPlayer::create(_session, _clock);
    _outputObserver =
        connect(_player.get(), &OrbitPlayer::outputChanged, this, &OrbitPageState::statusChanged);
}

void OrbitPageState::start()
{
    // Takes effect once, and not after leaving, so the visibility is never observed twice.
    if (_started || _leaving) {
        return;
    }
    _started = true;
    if (_visibility) {
        _visibilityObserver = connect(_visibility.data(), &VisibilitySource::hiddenChanged, this,
                                      &OrbitPageState::onHiddenChanged);
    }
    // The visibility at start stands for the unknown first state.
    if (!_visibility || !_visibility->isHidden()) {
        startMotion();
    }
    runDetached(readGuide(this, _guidePreference), QStringLiteral("Reading the Orbit guide flag"));
}

// Static, with its arguments by value, because the page may be destroyed while the read is
// suspended. The page is checked again after the wait.
QCoro::Task<void> OrbitPageState::readGuide(QPointer<OrbitPageState> page,
                                            std::shared_ptr<GuidePreference> guide)
{
    if (!guide) {
        co_return;
    }
    const bool seen = co_await guide->readSeen();
    if (!page || page->_leaving || seen) {
        co_return;
    }
    page->openGuide();
}

void OrbitPageState::leaving()
{
    if (_leaving) {
        return;
    }
    // Set before stopping, so that a start still waiting in runStart gives up when it resumes.
    _leaving = true;
    stopMotion();
}

void OrbitPageState::teardown()
{
    QObject::disconnect(_visibilityObserver);
    // The view is going too: nothing is left to hear about the last stop.
    blockSignals(true);
    _leaving = true;
    stopMotion();
    QObject::disconnect(_outputObserver);
    if (_player) {
        _player->dispose();
    }
}

void OrbitPageState::setSession(std::shared_ptr<CvStreamSession> session)
{
    if (_leaving) {
        return;
    }
    _pointers.clear();
    QObject::disconnect(_outputObserver);
    // The new player's start waits on this, so the old one has finished its disposal first.
    _stopFuture = _player->dispose();
    _session = std::move(session);
    createPlayer();
    emit statusChanged();
    // Safe to call without live motion: runStart then returns without starting, and the first
    // sample starts the output later.
    startOutput();
}

void OrbitPageState::onHiddenChanged(bool hidden)
{
    if (_leaving) {
        return;
    }
    if (hidden) {
        stopMotion();
    } else {
        startMotion();
    }
}

void OrbitPageState::startMotion()
{
    if (_leaving || _motion || !_samples) {
        return;
    }
    _motion = _samples();
    if (!_motion) {
        return;
    }
    // Ties the callbacks to this listening. If it is number 1, stopMotion raises the counter to 2
    // and a late event carrying 1 is dropped.
    const uint64_t generation = ++_motionGeneration;
    QPointer<OrbitPageState> self(this);
    const auto current = [self, generation] {
        return self && self->_motion && self->_motionGeneration == generation;
    };
    // The callbacks take a sample, an error and the end of the stream. Only the end cancels the
    // watchdog; after an error the stream stays held, and a further sample can make motion live
    // again.
    _subscription = _motion->listen({
        [self, current](const OrbitSample& s) {
            if (current()) {
                self->sample(s);
            }
        },
        [self, current](std::exception_ptr) {
            if (current()) {
                self->motionLost();
            }
        },
        [self, current] {
            if (current()) {
                self->_watchdog.cancel();
                self->motionLost();
            }
        },
    });
    _watchdogTicks = 0;
    _watchdog.start(watchdogPeriodUs, [this] { watchdogTick(); });
}

// Before the first sample, ticks 1 to 3 pass and the fourth, at 4 * 250 ms = 1 s, reports the
// loss. Once live, a tick reports it if no sample was accepted since the tick before, so a silence
// is noticed after 250 to 500 ms.
void OrbitPageState::watchdogTick()
{
    ++_watchdogTicks;
    // Once samples flowed one silent period is enough; the first sample may take about 1 s.
    if (!_sampleSeen && !_motionUnavailable && (_motionLive || _watchdogTicks > 3)) {
        motionLost();
    }
    _sampleSeen = false;
}

// The stream is left open, so a later sample can clear the flag. The flag also keeps a lasting
// silence from being reported again.
void OrbitPageState::motionLost()
{
    if (_leaving || _motionUnavailable || !_motion) {
        return;
    }
    stopOutput();
    _motionUnavailable = true;
    emit motionChanged();
    emit statusChanged();
}

// Signals motionChanged only if motion was live, and after all state is reset, so listeners read
// the final values.
void OrbitPageState::stopOutput()
{
    const bool wasLive = _motionLive;
    _motionLive = false;
    _sampleSeen = false;
    _attitude.resetAll();
    setDisplay(OrbitRotation::identity());
    emit hitWaveStopped();
    _pointers.clear();
    _stopFuture = _player->stop();
    if (wasLive) {
        emit motionChanged();
    }
}

void OrbitPageState::stopMotion()
{
    _watchdog.cancel();
    if (_motion) {
        // Raised before the stream is let go, which makes its remaining events stale at once.
        ++_motionGeneration;
        // Stream events arrive inside the listening's own signal, so it goes a turn later.
        struct Ended {
            InstrumentStream<OrbitSample>::Subscription subscription;
            std::unique_ptr<InstrumentStream<OrbitSample>> stream;
        };
        // Moving the stream out leaves _motion null, so startMotion can open a new one before the
        // old is destroyed. Without an application object the old one ends with this scope.
        auto ended = std::make_shared<Ended>(Ended{std::move(_subscription), std::move(_motion)});
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [ended]() mutable { ended.reset(); }, Qt::QueuedConnection);
        }
    }
    stopOutput();
    // A page that no longer listens has no missing motion to report, and the next start begins
    // with a clear flag.
    if (_motionUnavailable) {
        _motionUnavailable = false;
        emit motionChanged();
        emit statusChanged();
    }
}

void OrbitPageState::sample(const OrbitSample& sample)
{
    // A rejected sample does not count as seen, so the watchdog treats a run of them as silence.
    if (!_attitude.addSample(sample)) {
        return;
    }
    _sampleSeen = true;
    _player->setValues(cvValues(_attitude.smoothed()));
    if (!_motionLive) {
        _motionLive = true;
        const bool wasUnavailable = _motionUnavailable;
        _motionUnavailable = false;
        emit motionChanged();
        if (wasUnavailable) {
            emit statusChanged();
        }
        // Display time counts from the moment motion goes live, so the first refresh is due one
        // interval later.
        _tickerStartUs = _clock->nowMicros();
        _lastDisplayUs = 0;
        startOutput();
    }
}

void OrbitPageState::startOutput()
{
    runDetached(runStart(this, _player, _stopFuture), QStringLiteral("Starting Orbit"));
}

// Waits for the previous stop, then checks everything again, since the page may have left, lost
// motion or changed its player meanwhile. The shared pointer keeps the player alive during the
// wait.
QCoro::Task<void> OrbitPageState::runStart(QPointer<OrbitPageState> page,
                                           std::shared_ptr<OrbitPlayer> player,
                                           std::optional<SharedCompletion<void>> stopped)
{
    if (stopped) {
        try {
            co_await *stopped;
        } catch (...) {
            // A failed stop still leaves the player free to start again.
        }
    }
    if (!page || page->_leaving || !page->_motionLive || page->_player != player) {
        co_return;
    }
    // The pose may have moved during the wait, so the player starts from the current one.
    player->setValues(cvValues(page->_attitude.smoothed()));
    co_await player->start();
}

void OrbitPageState::frame()
{
    if (!_motionLive) {
        return;
    }
    const int64_t elapsed = _clock->nowMicros() - _tickerStartUs;
    // With frames at 10, 20, 30 and 40 ms the first three are skipped, the fourth passes, and the
    // next is due from 72 ms.
    if (elapsed - _lastDisplayUs < displayIntervalUs) {
        return;
    }
    _lastDisplayUs = elapsed;
    // Tiny movements are not worth a redraw. setDisplay itself compares exactly, so a reset to
    // identity still gets through.
    if (!nearlyEquals(_attitude.smoothed(), _display)) {
        setDisplay(_attitude.smoothed());
    }
}

void OrbitPageState::setDisplay(const OrbitRotation& rotation)
{
    if (rotation != _display) {
        _display = rotation;
        emit displayChanged();
    }
}

QVector4D OrbitPageState::displayVector() const
{
    return QVector4D(float(_display.x), float(_display.y), float(_display.z), float(_display.w));
}

QString OrbitPageState::statusText() const
{
    return orbitStatusText(_player->output(), _motionUnavailable);
}

// Each new pointer opens the gate, and each accepted press restarts the wave, even for a pointer
// already held.
bool OrbitPageState::press(int pointer, int buttons)
{
    if (_guideOpen || buttons != 1) {
        return false;
    }
    if (_pointers.insert(pointer).second) {
        _player->setGate(true);
    }
    emit hitWaveStarted();
    return true;
}

void OrbitPageState::release(int pointer)
{
    // With two fingers down, lifting one leaves the gate open; lifting the second closes it.
    if (_pointers.erase(pointer) > 0 && _pointers.empty()) {
        _player->setGate(false);
    }
}

void OrbitPageState::releaseAll()
{
    // A copy, because release erases from _pointers while this loop runs.
    const std::set<int> pressing = _pointers;
    for (int pointer : pressing) {
        release(pointer);
    }
}

void OrbitPageState::resetPose()
{
    if (!_motionLive) {
        return;
    }
    // Zero values and the identity pose go out at once, without waiting for the next sample or
    // frame.
    _attitude.resetReference();
    _player->setValues({0, 0, 0});
    setDisplay(OrbitRotation::identity());
}

void OrbitPageState::openGuide()
{
    if (_leaving || _guideOpen) {
        return;
    }
    _guideOpen = true;
    // Held pointers are dropped with the gate, so their later releases do nothing. New presses are
    // refused until the guide closes.
    _pointers.clear();
    _player->setGate(false);
    // Marked as seen on opening, so a guide that is never closed still counts.
    if (_guidePreference) {
        runDetached(_guidePreference->markSeen(true),
                    QStringLiteral("Storing the Orbit guide flag"));
    }
    emit guideChanged();
}

void OrbitPageState::closeGuide()
{
    if (_guideOpen) {
        _guideOpen = false;
        emit guideChanged();
    }
}

} // namespace vesk
