/*
 * Turns a monitor's activity masks and the projected jack positions into badges for the module
 * view, and tells the monitor when to start and stop its activity. Free functions do the
 * placement; the class holds the inputs and emits a change only when the resulting badges differ.
 * MIDI arrows are placed first and CV labels then move out of their way, so a change of the arrows
 * also rebuilds the labels. Activity starts after a frame has been shown, while a stop goes out at
 * once.
 */
#include "screens/model/midi_activity_state.h"

#include "ui/theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMetaMethod>
#include <QQuickWindow>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesk {

namespace {

constexpr qreal jackGap = 10;
constexpr qreal edgeMargin = 3;
constexpr qreal arrowWidth = 32;
constexpr qreal arrowHeight = 28;
constexpr qreal arrowSpacing = 3;
constexpr qreal cvHeight = 28;
// With less room than this to the right of a jack, a CV badge goes left if there is more room
// there.
constexpr qreal cvPreferredRoom = 72;
constexpr qreal cvMaximumWidth = 88;
constexpr qreal cvMinimumWidth = 48;
constexpr QSizeF wirelessSize{30, 15};

// Centres an item on the jack but keeps it in the view: centre 10 and height 28 give -4, so the
// top is 0. The inner maximum matters when the view is lower than the item, as `std::clamp` is
// undefined for an upper bound below the lower one.
qreal clampedTop(qreal centreY, qreal height, qreal viewHeight)
{
    return std::clamp(centreY - height / 2, 0.0, std::max(0.0, viewHeight - height));
}

QVariantMap rectMap(const QRectF& rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

// Connects `property`'s notify signal of `sender` to `slot` of `receiver`; none without one.
QMetaObject::Connection watchProperty(QObject* sender, const char* property, QObject* receiver,
                                      const char* slot)
{
    const QMetaObject* meta = sender->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || !meta->property(index).hasNotifySignal()) {
        return {};
    }
    // The slot is found by its normalized signature, such as `rebuildPorts()`, so it must be known
    // to the meta-object system and a rename has to be repeated in the string.
    const QMetaObject* target = receiver->metaObject();
    return QObject::connect(sender, meta->property(index).notifySignal(), receiver,
                            target->method(target->indexOfMethod(slot)));
}

ControlRects rectsOf(const PanelProjection& projection)
{
    // The function holds a reference, so it must not outlive the projection; the callers here use
    // it up within one call.
    return [&projection](PanelControl control) { return projection.rectOf(control); };
}

} // namespace

std::optional<MidiPortBadge> midiPortBadge(const MidiPortEntry& entry, std::optional<QRectF> jack,
                                           int midiActivity, QSizeF size)
{
    if (!jack) {
        return std::nullopt;
    }
    MidiPortBadge badge;
    badge.name = QString::fromLatin1(entry.name);
    badge.role =
        entry.control == PanelControl::midiOut ? QStringLiteral("out") : QStringLiteral("port");
    // Each port owns two neighbouring bits, input below output: port 1 uses 4 for input and 8 for
    // output. A direction that the entry does not show stays off whatever its bit says.
    badge.inputActive = entry.showsInput && (midiActivity & (1 << (2 * entry.port))) != 0;
    badge.outputActive = entry.showsOutput && (midiActivity & (1 << (2 * entry.port + 1))) != 0;
    // Left of the jack is preferred. A jack whose left edge is at 50 gives x = 8 and fits; one at
    // 40 gives -2, below the margin of 3, so the badge moves to the right side.
    qreal x = jack->left() - jackGap - arrowWidth;
    badge.left = x >= edgeMargin;
    if (!badge.left) {
        x = jack->right() + jackGap;
    }
    // This holds for both sides: a badge placed left of a jack beyond the view's right edge is
    // dropped here too.
    if (x + arrowWidth > size.width() - edgeMargin) {
        return std::nullopt;
    }
    // Two arrows stack to 2 * 28 + 3 = 59. The height enters the centring, so a badge shifts when
    // its second direction lights up.
    const qreal height =
        badge.inputActive && badge.outputActive ? 2 * arrowHeight + arrowSpacing : arrowHeight;
    badge.rect =
        QRectF(x, clampedTop(jack->center().y(), height, size.height()), arrowWidth, height);
    return badge;
}

