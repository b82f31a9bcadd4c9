/*
 * Turns input on the Sketch page into changes of a shared pattern and commands to a player, and
 * turns their change notices back into signals for QML. Pointer positions become step and
 * millivolt samples, which are joined into segments of the open track. The tutorial stores one
 * lesson but derives what is on screen from that lesson and the player's state, so both player and
 * pattern changes also announce the lesson. Playback begun during the tutorial carries a flag,
 * which decides whether moving back, finishing or leaving the page stops it. observe() makes the
 * connections and release() undoes them.
 */
#include "screens/apps/sketch/sketch_page_state.h"

#include "platform/async/detached.h"
#include "screens/apps/speed_text.h"
#include "ui/guide_preference.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace vesk {

// The cards stand in the order of the enum. No step stores the stop lesson; its card appears
// through shownLesson() while the play lesson is playing.
const std::array<LessonCard<SketchLesson>, 6> sketchLessons{{
    {SketchLesson::intro, "Learn Sketch",
     "Draw on the current Pattern, set its speed, and play it through the module\u2019s CV "
     "outputs. Use the tools to create and edit your musical ideas."},
    {SketchLesson::track, "Choose a track", "Tap a CV track to open its voltage canvas."},
    {SketchLesson::length, "Set the speed",
     "Choose a different Speed. At \u00d71, the loop takes four Sync beats. Double-click the "
     "multiplier to enter a custom speed."},
    {SketchLesson::play, "Play your curve",
     "With the main Sync clock running, tap Play to send your Pattern to CV Out."},
    {SketchLesson::stop, "Stop playback", "Watch the playhead, then tap Stop to release CV Out."},
    {SketchLesson::done, "Ready to sketch",
     "Use Follow Sync Start/Stop to let your Sync source control playback. The trash icon "
     "clears the current Pattern."},
}};

std::optional<std::pair<int64_t, int64_t>> sketchCanvasSample(QPointF point, QSizeF canvas)
{
    // A canvas without area would divide by zero.
    if (!(canvas.width() > 0) || !(canvas.height() > 0) || !std::isfinite(point.x()) ||
        !std::isfinite(point.y())) {
        return std::nullopt;
    }
    // Clamping keeps a drag that runs off the canvas on its nearest edge instead of dropping it.
    const double x = std::clamp(point.x() / canvas.width(), 0.0, 1.0);
    const double y = std::clamp(point.y() / canvas.height(), 0.0, 1.0);
    // std::round takes halves away from zero.
    const auto step = static_cast<int64_t>(std::round(x * double(sketchSteps)));
    // The top is +5000 and y grows downwards: a point a quarter of the way down gives 5000 - 2500
    // = 2500 mV.
    const auto mv = static_cast<int64_t>(std::round(5000.0 - y * 10000.0));
    return std::make_pair(step, mv);
}

// --- Speed control ---

SketchSpeedControl::SketchSpeedControl(std::shared_ptr<SketchPattern> pattern, QObject* parent)
    : QObject(parent), _pattern(std::move(pattern))
{
    // The button text is read from the pattern, so a loop length set elsewhere must refresh it
    // too.
    connect(_pattern.get(), &SketchPattern::changed, this, &SketchSpeedControl::changed);
}

int SketchSpeedControl::doubleTapInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

QString SketchSpeedControl::buttonText() const
{
    return QStringLiteral("\u00d7") + speedRatioText(_pattern->loopBeats(), base);
}

QString SketchSpeedControl::presetText(int index)
{
    if (index < 0 || index >= int(presets.size())) {
        return {};
    }
    return QStringLiteral("\u00d7") + speedRatioText(presets[size_t(index)], base);
}

void SketchSpeedControl::choosePreset(int index)
{
    if (index < 0 || index >= int(presets.size())) {
        return;
    }
    _menuOpen = false;
    _pattern->setLoopBeats(presets[size_t(index)]);
    // Announces the closed menu itself, whatever the pattern emits for the new length.
    emit changed();
}

