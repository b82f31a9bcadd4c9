/*
 * Turns pointer, key and button input into pattern edits and playback commands, and reports the
 * results to QML through change signals. A drag runs through press, move and release, measured
 * against the geometry of the current ring size; move and handleKey both end in edit, which writes
 * the selected track to the shared pattern, raises the revision and shows a timed readout. Player
 * notifications arrive in _updateAnimation, which refreshes the playhead before the transport
 * texts and the snack bar. Selections and edits also mark tutorial lessons done. The free layout
 * functions work from their arguments alone.
 */
#include "screens/apps/euclidean/euclidean_page_state.h"

#include "screens/apps/track_colors.h"
#include "ui/guide_preference.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

// The gestures described here are the ones press, move and release implement, so a change to the
// drag rules needs a change to these texts as well.
const std::array<LessonCard<EuclideanLesson>, 6> euclideanLessons{{
    {EuclideanLesson::intro, "Build rhythms in circles",
     "Each ring sends a Gate rhythm to a CV output. Pulses are spaced as evenly as possible "
     "around the ring."},
    {EuclideanLesson::track, "Choose a track",
     "Tap a numbered arc to edit. CV 1 is the innermost ring and CV 8 is the outermost."},
    {EuclideanLesson::steps, "Set the steps",
     "Drag an arc left or right to change its steps. The center shows the step count."},
    {EuclideanLesson::pulses, "Set the pulses",
     "Drag a numbered arc up or down to add or remove evenly spaced Gate pulses."},
    {EuclideanLesson::rotation, "Rotate the rhythm",
     "Drag along the selected ring to shift its pulses. Tap empty space to deselect."},
    {EuclideanLesson::play, "Play the rhythm",
     "Tap Play at the bottom right to arm all eight Gate outputs. With MIDI Sync, Start and "
     "Stop control playback."},
}};

bool euclideanBodyWide(QSizeF body)
{
    // A 600 × 380 body is wide by the second test; at 600 × 400 it is not, and an inline card then
    // goes above the rings instead of beside them.
    return body.width() >= 720 || (body.width() >= 540 && body.height() < 400);
}

EuclideanBodyLayout euclideanBodyLayout(QSizeF body, bool inlineCard, double textScale)
{
    EuclideanBodyLayout layout;
    const double w = std::max(0.0, body.width());
    const double h = std::max(0.0, body.height());
    layout.wide = euclideanBodyWide(QSizeF(w, h));
    QRectF rest(0, 0, w, h);
    if (inlineCard) {
        if (layout.wide) {
            // For an 800 wide body 0.44 × 800 = 352 is capped to 300: the band takes 324, the card
            // 288 from x = 12, and the rings get the remaining 476.
            const double band = std::min(0.44 * w, 300.0);
            layout.band = QRectF(0, 0, band + 24, h);
            layout.card =
                QRectF(12, 8, std::min(520.0, std::max(0.0, band - 12)), std::max(0.0, h - 16));
            rest = QRectF(band + 24, 0, std::max(0.0, w - band - 24), h);
        } else {
            // A 400 × 800 body at text scale 1 gives min(160, 432) = 160, plus 32 for the narrow
            // width, so the band is 192 high and the card 184.
            double band = std::min(160 * textScale, 0.54 * h);
            if (w < 480) {
                band += 32;
            }
            // The extra 32 can push the band past a very short body: at h = 50 it would be 27 + 32
            // = 59. Without this cap the rest below would get a negative height.
            band = std::min(band, h);
            layout.band = QRectF(0, 0, w, band);
            layout.card =
                QRectF(12, 8, std::min(520.0, std::max(0.0, w - 24)), std::max(0.0, band - 8));
            rest = QRectF(0, band, w, h - band);
        }
    }
    auto ringIn = [](QRectF area) {
        // Leaves at least 8 on every side when there is room, and centres the ring area once it
        // reaches its 900 × 700 limit.
        const double rw = std::clamp(area.width() - 16, 0.0, 900.0);
        const double rh = std::clamp(area.height() - 16, 0.0, 700.0);
        return QRectF(area.center().x() - rw / 2, area.center().y() - rh / 2, rw, rh);
    };
    // The transport button stands over the bottom right corner; in small bodies the labels
    // would reach under it, so the rings then give up that column or that row, whichever
    // leaves them larger.
    const QRectF transport = euclideanTransportRect(QSizeF(w, h));
    auto clearOfTransport = [&](QRectF ring) {
        const RingGeometry g = RingGeometry::of(ring.size());
        if (g.collapsed()) {
            return true;
        }
        for (int i = 0; i < RingGeometry::trackCount; ++i) {
            // Label arcs are in ring-area coordinates and the transport box is in body
            // coordinates, so the path is moved by the ring's top left before the test.
            if (g.labelArcPath(i).translated(ring.topLeft()).intersects(transport)) {
                return false;
            }
        }
        return true;
    };
    layout.ring = ringIn(rest);
    if (!clearOfTransport(layout.ring)) {
        // The inner max keeps the width at zero or more when the button's left edge lies left of
        // the rest, as can happen in a tiny body or beside a card band.
        const QRectF left(rest.x(), rest.y(),
                          std::max(0.0, std::min(rest.width(), transport.left() - rest.x())),
                          rest.height());
        const QRectF above(rest.x(), rest.y(), rest.width(),
                           std::max(0.0, std::min(rest.height(), transport.top() - rest.y())));
        const QRectF a = ringIn(left);
        const QRectF b = ringIn(above);
        const double ra = RingGeometry::of(a.size()).outerRadius;
        const double rb = RingGeometry::of(b.size()).outerRadius;
        // The larger outer radius wins, and a tie goes to the area left of the button.
        layout.ring = ra >= rb ? a : b;
    }
    return layout;
}

