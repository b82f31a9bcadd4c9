/*
 * Connects the depth camera, the XY pad and the tuning to a player that sends frames to the CV
 * stream session. Depth frames pass through the tracker into the shared Input, pad events write to
 * the same Input, and the player's callback builds its frames from it. start() must be called once
 * to begin; after that, visibility changes start and stop playing. Stops and disposals leave a
 * completion that the next start waits for. Once _closing is set, nothing starts playing again.
 */
#include "screens/apps/theremin/theremin_page_state.h"

#include "core/models/cv_stream.h"
#include "platform/async/detached.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/channel_error.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

const std::array<const char*, 12> rootNameTable = {"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
constexpr int scaleCount = 7;

} // namespace

QString thereminStatusText(ThereminOutput output, const std::optional<QString>& status)
{
    // Only the four trouble states have a text of their own; in any other state the camera's
    // message shows, or nothing.
    switch (output) {
    case ThereminOutput::disconnected:
        return QStringLiteral("Vesk disconnected");
    case ThereminOutput::unsupported:
        return QStringLiteral("CV Stream unavailable");
    case ThereminOutput::busy:
        return QStringLiteral("CV outputs in use");
    case ThereminOutput::failed:
        return QStringLiteral("CV output interrupted");
    default:
        return status.value_or(QString());
    }
}

QString thereminErrorText(const std::exception_ptr& error)
{
    // Rethrowing is the way to sort an exception_ptr by type, so error must not be null. A
    // ChannelError with another code falls through to the interrupted text, as unknown exceptions
    // do.
    try {
        std::rethrow_exception(error);
    } catch (const ChannelError& e) {
        if (e.code() == QLatin1String("permission")) {
            return QString::fromLatin1(thereminPermissionText);
        }
        if (e.code() == QLatin1String("unavailable")) {
            return QString::fromLatin1(thereminUnavailableText);
        }
    } catch (const NotImplemented&) {
        return QString::fromLatin1(thereminUnavailableText);
    } catch (...) {
    }
    return QString::fromLatin1(thereminInterruptedText);
}

std::optional<QPointF> thereminPadPosition(QPointF local, QSizeF size)
{
    // A pad without extent would divide by zero.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return std::nullopt;
    }
    // On a 200 by 100 pad the point (50, 25) gives (0.25, 0.75). Clamping lets a drag that leaves
    // the pad stay at its edge.
    return QPointF(std::clamp(local.x() / size.width(), 0.0, 1.0),
                   std::clamp(1.0 - local.y() / size.height(), 0.0, 1.0));
}

ThereminPageState::ThereminPageState(std::shared_ptr<CvStreamSession> session,
                                     DepthFrameSource depthFrames, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<GuidePreference> tutorial,
                                     VisibilitySource* visibility, QObject* parent)
    : AppPageState(parent), _session(std::move(session)), _depthFrames(std::move(depthFrames)),
      _clock(std::move(clock)), _tutorial(std::move(tutorial)), _visibility(visibility),
      _input(
          std::make_shared<Input>(Input{QPointF(0, 0), ThereminPitch(0, 2, ThereminScale::major)}))
{
    createPlayer();
}

ThereminPageState::~ThereminPageState()
{
    teardown();
}

void ThereminPageState::start()
{
    if (_started || _closing) {
        return;
    }
    _started = true;
    if (_visibility) {
        _visibilityObserver = connect(_visibility.data(), &VisibilitySource::hiddenChanged, this,
                                      &ThereminPageState::onHiddenChanged);
    }
    // The visibility at start stands for the unknown first state.
    if (!_visibility || !_visibility->isHidden()) {
        startPlaying();
    }
    runDetached(readTutorial(this, _tutorial),
                QStringLiteral("Reading the Theremin tutorial flag"));
}

QCoro::Task<void> ThereminPageState::readTutorial(QPointer<ThereminPageState> page,
                                                  std::shared_ptr<GuidePreference> tutorial)
{
    if (!tutorial) {
        co_return;
    }
    // The page may be destroyed or closing by the time the read completes, hence the QPointer and
    // the check after it. The coroutine is static and holds its own copies of its arguments, so it
    // doesn't depend on the page being alive.
    const bool seen = co_await tutorial->readSeen();
    if (!page || page->_closing || seen) {
        co_return;
    }
    page->openTutorial();
}

void ThereminPageState::leaving()
{
    // Set before stopping, so that a later visibility change can't start playing again.
    _closing = true;
    stopPlaying();
}

void ThereminPageState::teardown()
{
    QObject::disconnect(_visibilityObserver);
    _closing = true;
    // Disconnected before dispose(), so an output change during disposal doesn't call back into a
    // page that is being destroyed.
    QObject::disconnect(_outputObserver);
    stopDepth();
    if (_player) {
        _player->dispose();
    }
}