void SketchSpeedControl::toggleMenu()
{
    // The menu stays shut during text entry; edit() closes it for the same reason, so the two are
    // not open together.
    if (_editing) {
        return;
    }
    _menuOpen = !_menuOpen;
    emit changed();
}

void SketchSpeedControl::closeMenu()
{
    if (_menuOpen) {
        _menuOpen = false;
        emit changed();
    }
}

void SketchSpeedControl::edit()
{
    _menuOpen = false;
    // The text is captured once here. What the user types afterwards comes back through finish(),
    // not through this field.
    _fieldText = speedRatioText(_pattern->loopBeats(), base);
    _invalid = false;
    _editing = true;
    emit changed();
}

// A valid text is committed and closes the field. An invalid one is dropped when leaving, which
// keeps the old speed, and otherwise leaves the field open and marked invalid.
void SketchSpeedControl::finish(const QString& text, bool leaving)
{
    // Ignores a second ending, such as a loss of focus after the text was already accepted or
    // cancelled.
    if (!_editing) {
        return;
    }
    const std::optional<int64_t> beats = parseSpeed(text, base);
    if (beats) {
        // The field is closed before the pattern changes, so a listener reached by that change
        // already sees editing as over.
        _editing = false;
        _invalid = false;
        _pattern->setLoopBeats(*beats);
    } else if (leaving) {
        _editing = false;
        _invalid = false;
    } else {
        _invalid = true;
    }
    emit changed();
}

void SketchSpeedControl::cancel()
{
    if (!_editing) {
        return;
    }
    _editing = false;
    _invalid = false;
    emit changed();
}

// --- Page ---

SketchPageState::SketchPageState(std::shared_ptr<CvStreamSession> session,
                                 std::shared_ptr<SketchPattern> pattern,
                                 std::shared_ptr<Clock> clock,
                                 std::shared_ptr<GuidePreference> tutorial, QObject* parent)
    : PlayerPageState(std::move(clock), std::move(tutorial), QStringLiteral("tutorial"), parent),
      _pattern(std::move(pattern)),
      _player(SketchPlayer::create(std::move(session), _pattern, this->clock())), _speed(_pattern)
{}

SketchPageState::~SketchPageState()
{
    // Disposing must happen here: in the base destructor virtual calls no longer reach this
    // class's overrides and its members are gone.
    dispose();
}

void SketchPageState::observe()
{
    _player.watch(this, &SketchPageState::_onPlayer);
    _patternObserver =
        connect(_pattern.get(), &SketchPattern::changed, this, &SketchPageState::_onPattern);
}

void SketchPageState::leaving()
{
    // Stops playback that still carries the tutorial flag; anything else that is playing is left
    // to the base class.
    _stopTutorialPlayback();
    PlayerPageState::leaving();
}

void SketchPageState::release()
{
    QObject::disconnect(_patternObserver);
    // The pattern stays with the drafts.
    _player.dispose();
}

void SketchPageState::_onPlayer()
{
    if (disposed()) {
        return;
    }
    // The playhead is brought up to date before the signals go out, and returns to the start in
    // every state but playing.
    if (!playing()) {
        _setPosition(0.0);
    } else {
        _updatePlayhead();
    }
    emit playerChanged();
    // The shown lesson, its text and its completion depend on the player's state as well as on the
    // stored lesson.
    emit lessonChanged();
}

void SketchPageState::_onPattern()
{
    emit patternChanged();
    // Drawing content or changing the loop length can complete a lesson.
    emit lessonChanged();
}

void SketchPageState::_updatePlayhead()
{
    if (disposed()) {
        return;
    }
    // The player may have no playhead yet even while playing; the start of the loop is shown then.
    _setPosition(playing() ? _player->playhead().value_or(0.0) : 0.0);
}

void SketchPageState::_setPosition(double position)
{
    // The ticker calls this once a frame, so an unchanged position must not wake the bindings.
    if (position == _position) {
        return;
    }
    _position = position;
    emit playheadChanged();
}

