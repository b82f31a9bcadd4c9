/*
 * Paints one frame of a swinging phone from a size and a motion value, with no state kept between
 * frames, and wraps that in an item that schedules a repaint whenever its motion changes.
 */
#include "screens/apps/shaker/shaking_phone.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

void paintShakingPhone(QPainter& painter, QSizeF size, double motion)
{
    constexpr double pi = std::numbers::pi;
    // The smaller ratio keeps the proportions: 448 × 144 gives min(2, 1) = 1, with the artwork
    // centred in the spare width.
    const double scale = std::min(size.width() / 224.0, size.height() / 144.0);
    // Written as a negation so that a NaN scale returns as well as zero.
    if (!(scale > 0)) {
        return;
    }
    const double a = 2 * pi * motion;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2, size.height() / 2);
    painter.scale(scale, scale);

    // Brackets facing outwards on both sides, brighter on the side the phone swings to.
    for (const int g : {-1, 1}) {
        QColor mark(0xF1, 0xF1, 0xF1);
        // Alpha runs from 0.44 to 0.92. At motion 0 the phone is centred and moving right, so the
        // right marks have 0.92 and the left 0.44.
        mark.setAlphaF(float(std::clamp(0.68 + 0.24 * g * std::cos(a), 0.0, 1.0)));
        QPen pen(mark, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Each arc spans 0.48 radians either side of the horizontal; drawArc takes sixteenths of a
        // degree, so 0.96 radians becomes 880.
        const double start = (g > 0 ? 0.0 : pi) - 0.48;
        for (const double r : {20.0, 29.0}) {
            const QRectF box(75.0 * g - r, -r, 2 * r, 2 * r);
            // Angles run anticlockwise on screen; the design's run clockwise (y down).
            painter.drawArc(box, -int(std::lround(start * 180 / pi * 16)),
                            -int(std::lround(0.96 * 180 / pi * 16)));
        }
    }

    // Shifting before rotating keeps the travel horizontal. At motion 0.25 the phone is 12 units
    // right and tilted about 16.6 degrees.
    painter.translate(12 * std::sin(a), 0);
    painter.rotate(0.29 * std::sin(a) * 180 / pi);
    const QRectF body(-64, -34, 128, 68);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x41, 0x44, 0x48));
    painter.drawRoundedRect(body, 13, 13);
    painter.setBrush(QColor(0xBA, 0xBC, 0xC0));
    painter.drawRoundedRect(QRectF(-59, -29, 118, 58), 9, 9);
    painter.setPen(QPen(QColor(0x41, 0x44, 0x48), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(-54, -5), QPointF(-54, 5));
    painter.setPen(QPen(QColor(0xDE, 0xDF, 0xE0), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 13, 13);
    painter.restore();
}

ShakingPhone::ShakingPhone(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &ShakingPhone::motionChanged, this, [this] { update(); });
}

void ShakingPhone::setMotion(double motion)
{
    if (_motion != motion) {
        _motion = motion;
        emit motionChanged();
    }
}

void ShakingPhone::paint(QPainter* painter)
{
    paintShakingPhone(*painter, size(), motion());
}

} // namespace vesk
