/*
 * Derives ring and label positions from an area's size and answers both drawing and hit questions
 * from them. of() does the sizing once; the other methods read its results, with angles in
 * radians, clockwise from the positive x axis. inLabelArc and labelArcPath describe the same band
 * by separate means, so a change to one must be matched in the other.
 */
#include "screens/apps/euclidean/ring_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {
constexpr double pi = std::numbers::pi;
} // namespace

RingGeometry RingGeometry::of(QSizeF size)
{
    RingGeometry g;
    const double w = std::max(0.0, size.width());
    const double h = std::max(0.0, size.height());
    g.size = QSizeF(w, h);
    g.centre = QPointF(w / 2, h / 2);
    // A 400 by 400 area gives min(144, 188) = 144. At a width of 112 or a height of 24 the result
    // is 0 and the geometry counts as collapsed.
    g.outerRadius = std::max(0.0, std::min(w / 2 - 56, h / 2 - 12));
    g.innerRadius = std::min(std::max(0.22 * g.outerRadius, 55.0), g.outerRadius);
    // Eight rings have seven gaps, which puts track 7 exactly on the outer radius.
    g.gap = (g.outerRadius - g.innerRadius) / 7;
    g.labelRadius = std::min(g.outerRadius + 38, std::max(w / 2 - 31, 0.0));
    const double l = std::max(g.labelRadius, 1.0);
    // The clamp keeps the asin argument in its domain; a small area would otherwise give a
    // negative spread or NaN.
    g.spread = std::min(std::asin(std::clamp((h / 2 - 21) / l, 0.0, 1.0)), 2 * pi / 5);
    // Neighbouring centres are spread / 2 apart and 44 of that length stays free: the two round
    // caps take 38, leaving about 6 between labels.
    g.arcLength = std::max(g.spread / 2 - 44 / l, 0.01);
    return g;
}

double RingGeometry::labelAngle(int track) const
{
    const double base = track >= 4 ? pi : 0.0;
    // With a spread of 72 degrees, tracks 0 to 3 sit at -54, -18, 18 and 54 degrees, and track 4
    // at 126, the lower left.
    return base + ((track % 4) - 1.5) * spread / 2;
}

QPointF RingGeometry::labelCentre(int track) const
{
    return pointAt(labelRadius, labelAngle(track));
}

double RingGeometry::stepAngle(double j, int64_t n)
{
    return j * 2 * pi / static_cast<double>(std::max<int64_t>(n, 1)) - pi / 2;
}

QPointF RingGeometry::pointAt(double radius, double angle) const
{
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

double wrappedAngleDelta(double a, double b)
{
    // fmod leaves less than a full turn, so one correction is enough: from 3 to -3 gives -6, then
    // about 0.28.
    double d = std::fmod(b - a, 2 * pi);
    if (d > pi) {
        d -= 2 * pi;
    } else if (d < -pi) {
        d += 2 * pi;
    }
    return d;
}

bool RingGeometry::inLabelArc(int track, QPointF point) const
{
    if (collapsed() || track < 0 || track >= trackCount) {
        return false;
    }
    const QPointF v = point - centre;
    const double half = labelBandWidth / 2;
    const double c = labelAngle(track);
    const double off = wrappedAngleDelta(c, std::atan2(v.y(), v.x()));
    if (std::abs(off) <= arcLength / 2) {
        return std::abs(std::hypot(v.x(), v.y()) - labelRadius) <= half;
    }
    // Past an end: within the round cap at the nearer end.
    const QPointF end = pointAt(labelRadius, c + std::copysign(arcLength / 2, off));
    const QPointF e = point - end;
    return std::hypot(e.x(), e.y()) <= half;
}

int RingGeometry::labelAt(QPointF point) const
{
    for (int i = 0; i < trackCount; ++i) {
        if (inLabelArc(i, point)) {
            return i;
        }
    }
    return -1;
}

QPainterPath RingGeometry::labelArcPath(int track) const
{
    QPainterPath path;
    if (collapsed()) {
        return path;
    }
    const double half = labelBandWidth / 2;
    const double c = labelAngle(track);
    const double a0 = c - arcLength / 2;
    const double a1 = c + arcLength / 2;
    const double outer = labelRadius + half;
    const double inner = std::max(labelRadius - half, 0.0);
    const auto degrees = [](double radians) { return -radians * 180 / pi; };
    const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
    // QPainterPath angles run counter-clockwise with y up; ours run clockwise with y down.
    path.arcMoveTo(outerBox, degrees(a0));
    path.arcTo(outerBox, degrees(a0), degrees(a1) - degrees(a0));
    const QPointF endCap = pointAt(labelRadius, a1);
    const QRectF endBox(endCap.x() - half, endCap.y() - half, 2 * half, 2 * half);
    // Half a turn around the cap leads from the outer edge to the inner one, where the next arc
    // starts.
    path.arcTo(endBox, degrees(a1), -180);
    path.arcTo(innerBox, degrees(a1), degrees(a0) - degrees(a1));
    const QPointF startCap = pointAt(labelRadius, a0);
    const QRectF startBox(startCap.x() - half, startCap.y() - half, 2 * half, 2 * half);
    path.arcTo(startBox, degrees(a0) + 180, -180);
    path.closeSubpath();
    return path;
}

} // namespace vesk
