/*
 * Draws a clef by scaling the painter from a fixed design box to the item, stroking one curve and
 * then filling a dot near the curve's start.
 */
#include "ui/treble_clef_painter.h"

#include <QPainter>

namespace vesk {

TrebleClefPainter::TrebleClefPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TrebleClefPainter::setColor(const QColor& color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    emit colorChanged();
    update();
}

QPainterPath TrebleClefPainter::clefPath()
{
    QPainterPath path(QPointF(8.9, 22.4));
    path.cubicTo(QPointF(10.4, 24), QPointF(14, 22.3), QPointF(13.3, 19.2));
    path.lineTo(QPointF(10, 5));
    path.cubicTo(QPointF(9.5, 2.6), QPointF(10.6, 1.2), QPointF(12.1, 1));
    path.cubicTo(QPointF(14.1, 4.2), QPointF(12.1, 7), QPointF(8.4, 10));
    path.cubicTo(QPointF(3.2, 14.2), QPointF(4.6, 19.3), QPointF(9.9, 19.6));
    path.cubicTo(QPointF(15.5, 20.1), QPointF(17.3, 14.7), QPointF(13.4, 12.8));
    path.cubicTo(QPointF(10.2, 11.5), QPointF(7.6, 14.7), QPointF(10, 16.6));
    return path;
}

void TrebleClefPainter::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Each axis scales by itself, so an item of other proportions stretches the clef, and the pen
    // scales along: at 40 × 48 the 1.55 stroke becomes 3.1.
    painter->scale(w / designWidth, h / designHeight);
    QPen pen(_color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Built once and shared by all items; it holds design coordinates only, so neither size nor
    // colour makes it stale.
    static const QPainterPath path = clefPath();
    painter->drawPath(path);
    // Without this the stroke would widen the dot beyond its 1.25 radius.
    painter->setPen(Qt::NoPen);
    painter->setBrush(_color);
    painter->drawEllipse(QPointF(8.8, 22.0), 1.25, 1.25);
    painter->restore();
}

} // namespace vesk
