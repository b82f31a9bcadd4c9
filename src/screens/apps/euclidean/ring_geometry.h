#pragma once
// Where the Euclidean page's rings, steps and numbered label arcs lie in a ring area: one pure
// unit that the painters, the label buttons' hit test and the drag gestures share, so what is
// drawn is what is hit.

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <cstdint>

namespace vesk {

struct RingGeometry {
    static constexpr double labelBandWidth = 38.0;
    static constexpr double labelBoxWidth = 36.0;
    static constexpr double labelBoxHeight = 32.0;
    static constexpr int trackCount = 8;

    QSizeF size;
    QPointF centre;
    double outerRadius = 0;
    double innerRadius = 0;
    double gap = 0;
    double labelRadius = 0;
    double spread = 0;    // angle between the first and the last label centre, over 1.5
    double arcLength = 0; // radians covered by one label arc, caps excluded

    static RingGeometry of(QSizeF size);

    // Nothing to draw and nothing to drag: the area has no room for rings.
    bool collapsed() const { return !(outerRadius > 0); }
    // Track i's ring; CV 1 (track 0) is innermost.
    double ringRadius(int track) const { return innerRadius + track * gap; }
    // Centre angle of track i's label: tracks 0 … 3 on the right, top to bottom, 4 … 7 on the
    // left, bottom to top. Angles run from the positive x axis with y downwards.
    double labelAngle(int track) const;
    QPointF labelCentre(int track) const;
    // Step j of a ring of n steps: step 0 at the top, clockwise.
    static double stepAngle(double j, int64_t n);
    QPointF pointAt(double radius, double angle) const;
    // The label band (38 wide around the label radius over the arc, round caps at both ends).
    bool inLabelArc(int track, QPointF point) const;
    // First track whose label arc holds the point, or −1.
    int labelAt(QPointF point) const;
    QPainterPath labelArcPath(int track) const;
};

// The angle difference b − a wrapped to −π … π.
double wrappedAngleDelta(double a, double b);

} // namespace vesk