std::array<std::optional<MidiPortBadge>, 4> midiPortBadges(int midiActivity,
                                                           const ControlRects& rects,
                                                           std::optional<QPointF> wireless,
                                                           QSizeF size)
{
    std::array<std::optional<MidiPortBadge>, 4> badges;
    for (std::size_t i = 0; i < midiPortEntries.size(); ++i) {
        const MidiPortEntry& entry = midiPortEntries[i];
        std::optional<QRectF> jack;
        if (entry.control) {
            jack = rects ? rects(*entry.control) : std::nullopt;
        } else if (wireless && QRectF(QPointF(0, 0), size).contains(*wireless)) {
            // The wireless port has only a point, so it gets a small box around it and then
            // follows the same placement as a jack. A point outside the view gives no badge.
            jack = QRectF(wireless->x() - wirelessSize.width() / 2,
                          wireless->y() - wirelessSize.height() / 2, wirelessSize.width(),
                          wirelessSize.height());
        }
        // Entries without a position still take their slot, so the index stays that of
        // `midiPortEntries`.
        badges[i] = midiPortBadge(entry, jack, midiActivity, size);
    }
    return badges;
}

std::optional<CvEvent> cvActivityEvent(std::uint32_t cvActivity, int jack)
{
    if (jack < 0 || jack > 7) {
        return std::nullopt;
    }
    // Each jack has four bits, jack 0 lowest: for a mask of 0x300, jack 2 shifts by 8 and reads 3.
    const std::uint32_t index = (cvActivity >> (4 * jack)) & 0xF;
    // The codec refuses larger values; a stray one still must not index past the events.
    if (index >= static_cast<std::uint32_t>(cvEventCount)) {
        return std::nullopt;
    }
    return static_cast<CvEvent>(index);
}

// An empty label marks a jack with nothing to show; `separateCvBadges` passes over it. Several
// events share a label, so the text does not identify the event.
QString cvActivityLabel(CvEvent event)
{
    switch (event) {
    case CvEvent::unassigned:
        return {};
    case CvEvent::notePitch:
        return QStringLiteral("Note");
    case CvEvent::controlChange:
        return QStringLiteral("CC");
    case CvEvent::velocity:
        return QStringLiteral("Velocity");
    case CvEvent::pitchBend:
        return QStringLiteral("Bend");
    case CvEvent::noteGate:
    case CvEvent::hidButton:
        return QStringLiteral("Gate");
    case CvEvent::channelAftertouch:
        return QStringLiteral("Pressure");
    case CvEvent::polyAftertouch:
        return QStringLiteral("Poly AT");
    case CvEvent::start:
        return QStringLiteral("Start");
    case CvEvent::stop:
        return QStringLiteral("Stop");
    case CvEvent::hidStick:
        return QStringLiteral("Stick");
    case CvEvent::hidTrigger:
        return QStringLiteral("Trigger");
    case CvEvent::clock:
        return QStringLiteral("Clock");
    }
    // Reached only by a value that matches none of the enumerators.
    return {};
}

std::optional<CvBadge> cvBadge(int jack, std::optional<QRectF> rect, std::uint32_t cvActivity,
                               QSizeF size)
{
    if (!rect) {
        return std::nullopt;
    }
    const qreal roomRight = size.width() - (rect->right() + jackGap) - edgeMargin;
    const qreal roomLeft = rect->left() - jackGap - edgeMargin;
    CvBadge badge;
    badge.jack = jack;
    // In a view 400 wide, a jack from 300 to 330 has 57 to its right and 287 to its left. As 57 is
    // under 72 and the left is roomier, the badge goes left with width 88 at x = 202. When both
    // sides are tight, the roomier one wins, and the right on a tie.
    badge.left = roomRight < cvPreferredRoom && roomRight < roomLeft;
    const qreal width = std::min(badge.left ? roomLeft : roomRight, cvMaximumWidth);
    if (width < cvMinimumWidth) {
        return std::nullopt;
    }
    const qreal x = badge.left ? rect->left() - jackGap - width : rect->right() + jackGap;
    badge.rect =
        QRectF(x, clampedTop(rect->center().y(), cvHeight, size.height()), width, cvHeight);
    // Without a valid event the label stays empty but the badge keeps its place, so absence of a
    // badge means no room or no jack in view, not an idle output.
    if (const std::optional<CvEvent> event = cvActivityEvent(cvActivity, jack)) {
        badge.label = cvActivityLabel(*event);
    }
    return badge;
}