QRectF euclideanTransportRect(QSizeF body)
{
    constexpr double size = 56;
    constexpr double margin = 16;
    return QRectF(body.width() - margin - size, body.height() - margin - size, size, size);
}

// The clock parameter has already been moved into the base class, so the player and the snack bar
// take it from this->clock(). The player is built from _pattern, which must therefore stay
// declared before _player.
EuclideanPageState::EuclideanPageState(std::shared_ptr<CvStreamSession> session,
                                       std::shared_ptr<EuclideanPattern> pattern,
                                       std::shared_ptr<Clock> clock,
                                       std::shared_ptr<GuidePreference> tutorial, QObject* parent)
    : PlayerPageState(std::move(clock), std::move(tutorial), QStringLiteral("tutorial"), parent),
      _pattern(std::move(pattern)),
      _player(EuclideanPlayer::create(std::move(session), _pattern, this->clock()))
{
    _snackBar.setClock(this->clock());
    _snackBar.setDurationMs(snackBarMs);
}

EuclideanPageState::~EuclideanPageState()
{
    // Done here, while this class's members and overrides still exist; virtual calls made from the
    // base destructor would no longer reach them.
    dispose();
}

void EuclideanPageState::observe()
{
    _player.watch(this, &EuclideanPageState::_updateAnimation);
    // An empty _lastState compares unequal to stopped, so without this the first notification from
    // an idle player would count as a stop and could show its message.
    _lastState = _player->state();
}

void EuclideanPageState::release()
{
    // Tears the page down, unlike the overload with a point, which ends a drag. The pending
    // readout timer is cancelled and the snack bar gives up the clock.
    _player.dispose();
    if (_readoutTimer) {
        clock()->cancelTimer(*_readoutTimer);
        _readoutTimer.reset();
    }
    _snackBar.setClock(nullptr);
}

// --- Player ---

bool EuclideanPageState::stopped() const
{
    return _player->state() == EuclideanPlayback::stopped;
}

QString EuclideanPageState::transportIcon() const
{
    return stopped() ? QStringLiteral("play_arrow") : QStringLiteral("stop");
}

QString EuclideanPageState::transportLabel() const
{
    return stopped() ? QStringLiteral("Play Euclidean") : QStringLiteral("Stop Euclidean");
}

QString EuclideanPageState::transportTooltip() const
{
    return _player->connected() ? transportLabel() : QStringLiteral("Control disconnected");
}

bool EuclideanPageState::transportEnabled() const
{
    // While the player is stopping the button is disabled, so togglePlayback ignores further taps
    // until that state ends.
    return !disposed() && _player->connected() && _player->state() != EuclideanPlayback::stopping;
}

QString EuclideanPageState::statusText() const
{
    // A stopped player's message is left out here because _updateAnimation shows it in the snack
    // bar.
    if (_player->connected() && _player->message() && !stopped()) {
        return *_player->message();
    }
    return {};
}

bool EuclideanPageState::animating() const
{
    return !disposed() && _player->connected() && _player->state() == EuclideanPlayback::playing;
}

void EuclideanPageState::togglePlayback()
{
    if (!transportEnabled()) {
        return;
    }
    if (stopped()) {
        // Remembers whether playback began on the tutorial's last card, which lets showLesson stop
        // it when the user goes back. A start from anywhere else resets the flag, so such playback
        // survives moving between cards.
        _playedFromTutorial = _guide.lastShown();
        emit lessonChanged();
        _player->start();
    } else {
        _player.stop(QStringLiteral("Stopping Euclidean"));
    }
}