int SketchPageState::divisions() const
{
    // Caps the grid at 16 divisions: a loop of 64 beats shows 16, a loop of 2 shows 2. The minimum
    // is taken before narrowing to int.
    return static_cast<int>(std::min<int64_t>(_pattern->loopBeats(), 16));
}

int SketchPageState::laneMask() const
{
    int mask = 0;
    for (size_t i = 0; i < sketchTrackCount; ++i) {
        if (_pattern->lanes()[i]) {
            // Lanes on the first and third tracks give 1 + 4 = 5.
            mask |= 1 << i;
        }
    }
    return mask;
}

// Waiting for the transport counts as idle, while starting, waiting for Sync and stopping count as
// active.
bool SketchPageState::playbackActive() const
{
    const SketchPlayback s = _player->state();
    return s != SketchPlayback::stopped && s != SketchPlayback::waitingForTransport;
}

bool SketchPageState::playEnabled() const
{
    // With Follow Sync on, the transport is in charge, and a stop under way has to end before the
    // button works again.
    return available() && !followSync() && _player->state() != SketchPlayback::stopping;
}

QString SketchPageState::statusText() const
{
    // A lost connection outranks a player error, and an error outranks the state's own text.
    if (!available()) {
        return QStringLiteral("Control disconnected");
    }
    if (_player->error()) {
        return *_player->error();
    }
    switch (_player->state()) {
    case SketchPlayback::starting:
        return QStringLiteral("Connecting to CV Out\u2026");
    case SketchPlayback::waitingForSync:
        return QStringLiteral("Waiting for Sync\u2026");
    case SketchPlayback::waitingForTransport:
        return QStringLiteral("Waiting for Sync Start\u2026");
    case SketchPlayback::playing:
        return QStringLiteral("Following Sync");
    case SketchPlayback::stopping:
        return QStringLiteral("Stopping\u2026");
    case SketchPlayback::stopped:
        break;
    }
    return {};
}

// --- Playback ---

void SketchPageState::pressPlay()
{
    if (!playEnabled()) {
        return;
    }
    // Stopping cannot get here because playEnabled() excludes it, so a press ends a start, a wait
    // for Sync or running playback.
    if (playbackActive()) {
        _stopPlayback();
    } else {
        _play();
    }
}

void SketchPageState::_play()
{
    if (disposed()) {
        return;
    }
    if (_guide.shown()) {
        // Marks the playback as the tutorial's, so that going back, finishing or leaving the page
        // will stop it.
        _tutorialPlayback = true;
    }
    _player->play();
}

void SketchPageState::_stopPlayback()
{
    if (disposed()) {
        return;
    }
    // The stored lesson: while playing it is shown as `stop`.
    const bool playLesson =
        _guide.lesson() == SketchLesson::play && _player->state() == SketchPlayback::playing;
    _tutorialPlayback = false;
    // The lesson and state were sampled above because the stop changes the state. The task shares
    // ownership of the player but holds the page through a guarded pointer.
    runDetached(_awaitStop(this, _player.shared(), playLesson), QStringLiteral("Stopping Sketch"));
}

QCoro::Task<void> SketchPageState::_awaitStop(QPointer<SketchPageState> page,
                                              std::shared_ptr<SketchPlayer> player, bool playLesson)
{
    co_await player->stop();
    // The page may have been destroyed or disposed during the wait, so it is checked before any
    // use.
    if (!page || page->disposed() || !playLesson) {
        co_return;
    }
    page->_playLessonComplete = true;
    emit page->lessonChanged();
}

void SketchPageState::_toggleFollowSync()
{
    if (!available()) {
        return;
    }
    // From here on the playback no longer counts as the tutorial's, so finishing the tutorial will
    // not stop it.
    _tutorialPlayback = false;
    _player->setFollowSync(!_player->followSync());
}

