/*
 * Paints a dimming layer with a rounded opening and an optional ring. Each setter drops an
 * unchanged value, then stores, signals and requests a repaint; paint() builds its shapes from
 * those fields through holePath() and effectiveHoleRadius().
 */
#include "ui/spotlight_scrim.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

SpotlightScrim::SpotlightScrim(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    setAcceptHoverEvents(false);
}

void SpotlightScrim::setHole(const QRectF& hole)
{
    if (_hole == hole) {
        return;
    }
    _hole = hole;
    emit holeChanged();
    update();
}

void SpotlightScrim::setHoleRadius(qreal radius)
{
    // NaN stands for an unset radius and never equals itself, so without the second test each
    // repeated reset would signal and repaint.
    if (_holeRadius == radius || (std::isnan(_holeRadius) && std::isnan(radius))) {
        return;
    }
    _holeRadius = radius;
    emit holeRadiusChanged();
    update();
}

void SpotlightScrim::setOutlineColor(const QColor& color)
{
    if (_outlineColor == color) {
        return;
    }
    _outlineColor = color;
    emit outlineColorChanged();
    update();
}

void SpotlightScrim::setScrimOpacity(qreal opacity)
{
    // Clamped before the comparison, so 1.5 on a full scrim counts as no change.
    opacity = std::clamp<qreal>(opacity, 0, 1);
    if (_scrimOpacity == opacity) {
        return;
    }
    _scrimOpacity = opacity;
    emit scrimOpacityChanged();
    update();
}

qreal SpotlightScrim::effectiveHoleRadius() const
{
    // Half the shorter side caps the radius: a 100 × 40 hole gets 20 when unset, or 8 with an
    // outline, while a 100 × 10 hole with an outline gets 5.
    const qreal limit = std::max<qreal>(0, std::min(_hole.width(), _hole.height()) / 2);
    if (!std::isnan(_holeRadius)) {
        return std::clamp<qreal>(_holeRadius, 0, limit);
    }
    return _outlineColor.isValid() ? std::min(outlineRadius, limit) : limit;
}

QPainterPath SpotlightScrim::holePath() const
{
    QPainterPath path;
    if (_hole.isEmpty()) {
        return path;
    }
    const qreal radius = effectiveHoleRadius();
    path.addRoundedRect(_hole, radius, radius);
    return path;
}

void SpotlightScrim::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty()) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath hole = holePath();
    if (_scrimOpacity > 0) {
        QPainterPath dimmed;
        // The hole lies inside both shapes, so odd-even filling leaves it clear; an empty hole
        // path dims the whole area.
        dimmed.setFillRule(Qt::OddEvenFill);
        dimmed.addRect(bounds);
        dimmed.addPath(hole);
        QColor dim(Qt::black);
        dim.setAlphaF(static_cast<float>(dimAlpha * _scrimOpacity));
        painter->fillPath(dimmed, dim);
    }
    // Independent of the scrim strength, so the ring is still drawn at strength 0.
    if (_outlineColor.isValid() && !hole.isEmpty()) {
        painter->setPen(QPen(_outlineColor, outlineWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(hole);
    }
    painter->restore();
}

} // namespace vesk
