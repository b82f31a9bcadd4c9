/*
 * Turns toolbar, menu and dialog actions into calls on the page's player and marks guide lessons
 * along the way. Menu choices arrive as an index into a list the page itself handed out and are
 * range-checked before use; rate and status texts are read back from the player. setSession()
 * works differently: it starts _swap(), which waits for the old player to stop, copies its
 * settings into a new one and then exchanges them. Until that is done, swapping() keeps Play
 * disabled.
 */
#include "screens/apps/life/life_page_state.h"

#include "core/models/cv_stream.h"
#include "platform/async/detached.h"
#include "screens/apps/speed_text.h"
#include "ui/guide_preference.h"

#include <algorithm>

namespace vesk {

const std::array<LessonCard<LifeLesson>, 5> lifeLessons{{
    {LifeLesson::intro, "Turn a living grid into music",
     "A cell is alive or dead.\nA live cell survives with two or three neighbors.\nAn empty cell "
     "comes alive with exactly three.\nThose rules create patterns that move and change."},
    {LifeLesson::draw, "Draw a pattern",
     "Tap or drag across the grid to add cells. Try a different brush or use Random to replace "
     "the board."},
    {LifeLesson::timing, "Set the two speeds",
     "Evolution controls how often cells update. Set it to Freeze to keep the current shape. "
     "Speed controls how fast the playhead scans the grid. At \u00d71, a scan takes 16 Sync "
     "beats."},
    {LifeLesson::tuning, "Choose the pitches",
     "Choose a Scale. On the piano, drag the top handle to set the highest note, or the bottom "
     "handle to set the lowest note and scale root."},
    {LifeLesson::play, "Play the pattern",
     "With Sync running, tap Play. Each highlighted column can send up to four notes, highest to "
     "lowest, through the color-matched Pitch/Gate pairs."},
}};

namespace {

// Beats per scan that count as normal speed. Fewer beats mean a faster scan: 8 is twice that
// speed, 64 a quarter of it.
constexpr int64_t speedBase = 16;

} // namespace

QString lifeSpeedText(int64_t beatsPerScan)
{
    return QStringLiteral("Speed  \u00d7") + speedRatioText(beatsPerScan, speedBase);
}

QString lifeEvolutionText(int64_t generationsPerBeat)
{
    return generationsPerBeat == 0 ? QStringLiteral("Freeze")
                                   : QStringLiteral("\u00d7") + QString::number(generationsPerBeat);
}

// The clock parameter has been moved into the base by the time _player is built, so the base's
// clock() is asked instead. random is copied, not moved, since both generator members are
// initialised from it.
LifePageState::LifePageState(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock,
                             std::shared_ptr<GuidePreference> guide,
                             std::shared_ptr<UniformRandom> random, QObject* parent)
    : PlayerPageState(std::move(clock), std::move(guide), QStringLiteral("Life guide"), parent),
      _random(random ? random : std::make_shared<SeededUniformRandom>()), _playerRandom(random),
      _player(LifePlayer::create(std::move(session), this->clock(), _playerRandom))
{}

LifePageState::~LifePageState()
{
    // Called here because a virtual call made from the base destructor would no longer reach this
    // class's release().
    dispose();
}

void LifePageState::observe()
{
    _player.watch(this, &LifePageState::playerChanged);
}

void LifePageState::release()
{
    _player.dispose();
}

// --- Session swap ---

void LifePageState::setSession(std::shared_ptr<CvStreamSession> session)
{
    if (disposed() || !session) {
        return;
    }
    // Raising the counter makes swapping() true and outdates an earlier swap that is still
    // waiting. After two quick calls the first task compares 1 with 2 and gives up, and the second
    // carries the change through.
    const uint64_t generation = ++_swapGeneration;
    emit playerChanged();
    runDetached(_swap(this, _player.shared(), std::move(session), generation),
                QStringLiteral("Taking over the new session"));
}

// Static and given a QPointer, because the page may be destroyed while the task waits. The
// parameters live in the coroutine's frame, which also keeps the old player alive until the end.
QCoro::Task<void> LifePageState::_swap(QPointer<LifePageState> page,
                                       std::shared_ptr<LifePlayer> old,
                                       std::shared_ptr<CvStreamSession> session,
                                       uint64_t generation)
{
    co_await old->stop();
    if (!page || page->disposed() || generation != page->_swapGeneration) {
        co_return;
    }
    auto next = LifePlayer::create(std::move(session), page->clock(), page->_playerRandom);
    // Stopped, the display board is the seed.
    next->load(old->displayBoard());
    next->setBeatsPerScan(old->beatsPerScan());
    next->setGenerationsPerBeat(old->generationsPerBeat());
    next->setTuning(old->tuning());
    // The new player has its board, rates and tuning before it is put in, so listeners do not meet
    // it half set up.
    page->_player.replace(next);
    // Set before the signals, so that listeners reading swapping() or playEnabled() find the swap
    // finished.
    page->_settledGeneration = generation;
    page->observe();
    emit page->playerReplaced();
    emit page->playerChanged();
    // Comes last, after listeners have been told of the new player and could let go of this one.
    old->dispose();
}

// --- Toolbar ---

bool LifePageState::playEnabled() const
{
    return !disposed() && !swapping() && _player->connected() &&
           _player->playback() != LifePlayback::stopping;
}

QString LifePageState::statusText() const
{
    // The checks are in order of precedence: a lost connection hides the player's message, and a
    // message hides the playback state. Stopped and playing give an empty text.
    if (!_player->connected()) {
        return QStringLiteral("Control disconnected");
    }
    if (_player->message()) {
        return *_player->message();
    }
    switch (_player->playback()) {
    case LifePlayback::waiting:
        return QStringLiteral("Waiting for Sync\u2026");
    case LifePlayback::stopping:
        return QStringLiteral("Stopping\u2026");
    case LifePlayback::stopped:
    case LifePlayback::playing:
        break;
    }
    return {};
}

QString LifePageState::evolutionText() const
{
    return QStringLiteral("Evolution  ") + lifeEvolutionText(_player->generationsPerBeat());
}

QStringList LifePageState::speedItems()
{
    QStringList items;
    for (const int64_t beats : speedPresets) {
        items.append(QStringLiteral("\u00d7") + speedRatioText(beats, speedBase));
    }
    // Has to stay last: its index equals speedPresets.size(), which is how chooseSpeed()
    // recognises it.
    items.append(QStringLiteral("Custom\u2026"));
    return items;
}

QStringList LifePageState::evolutionItems()
{
    QStringList items;
    for (const int64_t generations : evolutionPresets) {
        items.append(lifeEvolutionText(generations));
    }
    return items;
}

QStringList LifePageState::brushItems()
{
    QStringList items;
    for (const LifeBrushInfo& info : lifeBrushes()) {
        items.append(QString::fromUtf8(info.label));
    }
    return items;
}

QStringList LifePageState::scaleItems()
{
    QStringList items;
    for (const LifeScaleInfo& info : lifeScales()) {
        items.append(QString::fromUtf8(info.label));
    }
    return items;
}

void LifePageState::pressPlay()
{
    if (!playEnabled()) {
        return;
    }
    // playEnabled() has ruled out the stopping state, so the other branch means waiting or
    // playing; pressing Play thus also ends a wait for Sync.
    if (_player->playback() == LifePlayback::stopped) {
        _player->start();
    } else {
        _player.stop(QStringLiteral("Stopping Life"));
    }
    markLessonDone(LifeLesson::play);
}

void LifePageState::chooseSpeed(int index)
{
    if (disposed() || index < 0 || index > int(speedPresets.size())) {
        return;
    }
    if (index == int(speedPresets.size())) {
        openSpeedDialog();
        return;
    }
    _player->setBeatsPerScan(speedPresets[size_t(index)]);
    markLessonDone(LifeLesson::timing);
}

void LifePageState::chooseEvolution(int index)
{
    if (disposed() || index < 0 || index >= int(evolutionPresets.size())) {
        return;
    }
    _player->setGenerationsPerBeat(evolutionPresets[size_t(index)]);
    markLessonDone(LifeLesson::timing);
}

void LifePageState::chooseBrush(int index)
{
    if (disposed() || index < 0 || index >= int(lifeBrushes().size())) {
        return;
    }
    const LifeBrush brush = lifeBrushes()[size_t(index)].brush;
    if (brush != _brush) {
        _brush = brush;
        emit brushChanged();
    }
    markLessonDone(LifeLesson::draw);
}

void LifePageState::_randomize()
{
    if (disposed()) {
        return;
    }
    _player->load(randomBoard(*_random));
    markLessonDone(LifeLesson::draw);
}

void LifePageState::_selectScale(int index)
{
    if (disposed() || index < 0 || index >= int(lifeScales().size())) {
        return;
    }
    const LifeScale scale = lifeScales()[size_t(index)].scale;
    // Custom does not change the tuning yet. Filling _customDegrees opens the dialog with the
    // present scale's degrees, and the player is changed in applyCustomScale().
    if (scale == LifeScale::custom) {
        _customDegrees = _player->tuning().degrees();
        emit dialogChanged();
        return;
    }
    _player->setTuning(_player->tuning().copyWithScale(scale));
    markLessonDone(LifeLesson::tuning);
}

void LifePageState::clearAll()
{
    if (disposed()) {
        return;
    }
    _player->load(emptyLifeBoard());
}

// --- Dialogs ---

void LifePageState::openSpeedDialog()
{
    if (disposed()) {
        return;
    }
    _speedDialogOpen = true;
    _speedDialogText = speedRatioText(_player->beatsPerScan(), speedBase);
    _speedDialogInvalid = false;
    emit dialogChanged();
}

bool LifePageState::submitSpeed(const QString& text)
{
    if (!_speedDialogOpen) {
        return false;
    }
    const std::optional<int64_t> beats = parseSpeed(text, speedBase);
    if (!beats) {
        // The dialog stays open for another try, and the player's rate is left as it was.
        _speedDialogInvalid = true;
        emit dialogChanged();
        return false;
    }
    _speedDialogOpen = false;
    _speedDialogInvalid = false;
    emit dialogChanged();
    if (!disposed()) {
        _player->setBeatsPerScan(*beats);
        markLessonDone(LifeLesson::timing);
    }
    return true;
}

void LifePageState::cancelSpeedDialog()
{
    if (_speedDialogOpen) {
        _speedDialogOpen = false;
        _speedDialogInvalid = false;
        emit dialogChanged();
    }
}

void LifePageState::toggleCustomDegree(int degree)
{
    // Degree 0 cannot be toggled, so bit 0 stays as the scale had it. Bits 0, 4 and 7 make 145;
    // toggling 3 gives 153, and toggling it again returns to 145.
    if (!_customDegrees || degree < 1 || degree > 11) {
        return;
    }
    *_customDegrees ^= int64_t(1) << degree;
    emit dialogChanged();
}

void LifePageState::applyCustomScale()
{
    if (!_customDegrees) {
        return;
    }
    // Copied first, since reset() closes the dialog and discards the mask with it.
    const int64_t degrees = *_customDegrees;
    _customDegrees.reset();
    emit dialogChanged();
    if (disposed()) {
        return;
    }
    _player->setTuning(_player->tuning().copyWithScale(LifeScale::custom, degrees));
    markLessonDone(LifeLesson::tuning);
}

void LifePageState::cancelCustomScale()
{
    if (_customDegrees) {
        _customDegrees.reset();
        emit dialogChanged();
    }
}

// --- Guide ---

void LifePageState::_openGuide()
{
    if (disposed()) {
        return;
    }
    showLesson(LifeLesson::intro);
    markTutorialSeen();
}

void LifePageState::showLesson(std::optional<LifeLesson> lesson)
{
    _guide.show(lesson);
    emit lessonChanged();
}

void LifePageState::markLessonDone(LifeLesson lesson)
{
    // Painting calls this again and again through edited(), so the signal goes out just when
    // markDone() returns true.
    if (_guide.markDone(lesson)) {
        emit lessonChanged();
    }
}

void LifePageState::previousLesson()
{
    if (_guide.hasBack()) {
        showLesson(_guide.previous());
    }
}

void LifePageState::nextLesson()
{
    // With the guide closed there is no lesson to step on from, so the call does nothing.
    if (_guide.shown()) {
        showLesson(_guide.next());
    }
}

} // namespace vesk