void ThereminPageState::createPlayer()
{
    // The callback holds the input weakly and returns an empty frame once it is gone. It doesn't
    // capture the page itself.
    std::weak_ptr<Input> input = _input;
    _player = ThereminPlayer::create(_session, _clock, [input]() -> std::vector<int64_t> {
        const auto in = input.lock();
        return in ? thereminFrame(in->pad.x(), in->pad.y(), in->pitch) : std::vector<int64_t>{};
    });
    _outputObserver = connect(_player.get(), &ThereminPlayer::outputChanged, this,
                              &ThereminPageState::onOutputChanged);
}

void ThereminPageState::setSession(std::shared_ptr<CvStreamSession> session)
{
    if (_closing) {
        return;
    }
    stopDepth();
    QObject::disconnect(_outputObserver);
    // The old player's disposal replaces any earlier stop as the completion that runStart waits
    // for, so the new player starts only after the old one has finished with its session.
    _playerStopped = _player->dispose();
    _session = std::move(session);
    createPlayer();
    emit statusChanged();
    if (_active) {
        startPlaying();
    }
}

void ThereminPageState::startPlaying()
{
    if (_closing) {
        return;
    }
    _active = true;
    startDepth();
    runDetached(runStart(this, _player, _playerStopped), QStringLiteral("Starting Theremin"));
}

QCoro::Task<void> ThereminPageState::runStart(QPointer<ThereminPageState> page,
                                              std::shared_ptr<ThereminPlayer> player,
                                              std::optional<SharedCompletion<void>> stopped)
{
    if (stopped) {
        try {
            co_await *stopped;
        } catch (...) {
            // A failed stop still leaves the player free to start again.
        }
    }
    // Everything may have changed during the wait: the page may be gone, hidden or closing, or
    // setSession may have replaced the player. Only the player that is still current is started.
    if (!page || !page->_active || page->_closing || page->_player != player) {
        co_return;
    }
    co_await player->start();
}

void ThereminPageState::stopPlaying()
{
    // Clearing _active also cancels a runStart that is still waiting, as it checks the flag after
    // its wait.
    _active = false;
    _activePointer.reset();
    stopDepth();
    // Kept so that a quick hide and show waits for this stop before starting again.
    _playerStopped = _player->stop();
}

void ThereminPageState::onHiddenChanged(bool hidden)
{
    if (hidden) {
        stopPlaying();
    } else {
        startPlaying();
    }
}

void ThereminPageState::startDepth()
{
    // An existing stream is kept, so repeated calls don't open a second one. While the output is
    // disconnected the camera stays off.
    if (_depth || !_depthFrames || _player->output() == ThereminOutput::disconnected) {
        return;
    }
    if (_status) {
        _status.reset();
        emit statusChanged();
    }
    _depth = _depthFrames();
    if (!_depth) {
        return;
    }
    // Each listening carries its own number. If this one is 1, stopDepth raises the counter to 2
    // and the next start to 3, so a late event still holding 1 is dropped by current().
    const uint64_t generation = ++_depthGeneration;
    QPointer<ThereminPageState> self(this);
    const auto current = [self, generation] {
        return self && self->_depth && self->_depthGeneration == generation;
    };
    _subscription = _depth->listen({
        [self, current](const ThereminDepthFrame& frame) {
            if (current()) {
                self->frameStep(frame);
            }
        },
        [self, current](std::exception_ptr error) {
            if (current()) {
                self->stopDepth(thereminErrorText(error));
            }
        },
        [self, current] {
            if (current()) {
                self->stopDepth(QString::fromLatin1(thereminInterruptedText));
            }
        },
    });
}

void ThereminPageState::stopDepth(std::optional<QString> message)
{
    if (_depth) {
        ++_depthGeneration;
        // Stream events arrive inside the listening's own signal, so it goes a turn later.
        struct Ended {
            InstrumentStream<ThereminDepthFrame>::Subscription subscription;
            std::unique_ptr<InstrumentStream<ThereminDepthFrame>> stream;
        };
        // Moving _depth out leaves it null, so depthListening() is false at once although the
        // stream is destroyed later. Without an application object there is no queue, and both are
        // released when this function returns.
        auto ended = std::make_shared<Ended>(Ended{std::move(_subscription), std::move(_depth)});
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [ended]() mutable { ended.reset(); }, Qt::QueuedConnection);
        }
    }
    // The next listening must not begin with the distance from the last one.
    _tracker.reset();
    // Called without a message, this clears an earlier camera error.
    if (_status != message) {
        _status = std::move(message);
        emit statusChanged();
    }
}

void ThereminPageState::onOutputChanged()
{
    if (_player->output() == ThereminOutput::disconnected) {
        stopDepth();
    }
    emit statusChanged();
}

void ThereminPageState::frameStep(const ThereminDepthFrame& frame)
{
    _tracker.track(frame, _smoothing);
    pitchStep(false);
}

