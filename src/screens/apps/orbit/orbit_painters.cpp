/*
 * Turns an orientation and an item size into pixel geometry and paints it: a sphere with two half
 * great circles and a dot, three rings around it, and separately an expanding ring that fades out.
 * Each paint() first asks a free function for its numbers and draws nothing when there is no room.
 * Setters emit styleChanged only on a real change, and the constructors connect that signal to
 * update(), so a changed property schedules a repaint.
 */
#include "screens/apps/orbit/orbit_painters.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

constexpr double pi = std::numbers::pi;

// The half of the unit circle from angle 0 to π.
const QPainterPath& semicircle()
{
    static const QPainterPath path = [] {
        QPainterPath p;
        constexpr int steps = 48;
        p.moveTo(1, 0);
        for (int i = 1; i <= steps; ++i) {
            const double a = pi * i / steps;
            p.lineTo(std::cos(a), std::sin(a));
        }
        return p;
    }();
    return path;
}

// Projects an axis by dropping its third component, which the caller keeps as depth. Y is negated
// because the painter counts it downwards.
QPointF drawn(const OrbitAxis& axis, double c)
{
    return QPointF(axis[0] * c, -axis[1] * c);
}

QColor mixed(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t), 1.0f);
}

} // namespace

OrbitRotation orbitCamera()
{
    static const OrbitRotation camera = *normalized({-0.17, 0.22, 0.04, 1.0});
    return camera;
}

// The circle's point at angle θ, a·cos θ + b·sin θ, is nearest at θ = atan2(bz, az), and the front
// half reaches a quarter turn either side of it. So phi is where that half starts, and u and v are
// the images of (1, 0) and (0, 1). With az = 1 and bz = 0, phi is -π/2, u = -b and v = a: the
// middle of the half circle lands on A.
void orbitFrontHalf(QTransform& matrix, QPointF a, double az, QPointF b, double bz, QPointF centre)
{
    const double phi = std::atan2(bz, az) - pi / 2;
    const QPointF u = a * std::cos(phi) + b * std::sin(phi);
    const QPointF v = b * std::cos(phi) - a * std::sin(phi);
    matrix.setMatrix(u.x(), u.y(), 0, v.x(), v.y(), 0, centre.x(), centre.y(), 1);
}

OrbitSphereGeometry orbitSphereGeometry(QSizeF size, const OrbitRotation& display)
{
    OrbitSphereGeometry g;
    g.b = 0.47 * std::min(size.width(), size.height());
    g.centre = QPointF(size.width() / 2, size.height() / 2);
    g.radius = 0.62 * g.b;
    g.lineWidth = std::max(2.0, 0.038 * g.radius);
    // The camera turns only what is drawn; the ring values below come from `display` alone, so the
    // tilt does not shift them.
    const OrbitAxes a = axes(multiply(orbitCamera(), display));
    g.x = drawn(a.x, g.radius);
    g.y = drawn(a.y, g.radius);
    g.z = drawn(a.z, g.radius);
    g.depth = {a.x[2], a.y[2], a.z[2]};
    // These calls need the axes relative to the centre, so they must come before the centre is
    // added to x, y and z below.
    orbitFrontHalf(g.xzHalf, g.x, a.x[2], g.z, a.z[2], g.centre);
    orbitFrontHalf(g.xyHalf, g.x, a.x[2], g.y, a.y[2], g.centre);
    const OrbitValues values = cvValues(display);
    const std::array<int64_t, 3> v{values.x, values.y, values.z};
    for (size_t i = 0; i < 3; ++i) {
        // Ring centrelines lie at 0.76, 0.88 and 1.00 of b. With a width of 0.09 b they keep gaps
        // of 0.03 b, and the outermost edge, 1.045 b or about 0.491 of the shorter side, stays
        // inside the item.
        g.rings[i] = {(0.76 + 0.12 * double(i)) * g.b, 0.09 * g.b, double(v[i]) * pi / 5000.0};
    }
    g.x += g.centre;
    g.y += g.centre;
    g.z += g.centre;
    return g;
}

OrbitSpherePainter::OrbitSpherePainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &OrbitSpherePainter::styleChanged, this, [this] { update(); });
}

void OrbitSpherePainter::setRotation(QVector4D rotation)
{
    if (_rotation != rotation) {
        _rotation = rotation;
        emit styleChanged();
    }
}

void OrbitSpherePainter::setTrackBase(const QColor& colour)
{
    if (_trackBase != colour) {
        _trackBase = colour;
        emit styleChanged();
    }
}

