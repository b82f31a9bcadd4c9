/*
 * Paints a soft vertical band whose position follows `progress`. The owner changes the progress,
 * each change requests a repaint, and paint() derives the band's place from the current width, so
 * resizing needs no stored geometry.
 */
#include "ui/delete_sweep.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vesk {

DeleteSweep::DeleteSweep(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DeleteSweep::setProgress(qreal progress)
{
    if (qFuzzyCompare(_progress, progress)) {
        return;
    }
    _progress = progress;
    emit progressChanged();
    update();
}

qreal DeleteSweep::bandLeft(qreal width, qreal progress)
{
    // Travel is the width plus one band, so the band starts and ends just outside. For width 200
    // the band is 110: progress 0 gives -110, 0.5 gives 45 (centred) and 1 gives 200.
    const qreal d = bandWidth(width);
    return (width + d) * progress - d;
}

void DeleteSweep::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    const qreal d = bandWidth(w);
    const qreal left = bandLeft(w, _progress);

    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), cornerRadius, cornerRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Keeps the band inside the tile's rounded corners.
    painter->setClipPath(clip);

    QLinearGradient gradient(QPointF(left, h / 2), QPointF(left + d, h / 2));
    QColor clear = deleteRed();
    clear.setAlphaF(0);
    QColor middle = deleteRed();
    middle.setAlphaF(0.1f);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1, clear);
    gradient.setSpread(QGradient::PadSpread);
    painter->fillRect(QRectF(left, 0, d, h), gradient);
    painter->restore();
}

} // namespace vesk