std::array<std::optional<CvBadge>, 8> cvBadges(std::uint32_t cvActivity, const ControlRects& rects,
                                               QSizeF size)
{
    std::array<std::optional<CvBadge>, 8> badges;
    for (int jack = 0; jack < 8; ++jack) {
        const std::optional<QRectF> rect =
            rects ? rects(*cvPortControl(jack)) : std::optional<QRectF>();
        badges[static_cast<std::size_t>(jack)] = cvBadge(jack, rect, cvActivity, size);
    }
    return badges;
}

// Sizes a chip for each labelled badge and pushes it down until it clears the lit MIDI arrows and
// the chips already placed. It changes the badges in place and drops those pushed out of the view.
void separateCvBadges(std::array<std::optional<CvBadge>, 8>& badges,
                      const std::array<std::optional<MidiPortBadge>, 4>& ports,
                      const LabelWidth& labelWidth, qreal height)
{
    std::vector<QRectF> placed;
    for (const std::optional<MidiPortBadge>& port : ports) {
        // An idle port badge shows no arrow, so it does not block a label.
        if (port && (port->inputActive || port->outputActive)) {
            placed.push_back(port->rect);
        }
    }
    std::array<std::size_t, 8> order;
    std::iota(order.begin(), order.end(), 0);
    // Working from top to bottom leaves the upper labels where they are and moves the lower ones.
    // The stable sort keeps jack order for equal tops, so the same input gives the same layout.
    // Missing badges sort as 0 and are skipped below.
    std::stable_sort(order.begin(), order.end(), [&badges](std::size_t a, std::size_t b) {
        const qreal topA = badges[a] ? badges[a]->rect.top() : 0;
        const qreal topB = badges[b] ? badges[b]->rect.top() : 0;
        return topA < topB;
    });
    for (const std::size_t i : order) {
        std::optional<CvBadge>& badge = badges[i];
        if (!badge || badge->label.isEmpty()) {
            continue;
        }
        const qreal content =
            2 * cvChipPadding + cvArrowWidth + cvArrowSpacing + std::ceil(labelWidth(badge->label));
        // A label too long for the room is cut to the badge's width rather than reaching past it.
        const qreal width = std::min(content, badge->rect.width());
        // A badge on the left keeps its chip at the right end, next to the jack.
        badge->chip = QRectF(badge->left ? badge->rect.right() - width : badge->rect.left(),
                             badge->rect.top(), width, badge->rect.height());
        // Each move lands below a chip that lies lower than the one before, so this ends.
        for (auto hit = placed.begin(); hit != placed.end();) {
            // The gap is added above and below the obstacle only, so chips side by side are not
            // forced apart. Rectangles that merely touch do not intersect, so a chip moved to
            // exactly the gap passes.
            if (!hit->adjusted(0, -badgeGap, 0, badgeGap).intersects(badge->chip)) {
                ++hit;
                continue;
            }
            const qreal down = hit->bottom() + badgeGap - badge->chip.top();
            badge->chip.translate(0, down);
            // The badge moves with its chip, which keeps the chip's offset within it and its
            // vertical place.
            badge->rect.translate(0, down);
            // The move may have pushed the chip into an obstacle that was already checked, so the
            // search starts over.
            hit = placed.begin();
        }
        // Only the bottom needs a check, as chips move downwards only. A dropped badge is not
        // added to `placed`, so it takes no room from later ones.
        if (badge->chip.bottom() > height) {
            badge.reset();
            continue;
        }
        placed.push_back(badge->chip);
    }
}

// Chip widths come out right only if the label is drawn in this same family, size and weight.
qreal cvLabelWidth(const QString& label)
{
    QFont font(Theme::instance()->fontFamily());
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return QFontMetricsF(font).horizontalAdvance(label);
}