void EuclideanPageState::_updateAnimation()
{
    if (disposed()) {
        return;
    }
    // The playhead is read first so that QML handlers of playerChanged already see the position
    // that belongs to the new state.
    _updatePosition();
    const EuclideanPlayback state = _player->state();
    // A stopped player is notified again by later connection events; its message is shown
    // once, when it stops.
    const bool justStopped =
        state == EuclideanPlayback::stopped && _lastState != EuclideanPlayback::stopped;
    _lastState = state;
    emit playerChanged();
    if (justStopped && _player->message()) {
        _snackBar.show(*_player->message());
    }
}

void EuclideanPageState::_updatePosition()
{
    if (disposed()) {
        return;
    }
    _playhead = _player->readPlayhead();
    emit playheadChanged();
}

// --- Selection and edits ---

void EuclideanPageState::setRingSize(QSizeF size)
{
    if (size == _ringSize) {
        return;
    }
    // Pointer hit tests in press and move use this size, so it has to match the size of the items
    // that paint the rings.
    _ringSize = size;
    emit ringSizeChanged();
}

int EuclideanPageState::glowingTrack() const
{
    const std::optional<EuclideanLesson> lesson = _guide.lesson();
    if (lesson == EuclideanLesson::track) {
        return 0;
    }
    if (lesson == EuclideanLesson::steps || lesson == EuclideanLesson::pulses) {
        // With nothing selected (-1) the first track glows, giving the user a track to start with.
        return std::max(_selected, 0);
    }
    return -1;
}

void EuclideanPageState::selectTrack(int track)
{
    if (track < 0 || track >= static_cast<int>(euclideanTrackCount)) {
        return;
    }
    // Marked before the early return below, so tapping the track that is already selected still
    // completes the lesson.
    _markDone(EuclideanLesson::track);
    if (track == _selected) {
        return;
    }
    // The readout shows a value of the previously selected track, so it must go before the
    // selection moves on.
    _clearReadout();
    _selected = track;
    emit selectionChanged();
    emit glowChanged();
}

void EuclideanPageState::clearSelection()
{
    if (_selected < 0) {
        return;
    }
    _clearReadout();
    _selected = -1;
    emit selectionChanged();
    emit glowChanged();
}

// Applies a relative change to the selected track. The new track is computed from a copy, and the
// readout shows the resulting value, not the delta: raising 8 steps to 9 shows "Steps 9".
void EuclideanPageState::edit(EuclideanParameter parameter, int64_t delta)
{
    if (_selected < 0 || delta == 0) {
        return;
    }
    const size_t index = static_cast<size_t>(_selected);
    const EuclideanTrack old = _pattern->tracks[index];
    EuclideanTrack next;
    QString label;
    int64_t value = 0;
    EuclideanLesson lesson = EuclideanLesson::steps;
    switch (parameter) {
    case EuclideanParameter::steps:
        next = withStepsChanged(old, delta);
        label = QStringLiteral("Steps");
        value = next.steps;
        break;
    case EuclideanParameter::pulses:
        next = withPulsesChanged(old, delta);
        label = QStringLiteral("Pulses");
        value = next.pulses;
        lesson = EuclideanLesson::pulses;
        break;
    case EuclideanParameter::rotation:
        next = withRotationChanged(old, delta);
        label = QStringLiteral("Rotation");
        value = next.rotation;
        lesson = EuclideanLesson::rotation;
        break;
    }
    // When the pattern reports no change, the lesson stays open, the revision stands and a readout
    // already on screen keeps its running timer.
    if (!_pattern->setTrack(index, next)) {
        return;
    }
    _markDone(lesson);
    ++_revision;
    emit revisionChanged();
    // Cancels the timer of the previous readout. Otherwise, after edits at 0 and 600 ms, the first
    // timer would remove the second readout at 1000 ms instead of 1600 ms.
    _clearReadout();
    _readout = std::make_pair(label, value);
    // The clock may still hold the callback after the page is gone; the guarded pointer then turns
    // it into a no-op.
    QPointer<EuclideanPageState> guard(this);
    _readoutTimer = clock()->startTimer(readoutMs, [guard] {
        if (guard) {
            // The timer has just fired, so its id is dropped first and _clearReadout does not try
            // to cancel it.
            guard->_readoutTimer.reset();
            guard->_clearReadout();
        }
    });
    emit readoutChanged();
}

void EuclideanPageState::_clearReadout()
{
    if (_readoutTimer) {
        clock()->cancelTimer(*_readoutTimer);
        _readoutTimer.reset();
    }
    if (_readout) {
        _readout.reset();
        emit readoutChanged();
    }
}