void SketchPageState::_stopTutorialPlayback()
{
    if (!_tutorialPlayback) {
        return;
    }
    // Clearing the flag first makes a repeated call do nothing.
    _tutorialPlayback = false;
    _player.stop(QStringLiteral("Stopping Sketch"));
}

void SketchPageState::clearAll()
{
    if (_pattern->hasContent()) {
        _pattern->clear();
    }
}

// --- Tutorial ---

std::optional<SketchLesson> SketchPageState::shownLesson() const
{
    // Derived on every call, so the card falls back to play as soon as playing ends. With Follow
    // Sync on it stays on play, since the button is disabled then.
    if (_guide.lesson() == SketchLesson::play && _player->state() == SketchPlayback::playing &&
        !_player->followSync()) {
        return SketchLesson::stop;
    }
    return _guide.lesson();
}

int SketchPageState::lessonIndex() const
{
    const auto shown = shownLesson();
    return shown ? static_cast<int>(*shown) : -1;
}

QString SketchPageState::lessonTitle() const
{
    const auto shown = shownLesson();
    return shown ? _guide.title(*shown) : QString();
}

QString SketchPageState::lessonText() const
{
    const auto shown = shownLesson();
    if (!shown) {
        return {};
    }
    // The play lesson swaps its card text for what blocks the button, with the missing connection
    // named before Follow Sync.
    if (*shown == SketchLesson::play) {
        if (!available()) {
            return QStringLiteral("Connect via USB or Bluetooth to try CV playback.");
        }
        if (followSync()) {
            return QStringLiteral("Turn off Follow Sync Start/Stop to try the Play button.");
        }
    }
    return _guide.text(*shown);
}

bool SketchPageState::lessonComplete() const
{
    const auto shown = shownLesson();
    if (!shown) {
        return false;
    }
    switch (*shown) {
    case SketchLesson::intro:
        return false;
    case SketchLesson::track:
        return _pattern->hasContent();
    case SketchLesson::length:
        // Compared with the length when the tutorial opened: starting at 4, choosing 8 completes
        // the lesson and returning to 4 undoes it.
        return _rememberedLoopBeats && _pattern->loopBeats() != *_rememberedLoopBeats;
    case SketchLesson::play:
        // Needs a stop made during this lesson to have finished; starting again makes it
        // incomplete until playback is idle.
        return _playLessonComplete && !playbackActive();
    case SketchLesson::stop:
        return false;
    case SketchLesson::done:
        return true;
    }
    return false;
}

bool SketchPageState::nextEnabled() const
{
    const auto shown = shownLesson();
    if (shown == SketchLesson::intro) {
        return true;
    }
    // Without a connection the play lesson cannot be completed, so it may be skipped.
    return lessonComplete() || (shown == SketchLesson::play && !available());
}

QString SketchPageState::actionLabel() const
{
    const auto shown = shownLesson();
    if (shown == SketchLesson::intro) {
        return QStringLiteral("Start");
    }
    if (shown == SketchLesson::done) {
        return QStringLiteral("Finish");
    }
    return lessonComplete() ? QStringLiteral("Continue") : QStringLiteral("Next");
}

bool SketchPageState::playGlows() const
{
    return shownLesson() == SketchLesson::play && !followSync();
}

bool SketchPageState::followGlows() const
{
    return shownLesson() == SketchLesson::play && followSync();
}

void SketchPageState::_showTutorial()
{
    if (disposed()) {
        return;
    }
    // Reopening the tutorial midway keeps the first remembered length; finishing clears it.
    if (!_rememberedLoopBeats) {
        _rememberedLoopBeats = _pattern->loopBeats();
    }
    _show(SketchLesson::intro);
    // Marked on opening, so a tutorial abandoned halfway counts as seen.
    markTutorialSeen();
}