QString midiArrowName(const QString& port, bool input)
{
    return port.toUpper() + QStringLiteral(" MIDI ") +
           (input ? QStringLiteral("input") : QStringLiteral("output")) + QStringLiteral(" active");
}

QString midiArrowKey(const QString& port, bool input)
{
    return QStringLiteral("midi-activity-") + port +
           (input ? QStringLiteral("-in") : QStringLiteral("-out"));
}

// Jacks count from 0 inside and from 1 in texts: jack 0 with "Gate" gives "CV 1 Gate output
// active".
QString cvBadgeName(int jack, const QString& label)
{
    return QStringLiteral("CV %1 %2 output active").arg(jack + 1).arg(label);
}

// The label is part of the key, so a jack whose event changes label gets a new key.
QString cvBadgeKey(int jack, const QString& label)
{
    return QStringLiteral("cv-activity-%1-%2").arg(jack + 1).arg(label);
}

MidiActivityState::MidiActivityState(QObject* parent) : QObject(parent)
{
    connect(&_visibility, &VisibilitySource::hiddenChanged, this,
            &MidiActivityState::dependenciesChanged);
}

MidiActivityState::~MidiActivityState()
{
    release();
}

// Ends the object's work for good: the flag turns later changes of monitor, view state, projection
// and cover into no-ops. The destructor calls it as well, so a second call must do nothing.
void MidiActivityState::release()
{
    if (_released) {
        return;
    }
    _released = true;
    QObject::disconnect(_scheduledFrame);
    _scheduledMonitor = nullptr;
    for (const QMetaObject::Connection& connection : _viewConnections) {
        QObject::disconnect(connection);
    }
    _viewConnections.clear();
    _visibility.disconnect(this);
    // The stop has to go out before the two pointers are cleared below. It does not depend on the
    // tickers being enabled.
    if (_projection && _monitor) {
        QMetaObject::invokeMethod(_monitor, "stopActivity");
    }
    QObject::disconnect(_midiChanged);
    QObject::disconnect(_cvChanged);
    _projection.reset();
    _monitor = nullptr;
}

void MidiActivityState::setMonitor(QObject* monitor)
{
    if (_released || monitor == _monitor) {
        return;
    }
    QObject* old = _monitor;
    _monitor = monitor;
    // The new monitor is watched before the signal goes out, so a handler that changes its
    // activity is already noticed.
    watchMonitor();
    emit monitorChanged();
    // The projection is unchanged here, so its present state also serves as the old one.
    inputsChanged(old, projected());
    // Swapping monitors triggers none of their notify signals, so the new one's masks must be read
    // here.
    rebuildPorts();
    rebuildCv();
}

void MidiActivityState::setViewState(DeviceModelViewState* state)
{
    if (_released || state == _viewState) {
        return;
    }
    for (const QMetaObject::Connection& connection : _viewConnections) {
        QObject::disconnect(connection);
    }
    _viewConnections.clear();
    _viewState = state;
    if (state) {
        // The projection follows the pose, the area's size and the lifecycle.
        for (const auto signal :
             {&DeviceModelViewState::cameraChanged, &DeviceModelViewState::inputsChanged,
              &DeviceModelViewState::lifecycleChanged,
              &DeviceModelViewState::overlayInputsChanged}) {
            _viewConnections.push_back(
                connect(state, signal, this, &MidiActivityState::followViewState));
        }
        // By the time `destroyed` is emitted the derived part of the state is gone, so the
        // projection is cleared directly instead of asking the state for it.
        _viewConnections.push_back(
            connect(state, &QObject::destroyed, this, [this] { setProjection(nullptr); }));
    }
    emit viewStateChanged();
    followViewState();
}

void MidiActivityState::followViewState()
{
    setProjection(_viewState ? _viewState->projection() : nullptr);
}