bool EuclideanPageState::handleKey(int key, const QString& text)
{
    // Escape undoes one layer per press: first the tutorial, then the selection. Only when neither
    // is present does the key stay unused.
    if (key == Qt::Key_Escape) {
        if (tutorialShown()) {
            closeTutorial();
        } else if (_selected >= 0) {
            clearSelection();
        } else {
            return false; // the page's back
        }
        return true;
    }
    if (_selected < 0) {
        return false;
    }
    switch (key) {
    case Qt::Key_Left:
        edit(EuclideanParameter::steps, -1);
        return true;
    case Qt::Key_Right:
        edit(EuclideanParameter::steps, 1);
        return true;
    case Qt::Key_Down:
        edit(EuclideanParameter::pulses, -1);
        return true;
    case Qt::Key_Up:
        edit(EuclideanParameter::pulses, 1);
        return true;
    default:
        break;
    }
    // The brackets are matched by the typed text because their key and modifiers differ between
    // keyboard layouts.
    if (text == QLatin1String("[")) {
        edit(EuclideanParameter::rotation, -1);
        return true;
    }
    if (text == QLatin1String("]")) {
        edit(EuclideanParameter::rotation, 1);
        return true;
    }
    return false;
}

// --- Dragging ---

void EuclideanPageState::press(QPointF point)
{
    _pressed = false;
    _dragMode = EuclideanDragMode::none;
    _dragStart = point;
    _lastDrag = point;
    _dragAmount = 0;
    _dragApplied = 0;
    _dragOnLabel = false;
    const RingGeometry g = geometry();
    // With collapsed rings _pressed stays false, so the following move and release do nothing.
    if (g.collapsed()) {
        return;
    }
    _pressed = true;
    const int label = g.labelAt(point);
    if (label >= 0) {
        // The track is selected on press, not on release, so the same gesture can go straight on
        // to edit it.
        selectTrack(label);
        _dragOnLabel = true;
    }
}

void EuclideanPageState::move(QPointF point)
{
    if (!_pressed || _selected < 0) {
        return;
    }
    const RingGeometry g = geometry();
    const QPointF t = point - _dragStart;
    if (_dragMode == EuclideanDragMode::none) {
        // Returning here leaves _lastDrag at the press point, so the distance covered inside the
        // dead zone still counts once a mode is chosen.
        if (std::hypot(t.x(), t.y()) < dragDeadZone) {
            return;
        }
        // The mode is decided once and kept until the next press. The ratio of cross to dot is the
        // tangent of the angle between the drag and the radius, so 1.4 asks for about 54° or more
        // away from radial. Pressing 100 right of the centre and dragging by (2, 8) gives 800 >
        // 1.4 × 200: rotation. Dragging by (6, 6) gives 600 against 840, so it changes steps
        // instead.
        const QPointF v = _dragStart - g.centre;
        const double cross = v.x() * t.y() - v.y() * t.x();
        const double dot = v.x() * t.x() + v.y() * t.y();
        const bool nearRing =
            std::abs(std::hypot(v.x(), v.y()) - g.ringRadius(_selected)) < rotationBand;
        if (!_dragOnLabel && nearRing && std::abs(cross) > 1.4 * std::abs(dot)) {
            _dragMode = EuclideanDragMode::rotation;
        } else if (std::abs(t.x()) >= std::abs(t.y())) {
            _dragMode = EuclideanDragMode::steps;
        } else {
            _dragMode = EuclideanDragMode::pulses;
        }
    }
    EuclideanParameter parameter = EuclideanParameter::steps;
    switch (_dragMode) {
    case EuclideanDragMode::rotation: {
        const QPointF a = _lastDrag - g.centre;
        const QPointF b = point - g.centre;
        const double turn = wrappedAngleDelta(std::atan2(a.y(), a.x()), std::atan2(b.y(), b.x()));
        const auto steps = static_cast<double>(_pattern->tracks[size_t(_selected)].steps);
        // Converts the angle to steps of this ring: a quarter turn on a 16-step track adds 4. With
        // y pointing down, a clockwise turn is positive.
        _dragAmount += turn * steps / (2 * std::numbers::pi);
        parameter = EuclideanParameter::rotation;
        break;
    }
    case EuclideanDragMode::steps:
        _dragAmount += (point.x() - _lastDrag.x()) / pixelsPerUnit;
        break;
    case EuclideanDragMode::pulses:
        // Screen y grows downwards, so the operands are swapped to make an upward drag add pulses.
        _dragAmount += (_lastDrag.y() - point.y()) / pixelsPerUnit;
        parameter = EuclideanParameter::pulses;
        break;
    case EuclideanDragMode::none:
        break;
    }
    _lastDrag = point;
    // Only the difference to what was already applied is sent on. Amounts of 0.9, 1.2 and 2.5 give
    // no edit, +1 and +1; dragging back to 0.5 then gives -2.
    const auto n = static_cast<int64_t>(std::trunc(_dragAmount));
    if (n != _dragApplied) {
        const int64_t delta = n - _dragApplied;
        _dragApplied = n;
        edit(parameter, delta);
    }
}