void OrbitSpherePainter::paint(QPainter* painter)
{
    const OrbitRotation display =
        normalized({_rotation.x(), _rotation.y(), _rotation.z(), _rotation.w()})
            .value_or(OrbitRotation::identity());
    const OrbitSphereGeometry g = orbitSphereGeometry(size(), display);
    if (!(g.b > 0)) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(orbitSphereFill));
    painter->drawEllipse(g.centre, g.radius, g.radius);

    painter->save();
    QPainterPath disc;
    disc.addEllipse(g.centre, g.radius, g.radius);
    // The half circles end on the sphere's outline, so without the clip their round caps would
    // stick out. The inner restore() lifts it before the rings are drawn.
    painter->setClipPath(disc);
    QPen line(QColor::fromRgba(orbitSphereLine), g.lineWidth);
    line.setCapStyle(Qt::RoundCap);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(line);
    for (const QTransform* half : {&g.xzHalf, &g.xyHalf}) {
        _matrix = *half;
        painter->drawPath(_matrix.map(semicircle()));
    }
    // Drawn only while Z points towards the viewer. Opacity follows depth, 0.45 at a depth of 0.5,
    // so the dot fades towards the edge instead of vanishing at once.
    if (g.depth[2] > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(orbitSphereLine));
        painter->setOpacity(0.9 * g.depth[2]);
        painter->drawEllipse(g.z, 0.05 * g.radius, 0.05 * g.radius);
        painter->setOpacity(1.0);
    }
    painter->restore();

    for (size_t i = 0; i < 3; ++i) {
        const OrbitRing& ring = g.rings[i];
        const QColor colour = QColor::fromRgba(orbitRingColors[i]);
        const QRectF box(g.centre.x() - ring.radius, g.centre.y() - ring.radius, 2 * ring.radius,
                         2 * ring.radius);
        QPen pen(mixed(_trackBase, colour, 0.22), ring.width);
        pen.setCapStyle(Qt::RoundCap);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(pen);
        painter->drawEllipse(box);
        // The arc starts at the top, and the negated span runs a positive sweep clockwise: π/2
        // becomes -1440, which ends at three o'clock.
        if (ring.sweep != 0) {
            pen.setColor(colour);
            painter->setPen(pen);
            // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
            painter->drawArc(box, 90 * 16, -int(std::lround(ring.sweep * 180 / pi * 16)));
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        const double dot = 0.52 * ring.width;
        painter->drawEllipse(QPointF(g.centre.x(), g.centre.y() - ring.radius), dot, dot);
    }
    painter->restore();
}

std::optional<OrbitRipple> orbitRipple(double t, QSizeF size, QMarginsF insets, bool reduced)
{
    const QRectF area(QPointF(0, 0), size);
    const QRectF inner = area.marginsRemoved(insets);
    const double b = 0.47 * std::min(inner.width(), inner.height());
    if (!(t < 1.0) || !(b > 0)) {
        return std::nullopt;
    }
    const double clamped = std::clamp(t, 0.0, 1.0);
    // Eases out: half the time covers three quarters of the way. With `reduced` the ring keeps its
    // first radius and width and only fades.
    const double e = reduced ? 0.0 : 1.0 - (1.0 - clamped) * (1.0 - clamped);
    const QPointF centre = area.center();
    const double d = std::hypot(centre.x(), centre.y());
    // The ring starts 3 pixels outside 1.045 b, the outer edge of the sphere's rings, and ends 8
    // pixels past the area's corners. A 300 × 400 area without insets gives b = 141, r0 ≈ 150.3
    // and d = 250, so at t = 0.5 the radius is about 231.1 and the opacity 0.18.
    const double r0 = 1.045 * b + 3;
    return OrbitRipple{centre, r0 + (d + 8 - r0) * e, 1.6 + 0.6 * e, 0.36 * (1.0 - clamped)};
}

OrbitHitWavePainter::OrbitHitWavePainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &OrbitHitWavePainter::styleChanged, this, [this] { update(); });
}

void OrbitHitWavePainter::setProgress(double progress)
{
    if (_progress != progress) {
        _progress = progress;
        emit styleChanged();
    }
}

void OrbitHitWavePainter::setHorizontalInset(double inset)
{
    if (_horizontalInset != inset) {
        _horizontalInset = inset;
        emit styleChanged();
    }
}

void OrbitHitWavePainter::setVerticalInset(double inset)
{
    if (_verticalInset != inset) {
        _verticalInset = inset;
        emit styleChanged();
    }
}

void OrbitHitWavePainter::setColor(const QColor& colour)
{
    if (_color != colour) {
        _color = colour;
        emit styleChanged();
    }
}

void OrbitHitWavePainter::setReduced(bool reduced)
{
    if (_reduced != reduced) {
        _reduced = reduced;
        emit styleChanged();
    }
}

void OrbitHitWavePainter::paint(QPainter* painter)
{
    const auto ripple = orbitRipple(
        _progress, size(),
        QMarginsF(_horizontalInset, _verticalInset, _horizontalInset, _verticalInset), _reduced);
    if (!ripple) {
        return;
    }
    QColor colour = _color;
    colour.setAlphaF(float(colour.alphaF() * ripple->opacity));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, ripple->width));
    painter->drawEllipse(ripple->centre, ripple->radius, ripple->radius);
    painter->restore();
}

} // namespace vesk
