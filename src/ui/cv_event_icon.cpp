/*
 * Paints the icon for a CV event index. Setting an event or colour schedules a repaint, and
 * paint() then either draws the pitch wheel from its own strokes or looks up a Material name and
 * leaves the drawing to MaterialIcon. An empty name is how "nothing to draw" travels from the
 * lookup to the painter.
 */
#include "ui/cv_event_icon.h"

#include "core/models/cv_assignment.h"
#include "ui/material_icon.h"

#include <QPainter>
#include <QQuickWindow>

namespace vesk {

CvEventIcon::CvEventIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(designSize, designSize);
}

void CvEventIcon::setEvent(int event)
{
    // An unchanged value returns early, which spares a repaint and stops QML bindings from being
    // notified for nothing.
    if (_event == event) {
        return;
    }
    _event = event;
    emit eventChanged();
    update();
}

void CvEventIcon::setColor(const QColor& color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    emit colorChanged();
    update();
}

QString CvEventIcon::iconName(int event)
{
    // The index comes from QML as a plain int, so it is checked before it is treated as an enum
    // value.
    const std::optional<CvEvent> known = cvEventFromIndex(event);
    if (!known) {
        return {};
    }
    switch (*known) {
    case CvEvent::hidStick:
    case CvEvent::hidTrigger:
    case CvEvent::hidButton:
        return QStringLiteral("sports_esports");
    case CvEvent::noteGate:
        return QStringLiteral("piano");
    case CvEvent::notePitch:
        return QStringLiteral("music_note");
    case CvEvent::velocity:
        return QStringLiteral("speed");
    case CvEvent::channelAftertouch:
    case CvEvent::polyAftertouch:
        return QStringLiteral("touch_app");
    case CvEvent::controlChange:
        return QStringLiteral("tune");
    case CvEvent::start:
        return QStringLiteral("play_arrow");
    case CvEvent::stop:
        return QStringLiteral("stop");
    case CvEvent::clock:
        return QStringLiteral("schedule");
    // Pitch bend shares the empty result with unassigned, so paint() has to test for it before
    // asking for a name.
    case CvEvent::pitchBend:
    case CvEvent::unassigned:
        break;
    }
    return {};
}

void CvEventIcon::paintPitchWheel(QPainter* painter, const QColor& color, QSizeF size)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in the 18-unit design square. The pen scales with them: at 36 x 36
    // the 1.5 stroke becomes 3 wide.
    painter->scale(size.width() / designSize, size.height() / designSize);
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(QPointF(4.5, 2), QPointF(13.5, 16)), 4, 4);
    for (qreal y : {6.0, 9.0, 12.0}) {
        painter->drawLine(QPointF(7, y), QPointF(11, y));
    }
    painter->drawLine(QPointF(2, 9), QPointF(2.5, 9));
    painter->drawLine(QPointF(15.5, 9), QPointF(16, 9));
    painter->restore();
}

void CvEventIcon::paint(QPainter* painter)
{
    if (width() <= 0 || height() <= 0) {
        return;
    }
    if (_event == static_cast<int>(CvEvent::pitchBend)) {
        paintPitchWheel(painter, _color, size());
        return;
    }
    const QString name = iconName(_event);
    if (name.isEmpty()) {
        return;
    }
    // Without a window there is no pixel ratio to ask for, so 1.0 stands in.
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    MaterialIcon::paintIcon(painter, name, QRectF(0, 0, width(), height()), _color, scale);
}

} // namespace vesk