void EuclideanPageState::release(QPointF)
{
    // A press on a label has just selected its track, so it must not count as a tap on empty
    // space, which deselects.
    const bool tap = _pressed && _dragMode == EuclideanDragMode::none && !_dragOnLabel;
    _pressed = false;
    if (tap) {
        clearSelection();
    }
}

// --- Labels and layout ---

QString EuclideanPageState::outputName(int track)
{
    return QStringLiteral("CV Out ") + QString::number(track + 1);
}

QColor EuclideanPageState::labelColor(int track, int selected) const
{
    const QColor colour = trackColor(track);
    if (selected >= 0 && selected != track) {
        return TrackColors::blend(colour, 0.2, Theme::surface());
    }
    return colour;
}

QColor EuclideanPageState::labelTextColor(int track, int selected) const
{
    // The qualified name is needed because this method hides the free function. It is given the
    // blended colour, so the text suits the label as it is drawn.
    return vesk::labelTextColor(labelColor(track, selected));
}

QPointF EuclideanPageState::labelCentre(int track, QSizeF ringArea) const
{
    return RingGeometry::of(ringArea).labelCentre(track);
}

qreal EuclideanPageState::ringOuterRadius(QSizeF ringArea)
{
    return RingGeometry::of(ringArea).outerRadius;
}

qreal EuclideanPageState::ringInnerRadius(QSizeF ringArea)
{
    return RingGeometry::of(ringArea).innerRadius;
}

QString EuclideanPageState::readoutAccessibleName(const QString& label, const QString& value)
{
    return label + QLatin1Char(' ') + value;
}

bool EuclideanPageState::bodyWide(qreal width, qreal height)
{
    return euclideanBodyWide(QSizeF(width, height));
}

QRectF EuclideanPageState::bandRect(qreal width, qreal height, bool inlineCard) const
{
    // Band, card and ring each come from a full layout run, so QML must pass the same three
    // arguments to all of them for the boxes to fit together.
    return euclideanBodyLayout(QSizeF(width, height), inlineCard).band;
}

QRectF EuclideanPageState::cardRect(qreal width, qreal height, bool inlineCard) const
{
    return euclideanBodyLayout(QSizeF(width, height), inlineCard).card;
}

QRectF EuclideanPageState::ringRect(qreal width, qreal height, bool inlineCard) const
{
    return euclideanBodyLayout(QSizeF(width, height), inlineCard).ring;
}

// --- Tutorial ---

QVariant EuclideanPageState::lessonActionLabel() const
{
    // An invalid QVariant reaches QML as undefined, which tells the card that it has no label of
    // its own to show.
    return _guide.introShown() ? QVariant(QStringLiteral("Start")) : QVariant();
}

void EuclideanPageState::openGuide()
{
    showLesson(EuclideanLesson::intro);
    // Opening the guide is enough to count as seen; the user need not reach the last card.
    markTutorialSeen();
}

void EuclideanPageState::nextLesson()
{
    if (_guide.shown()) {
        showLesson(_guide.next());
    }
}

void EuclideanPageState::previousLesson()
{
    if (_guide.hasBack()) {
        showLesson(_guide.previous());
    }
}

void EuclideanPageState::closeTutorial()
{
    showLesson(std::nullopt);
}

void EuclideanPageState::showLesson(std::optional<EuclideanLesson> lesson)
{
    // Moving to another card ends playback that the play card started. Closing the tutorial passes
    // no lesson, so the rhythm keeps running, and the flag stays set.
    if (lesson && *lesson != EuclideanLesson::play && _playedFromTutorial) {
        _playedFromTutorial = false;
        if (!stopped()) {
            _player.stop(QStringLiteral("Stopping Euclidean"));
        }
    }
    _guide.show(lesson);
    emit lessonChanged();
    // glowingTrack depends on the lesson as well as the selection, so both signals are sent.
    emit glowChanged();
}

void EuclideanPageState::_markDone(EuclideanLesson lesson)
{
    if (_guide.markDone(lesson)) {
        emit lessonChanged();
    }
}

} // namespace vesk
