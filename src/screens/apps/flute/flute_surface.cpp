/*
 * Mouse and touch handlers keep one map of held points by pointer id, and recompute() turns that
 * map into the hole mask. Only a press adds an entry; moves update entries that exist, and a
 * release, cancel or lost grab removes them. A generation change empties the map, so a finger
 * still down counts again only after a new press. The free functions hold the geometry and need no
 * item.
 */
#include "screens/apps/flute/flute_surface.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

QRectF fluteHoleRect(int index, QSizeF size)
{
    // Width 418 gives holes of 100, with hole 2 starting at 212. Below 18 the width is held at
    // zero.
    const double c = std::max(0.0, (size.width() - 3 * fluteHoleGap) / 4);
    return {index * (c + fluteHoleGap), 0, c, size.height()};
}

bool roundedRectContains(const QRectF& rect, double radius, QPointF point)
{
    if (!rect.contains(point)) {
        return false;
    }
    // A radius above half a side would cross the clamp bounds below.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    // Within the rectangle, only the corner squares outside their arcs are out.
    const double cx = std::clamp(point.x(), rect.left() + r, rect.right() - r);
    // The clamp finds the nearest point of the rectangle inset by r. With radius 14, corner point
    // (2, 2) is about 17 from (14, 14) and so outside; (5, 5) is about 12.7 away and inside.
    const double cy = std::clamp(point.y(), rect.top() + r, rect.bottom() - r);
    return std::hypot(point.x() - cx, point.y() - cy) <= r;
}

int fluteHoleMask(const std::vector<QPointF>& points, QSizeF size)
{
    int mask = 0;
    for (const QPointF& point : points) {
        for (int i = 0; i < 4; ++i) {
            if (roundedRectContains(fluteHoleRect(i, size), fluteHoleRadius, point)) {
                // Points in holes 0 and 2 give 5. Holes don't overlap, so the first match ends the
                // search.
                mask |= 1 << i;
                break;
            }
        }
    }
    return mask;
}

FluteSurface::FluteSurface(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
}

void FluteSurface::setGeneration(int generation)
{
    if (generation == _generation) {
        return;
    }
    _generation = generation;
    _pointers.clear();
    emit generationChanged();
    if (_mask != 0) {
        _mask = 0;
        emit maskChanged();
    }
}

void FluteSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        emit holeWidthChanged();
    }
}

void FluteSurface::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are accepted but close no hole by themselves.
    if ((event->buttons() & Qt::LeftButton) != 0) {
        _pointers[mousePointer] = event->position();
        recompute();
    }
    event->accept();
}

void FluteSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (const auto it = _pointers.find(mousePointer); it != _pointers.end()) {
        it->second = event->position();
        recompute();
    }
}

void FluteSurface::mouseReleaseEvent(QMouseEvent* event)
{
    // buttons() no longer holds the released button, so letting go of the right one leaves a held
    // left one in place.
    if ((event->buttons() & Qt::LeftButton) == 0 && _pointers.erase(mousePointer) > 0) {
        recompute();
    }
}

void FluteSurface::mouseUngrabEvent()
{
    // A grab can be lost without a release, which would leave the hole closed. After a normal
    // release there is nothing left to erase.
    if (_pointers.erase(mousePointer) > 0) {
        recompute();
    }
}

void FluteSurface::touchEvent(QTouchEvent* event)
{
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            // A touch contact counts as the primary button.
            _pointers[point.id()] = point.position();
            break;
        case QEventPoint::Updated:
            if (const auto it = _pointers.find(point.id()); it != _pointers.end()) {
                it->second = point.position();
            }
            break;
        case QEventPoint::Released:
            _pointers.erase(point.id());
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::TouchCancel) {
        // A cancel ends every touch but leaves the mouse's entry.
        std::erase_if(_pointers, [](const auto& entry) { return entry.first != mousePointer; });
    }
    // One pass after all points, so fingers that change together give a single new mask.
    recompute();
    event->accept();
}

void FluteSurface::touchUngrabEvent()
{
    std::erase_if(_pointers, [](const auto& entry) { return entry.first != mousePointer; });
    recompute();
}

void FluteSurface::recompute()
{
    std::vector<QPointF> points;
    for (const auto& entry : _pointers) {
        points.push_back(entry.second);
    }
    const int mask = fluteHoleMask(points, size());
    // Moves within a hole stay silent. The mask is stored before the signals, so their handlers
    // read the new value.
    if (mask != _mask) {
        _mask = mask;
        emit maskChanged();
        emit holesPressed(mask);
    }
}

} // namespace vesk