void SketchPageState::_nextLesson()
{
    if (!_guide.shown()) {
        return;
    }
    // Steps from the stored lesson, not the shown one. Moving on from play leaves playback running
    // until the tutorial finishes, and nextEnabled() is left to the caller.
    switch (*_guide.lesson()) {
    case SketchLesson::intro:
        _show(SketchLesson::track);
        break;
    case SketchLesson::track:
        _show(SketchLesson::length);
        break;
    case SketchLesson::length:
        _show(SketchLesson::play);
        break;
    case SketchLesson::play:
    case SketchLesson::stop:
        _show(SketchLesson::done);
        break;
    case SketchLesson::done:
        _finishTutorial();
        break;
    }
}

void SketchPageState::_previousLesson()
{
    if (!_guide.shown()) {
        return;
    }
    switch (*_guide.lesson()) {
    case SketchLesson::intro:
        break;
    case SketchLesson::track:
        _show(SketchLesson::intro);
        break;
    case SketchLesson::length:
        _show(SketchLesson::track);
        break;
    case SketchLesson::play:
    case SketchLesson::stop:
        // The length lesson is about the speed alone, so playback begun in the tutorial ends
        // before stepping back.
        _stopTutorialPlayback();
        _show(SketchLesson::length);
        break;
    case SketchLesson::done:
        _show(SketchLesson::play);
        break;
    }
}

void SketchPageState::_finishTutorial()
{
    _stopTutorialPlayback();
    // Forgetting the length and the completed stop lets the next opening begin afresh.
    _rememberedLoopBeats.reset();
    _playLessonComplete = false;
    _show(std::nullopt);
}

void SketchPageState::_show(std::optional<SketchLesson> lesson)
{
    _guide.show(lesson);
    emit lessonChanged();
}

// --- Track editor ---

void SketchPageState::openEditor(int track)
{
    // An open editor has to be closed before another track can open, so a second tap cannot switch
    // tracks mid-stroke.
    if (disposed() || track < 0 || track >= int(sketchTrackCount) || _editorTrack >= 0) {
        return;
    }
    _editorTrack = track;
    _lastPoint.reset();
    emit editorChanged();
}

void SketchPageState::closeEditor(bool result)
{
    if (_editorTrack < 0) {
        return;
    }
    // The editor is closed before the tutorial moves on, so the next lesson does not appear with a
    // track still open.
    _editorTrack = -1;
    _lastPoint.reset();
    emit editorChanged();
    if (result && !disposed() && _guide.lesson() == SketchLesson::track) {
        _nextLesson();
    }
}

bool SketchPageState::editorHasLane() const
{
    // The check for -1 must come first, as the cast would turn it into a huge index.
    return _editorTrack >= 0 && _pattern->lanes()[size_t(_editorTrack)].has_value();
}

void SketchPageState::clearEditorTrack()
{
    if (!editorHasLane()) {
        return;
    }
    // Without this, a drag still under way would draw a line from the erased curve.
    _lastPoint.reset();
    _pattern->clearTrack(_editorTrack);
}

void SketchPageState::canvasDown(QPointF point, QSizeF canvas)
{
    _lastPoint.reset();
    mapCanvasPointToStep(point, canvas);
}

void SketchPageState::canvasMove(QPointF point, QSizeF canvas)
{
    mapCanvasPointToStep(point, canvas);
}

void SketchPageState::mapCanvasPointToStep(QPointF point, QSizeF canvas)
{
    if (_editorTrack < 0) {
        return;
    }
    // Joins each sample to the one before it, so a fast drag leaves no gaps: after (10, 0), a move
    // to (14, 2000) fills steps 10 to 14. The first sample of a stroke is joined to itself.
    const auto sample = sketchCanvasSample(point, canvas);
    // An unusable point leaves the last one in place, so the stroke resumes from there. Movement
    // within the same sample does not touch the pattern.
    if (!sample || sample == _lastPoint) {
        return;
    }
    const auto from = _lastPoint.value_or(*sample);
    _pattern->fillTrackSegment(_editorTrack, from.first, from.second, sample->first,
                               sample->second);
    _lastPoint = sample;
}

} // namespace vesk