void ThereminPageState::pitchStep(bool tuningChanged)
{
    if (const auto& distance = _tracker.distance()) {
        // Without a distance the pitch is left as it was, so the last note holds.
        _input->pitch.update(*distance);
    }
    const ThereminPitch& pitch = _input->pitch;
    // This comparison needs the old _note, so it must come before the update below. The player
    // hears only of a new note or tuning; a change in progress alone goes to the display.
    if (tuningChanged || pitch.note() != _note) {
        _player->inputChanged();
    }
    const std::pair<int, double> zone{pitch.degree(), pitch.progress()};
    if (pitch.note() != _note || zone != _zone) {
        _note = pitch.note();
        _zone = zone;
        emit pitchChanged();
    }
}

QString ThereminPageState::statusText() const
{
    return thereminStatusText(_player->output(), _status);
}

void ThereminPageState::setSmoothing(double smoothing)
{
    smoothing = std::clamp(smoothing, 0.0, 1.0);
    if (smoothing != _smoothing) {
        _smoothing = smoothing;
        emit smoothingChanged();
    }
}

QString ThereminPageState::smoothingAnnouncement(double value)
{
    // 0.35 reads as "35%".
    return QString::number(std::lround(value * 100)) + QLatin1Char('%');
}

QString ThereminPageState::smoothingText() const
{
    return QStringLiteral("Smoothing  ") + smoothingAnnouncement(_smoothing);
}

QString ThereminPageState::rootName() const
{
    return QString::fromLatin1(rootNameTable[static_cast<size_t>(root() % 12)]);
}

QStringList ThereminPageState::rootNames()
{
    QStringList names;
    for (const char* name : rootNameTable) {
        names.append(QString::fromLatin1(name));
    }
    return names;
}

QStringList ThereminPageState::scaleLabels()
{
    QStringList labels;
    // The index is cast straight to the enum, here and in tune(), so scaleCount must match the
    // scales and their values must run from 0 without gaps.
    for (int i = 0; i < scaleCount; ++i) {
        labels.append(thereminScaleLabel(static_cast<ThereminScale>(i)));
    }
    return labels;
}

void ThereminPageState::tune(int root, int scaleIndex, int octaves)
{
    // This refers to the object that is overwritten below, so the kept values are read out first.
    const ThereminPitch& old = _input->pitch;
    const int newRoot = root >= 0 && root < 12 ? root : old.root();
    const ThereminScale newScale = scaleIndex >= 0 && scaleIndex < scaleCount
                                       ? static_cast<ThereminScale>(scaleIndex)
                                       : old.scale();
    const int newOctaves = octaves >= 1 && octaves <= 3 ? octaves : old.octaves();
    _input->pitch = ThereminPitch(newRoot, newOctaves, newScale);
    emit tuningChanged();
    // The new pitch object takes up the tracked distance here. Passing true informs the player
    // even if the note number stays the same.
    pitchStep(true);
}

bool ThereminPageState::padPressed(int pointer, int buttons, QPointF local, QSizeF size)
{
    // The first pointer owns the pad until its release; further fingers and other buttons are
    // refused. A pad without extent is refused too, so no pointer is captured without a position.
    if (_activePointer || buttons != 1 || !thereminPadPosition(local, size)) {
        return false;
    }
    _activePointer = pointer;
    setPosition(local, size);
    return true;
}

void ThereminPageState::padMoved(int pointer, QPointF local, QSizeF size)
{
    if (_activePointer == pointer) {
        setPosition(local, size);
    }
}

void ThereminPageState::padReleased(int pointer)
{
    // Only the ownership ends; the pad keeps its last position and the player goes on using it.
    if (_activePointer == pointer) {
        _activePointer.reset();
    }
}

void ThereminPageState::setPosition(QPointF local, QSizeF size)
{
    const auto position = thereminPadPosition(local, size);
    if (!position || *position == _input->pad) {
        return;
    }
    // Stored before both notifications, so whoever reads the pad in response sees the new
    // position.
    _input->pad = *position;
    emit padChanged();
    _player->inputChanged();
}

void ThereminPageState::openTutorial()
{
    if (_tutorialVisible) {
        return;
    }
    // A drag in progress ends here, and its later moves are ignored until a new press.
    _activePointer.reset();
    _tutorialVisible = true;
    emit tutorialChanged();
    if (_tutorial) {
        // Marked as seen on opening, not on closing, so leaving the page with the tutorial open
        // still counts as the first visit.
        runDetached(_tutorial->markSeen(true),
                    QStringLiteral("Storing the Theremin tutorial flag"));
    }
}

void ThereminPageState::closeTutorial()
{
    if (_tutorialVisible) {
        _tutorialVisible = false;
        emit tutorialChanged();
    }
}

} // namespace vesk