void MidiActivityState::setProjection(std::shared_ptr<const PanelProjection> projection)
{
    // Projections are compared by pointer, not content: a signal that leaves the same object in
    // place costs nothing, while a new object with equal values still passes and is sorted out by
    // the badge comparison.
    if (_released || projection == _projection) {
        return;
    }
    // Taken before the swap, since `inputsChanged` needs the states on both sides of it.
    const bool old = projected();
    _projection = std::move(projection);
    emit projectionChanged();
    inputsChanged(_monitor, old);
    rebuildPorts();
    rebuildCv();
}

void MidiActivityState::setCovered(bool covered)
{
    if (_released || covered == _covered) {
        return;
    }
    _covered = covered;
    emit coveredChanged();
    dependenciesChanged();
}

QQuickWindow* MidiActivityState::window() const
{
    return qobject_cast<QQuickWindow*>(_window.data());
}

void MidiActivityState::setWindow(QQuickWindow* window)
{
    if (window == _window) {
        return;
    }
    _window = window;
    // Both the window and its visibility must be up to date before `dependenciesChanged` reads
    // them.
    _visibility.setWindow(window);
    emit windowChanged();
    dependenciesChanged();
}

void MidiActivityState::dependenciesChanged()
{
    // No window counts as disabled, just like a hidden or covered one.
    const bool enabled = _window && !_visibility.isHidden() && !_covered;
    if (enabled == _tickersEnabled) {
        return;
    }
    _tickersEnabled = enabled;
    emit tickersEnabledChanged();
    // Without a projection only the flag is kept; `inputsChanged` uses it to start once a
    // projection arrives.
    if (!projected()) {
        return;
    }
    if (enabled) {
        scheduleStart();
    } else if (_monitor) {
        QMetaObject::invokeMethod(_monitor, "stopActivity");
    }
}

// Acts on the difference between old and new inputs. Swapping monitor A for B under a projection
// stops A and schedules B; losing the projection only stops, gaining one only schedules.
void MidiActivityState::inputsChanged(QObject* oldMonitor, bool oldProjected)
{
    const bool monitorChanged = oldMonitor != _monitor;
    // The tickers are not consulted, so a monitor already stopped when the view was hidden can get
    // a second `stopActivity` when the projection goes.
    if (oldProjected && (monitorChanged || !projected()) && oldMonitor) {
        QMetaObject::invokeMethod(oldMonitor, "stopActivity");
    }
    if (_tickersEnabled && projected() && (monitorChanged || !oldProjected)) {
        scheduleStart();
    }
}

void MidiActivityState::scheduleStart()
{
    QQuickWindow* quickWindow = window();
    if (!_monitor || !quickWindow) {
        return;
    }
    // A start already waiting for this monitor is left alone; one for another monitor is replaced,
    // so at most one is pending.
    if (_scheduledMonitor == _monitor) {
        return;
    }
    _scheduledMonitor = _monitor;
    QObject::disconnect(_scheduledFrame);
    // The render thread may emit `frameSwapped`; the queued connection brings the call back to
    // this object's thread.
    _scheduledFrame = connect(quickWindow, &QQuickWindow::frameSwapped, this,
                              &MidiActivityState::runScheduledStart, Qt::QueuedConnection);
    // An idle window swaps no frames, so one is requested; otherwise the start could wait
    // indefinitely.
    quickWindow->update();
}

void MidiActivityState::runScheduledStart()
{
    // The connection serves one frame. A further swap may already be queued at this point; it
    // finds no scheduled monitor and does nothing.
    QObject::disconnect(_scheduledFrame);
    QObject* scheduled = _scheduledMonitor;
    _scheduledMonitor = nullptr;
    // Monitor, visibility and projection may all have changed while the frame was pending. Stops
    // do not cancel a scheduled start, so this check is what holds it back.
    if (scheduled && scheduled == _monitor && _tickersEnabled && projected()) {
        QMetaObject::invokeMethod(scheduled, "startActivity");
    }
}

void MidiActivityState::watchMonitor()
{
    QObject::disconnect(_midiChanged);
    QObject::disconnect(_cvChanged);
    if (_monitor) {
        // A monitor without the property or its notify signal gives an empty connection, and its
        // badges then refresh only with the other inputs.
        _midiChanged = watchProperty(_monitor, "midiActivity", this, "rebuildPorts()");
        _cvChanged = watchProperty(_monitor, "cvActivity", this, "rebuildCv()");
    }
}

