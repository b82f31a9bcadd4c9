#pragma once
// The Orbit page's painters: the sphere with its two front half great circles and the three CV
// rings, and the press ripple. Their geometry is computed apart from the painting, in the
// painters' own pixel space (y down).

#include "apps/orbit/orbit_motion.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QTransform>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class QPainter;

namespace vesk {

inline constexpr std::array<QRgb, 3> orbitRingColors{0xFF71E3E3, 0xFFFFAB71, 0xFFE33770};
inline constexpr QRgb orbitSphereFill = 0xFFD5E6F0;
inline constexpr QRgb orbitSphereLine = 0xFF526B80;

// The fixed tilt that lets all three axes show.
OrbitRotation orbitCamera();

struct OrbitRing {
    double radius = 0.0;
    double width = 0.0;
    // Clockwise from the top, radians; half a turn at ±5000.
    double sweep = 0.0;
};

struct OrbitSphereGeometry {
    QPointF centre;
    double b = 0.0;
    double radius = 0.0; // of the sphere, c
    double lineWidth = 0.0;
    // Drawn positions of the viewed axes; z of each stays in `depth`.
    QPointF x, y, z;
    std::array<double, 3> depth{};
    // The linear maps that send the unit half circle (angle 0 … π) onto the front halves of the
    // great circles through X and Z, and through X and Y, about the centre.
    QTransform xzHalf, xyHalf;
    std::array<OrbitRing, 3> rings;
};

OrbitSphereGeometry orbitSphereGeometry(QSizeF size, const OrbitRotation& display);
// The map of the front half of the great circle through drawn axes A and B (relative to the
// centre) with depths az, bz, translated to `centre`, written into `matrix`.
void orbitFrontHalf(QTransform& matrix, QPointF a, double az, QPointF b, double bz, QPointF centre);

class OrbitSpherePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVector4D rotation READ rotation WRITE setRotation NOTIFY styleChanged)
    Q_PROPERTY(QColor trackBase READ trackBase WRITE setTrackBase NOTIFY styleChanged)
public:
    explicit OrbitSpherePainter(QQuickItem* parent = nullptr);

    QVector4D rotation() const { return _rotation; }
    void setRotation(QVector4D rotation);
    QColor trackBase() const { return _trackBase; }
    void setTrackBase(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    QVector4D _rotation{0, 0, 0, 1};
    QColor _trackBase{Qt::white};
    // Reused for every half circle.
    QTransform _matrix;
};

struct OrbitRipple {
    QPointF centre;
    double radius = 0.0;
    double width = 0.0;
    double opacity = 0.0;
};

// None when the ripple has finished (t ≥ 1) or the area has no room.
std::optional<OrbitRipple> orbitRipple(double t, QSizeF size, QMarginsF insets, bool reduced);

class OrbitHitWavePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY styleChanged)
    Q_PROPERTY(
        double horizontalInset READ horizontalInset WRITE setHorizontalInset NOTIFY styleChanged)
    Q_PROPERTY(double verticalInset READ verticalInset WRITE setVerticalInset NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY styleChanged)
public:
    explicit OrbitHitWavePainter(QQuickItem* parent = nullptr);

    double progress() const { return _progress; }
    void setProgress(double progress);
    double horizontalInset() const { return _horizontalInset; }
    void setHorizontalInset(double inset);
    double verticalInset() const { return _verticalInset; }
    void setVerticalInset(double inset);
    QColor color() const { return _color; }
    void setColor(const QColor& colour);
    bool reduced() const { return _reduced; }
    void setReduced(bool reduced);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    double _progress = 1.0;
    double _horizontalInset = 0.0;
    double _verticalInset = 0.0;
    QColor _color{Qt::black};
    bool _reduced = false;
};

} // namespace vesk