void MidiActivityState::rebuildPorts()
{
    const int activity = _monitor ? _monitor->property("midiActivity").toInt() : 0;
    std::array<std::optional<MidiPortBadge>, 4> badges;
    if (_projection) {
        badges = midiPortBadges(activity, rectsOf(*_projection), _projection->wireless(),
                                _projection->size());
    }
    if (badges != _portBadges) {
        // Stored before `rebuildCv` runs, because that reads `_portBadges` as obstacles.
        _portBadges = badges;
        emit portBadgesChanged();
        // The labels give way to the arrows.
        rebuildCv();
    }
}

// As an example of the sign, an int of -2147483648 converts to 0x80000000, where jack 7 reads 8.
void MidiActivityState::rebuildCv()
{
    // The mask uses all 32 bits; an int holding it is negative once output 8's field is 8 or
    // more, so the fields are taken from its unsigned value.
    const std::uint32_t activity =
        _monitor ? static_cast<std::uint32_t>(_monitor->property("cvActivity").toLongLong()) : 0;
    // With no projection all slots stay empty, which clears the labels on show.
    std::array<std::optional<CvBadge>, 8> badges;
    if (_projection) {
        badges = cvBadges(activity, rectsOf(*_projection), _projection->size());
        separateCvBadges(badges, _portBadges, cvLabelWidth, _projection->size().height());
    }
    if (badges != _cvBadges) {
        _cvBadges = badges;
        emit cvBadgesChanged();
    }
}

// Absent badges still get an entry, so a list index always means the same port. `content` is 0 for
// an idle port, 1 for input, 2 for output and 3 for both.
QVariantList MidiActivityState::portBadgeList() const
{
    QVariantList list;
    for (const std::optional<MidiPortBadge>& badge : _portBadges) {
        if (!badge) {
            list.append(QVariantMap{{QStringLiteral("present"), false}});
            continue;
        }
        QVariantMap map = rectMap(badge->rect);
        map.insert(QStringLiteral("present"), true);
        map.insert(QStringLiteral("key"), badge->name + QLatin1Char('-') + badge->role);
        map.insert(QStringLiteral("left"), badge->left);
        map.insert(QStringLiteral("input"), badge->inputActive);
        map.insert(QStringLiteral("output"), badge->outputActive);
        map.insert(QStringLiteral("inputKey"), midiArrowKey(badge->name, true));
        map.insert(QStringLiteral("outputKey"), midiArrowKey(badge->name, false));
        map.insert(QStringLiteral("inputName"), midiArrowName(badge->name, true));
        map.insert(QStringLiteral("outputName"), midiArrowName(badge->name, false));
        // The column cross-fades when the pair of arrows changes.
        map.insert(QStringLiteral("content"),
                   int(badge->inputActive) + 2 * int(badge->outputActive));
        list.append(map);
    }
    return list;
}

// As with the ports, the list keeps one entry per jack. Key and name are empty for a jack without
// a label, and the chip's x is relative to the badge: a chip 50 wide in a left badge 88 wide
// starts at 38.
QVariantList MidiActivityState::cvBadgeList() const
{
    QVariantList list;
    for (const std::optional<CvBadge>& badge : _cvBadges) {
        if (!badge) {
            list.append(QVariantMap{{QStringLiteral("present"), false}});
            continue;
        }
        QVariantMap map = rectMap(badge->rect);
        map.insert(QStringLiteral("present"), true);
        map.insert(QStringLiteral("left"), badge->left);
        map.insert(QStringLiteral("label"), badge->label);
        // The chip within the badge.
        map.insert(QStringLiteral("chipX"), badge->chip.x() - badge->rect.x());
        map.insert(QStringLiteral("chipWidth"), badge->chip.width());
        map.insert(QStringLiteral("key"),
                   badge->label.isEmpty() ? QString() : cvBadgeKey(badge->jack, badge->label));
        map.insert(QStringLiteral("name"),
                   badge->label.isEmpty() ? QString() : cvBadgeName(badge->jack, badge->label));
        list.append(map);
    }
    return list;
}

} // namespace vesk
