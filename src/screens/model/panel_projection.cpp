/*
 * Maps model points through an orthographic camera to view pixels, and derives the control
 * rectangles, the highlight and the tap hit test from that. Camera and size are fixed when a
 * projection is built, so the matrix, the rectangles and the status light's centre are worked out
 * on first request and kept in mutable fields. The rectangles come from three projected points
 * each, and the hit test reads those same rectangles. PanelProjector sits in front and keeps the
 * last projection, so these results live on between calls with an unchanged camera and size.
 */
#include "screens/model/panel_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vesk {

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 minus(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 normalised(Vec3 v)
{
    const double length = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged, which avoids dividing by zero and spreading NaN through
    // the matrix.
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

Vec3 vec(ModelPoint p)
{
    return {p.x, p.y, p.z};
}

// Both are row-major and act on column vectors, so in a product a b the matrix b is applied first.
Matrix4 multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[row * 4 + k] * b[k * 4 + column];
            }
            out[row * 4 + column] = sum;
        }
    }
    return out;
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

QString panelControlText(PanelControl control)
{
    return QStringLiteral("PanelControl.") + QLatin1String(panelControlName(control));
}

Matrix4 viewProjection(const OrthographicCamera& camera, QSizeF size)
{
    const Vec3 eye = vec(camera.position);
    const Vec3 forward = normalised(minus(vec(camera.target), eye));
    // The camera must not look straight along the y axis: the cross product would be zero and
    // leave the view without a side or up direction.
    const Vec3 side = normalised(cross(forward, {0, 1, 0}));
    const Vec3 up = cross(side, forward);
    // The rows are the camera's axes, and the last column moves the eye to the origin. Forward is
    // negated because the camera looks down its own -z.
    const Matrix4 view{
        side.x,     side.y,     side.z,     -dot(side, eye),   up.x, up.y, up.z, -dot(up, eye),
        -forward.x, -forward.y, -forward.z, dot(forward, eye), 0,    0,    0,    1};
    const Matrix4 mirrorX{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const ViewExtent extent = visibleExtent(camera, size.width(), size.height());
    const double depth = camera.clipFar - camera.clipNear;
    // Scales the visible box to -1..1 on each axis: with an extent 4 wide, camera x = 2 becomes 1.
    // Depth -clipNear becomes -1 and -clipFar becomes 1. The last row keeps w at 1, so there is no
    // perspective.
    const Matrix4 projection{2 / extent.width,
                             0,
                             0,
                             0,
                             0,
                             2 / extent.height,
                             0,
                             0,
                             0,
                             0,
                             -2 / depth,
                             -(camera.clipFar + camera.clipNear) / depth,
                             0,
                             0,
                             0,
                             1};
    // Applied right to left: into camera space, mirrored there about the view's vertical centre
    // line, then scaled.
    return multiply(projection, multiply(mirrorX, view));
}

PanelProjection::PanelProjection(const OrthographicCamera& camera, QSizeF size)
    : _camera(camera), _size(size)
{}

const Matrix4& PanelProjection::transform() const
{
    if (!_viewTransform) {
        _viewTransform = viewProjection(_camera, _size);
    }
    return *_viewTransform;
}

std::optional<QPointF> PanelProjection::projectPoint(ModelPoint p) const
{
    const Matrix4& m = transform();
    const double in[4] = {p.x, p.y, p.z, 1};
    double out[4] = {};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            out[row] += m[row * 4 + k] * in[k];
        }
    }
    const double w = out[3];
    // Written as a negation so that a NaN is refused too.
    if (!(w > 0)) {
        return std::nullopt;
    }
    // Goes from -1..1 to pixels. Clip y points up and view y down, hence the flip: in a 200 x 100
    // view, (0.5, 0.5) lands at (150, 25).
    const QPointF point((out[0] / w + 1) / 2 * _size.width(),
                        (1 - out[1] / w) / 2 * _size.height());
    return finite(point) ? std::optional<QPointF>(point) : std::nullopt;
}

std::optional<QRectF> PanelProjection::rectOf(PanelControl control) const
{
    // The outer optional says whether the control was worked out, the inner one whether it has a
    // rectangle.
    auto& slot = _rects[static_cast<std::size_t>(control)];
    if (slot) {
        return *slot;
    }
    ++_rectComputations;
    const PanelControlGeometry& g = panelGeometry(control);
    const ModelPoint centre = panelCentre(control);
    const auto c = projectPoint(centre);
    // The panel's height runs along model y and its width along z, so half of each is added to the
    // centre while x stays put.
    const auto h = projectPoint({centre.x, centre.y + g.panelHeight / 2, centre.z});
    const auto w = projectPoint({centre.x, centre.y, centre.z + g.panelWidth / 2});
    std::optional<QRectF> rect;
    if (c && h && w) {
        // The projected half sides are doubled: 20 pixels give a side of 40, while 5 give 10,
        // raised to minimumSide. The result is upright even when the projected panel is slanted.
        const double width = std::max(minimumSide, 2 * distance(*w, *c));
        const double height = std::max(minimumSide, 2 * distance(*h, *c));
        const QRectF r(c->x() - width / 2, c->y() - height / 2, width, height);
        // A rectangle partly outside the view is kept whole; one that merely touches an edge from
        // outside is dropped.
        if (r.right() > 0 && r.left() < _size.width() && r.bottom() > 0 &&
            r.top() < _size.height()) {
            rect = r;
        }
    }
    // Stores an empty result as well, so a control without a rectangle isn't worked out again.
    slot = rect;
    return rect;
}

std::optional<QRectF> PanelProjection::highlightFor(PanelControl control) const
{
    const std::optional<QRectF> rect = rectOf(control);
    if (!rect || control != PanelControl::wifi) {
        return rect;
    }
    // The light's glow spreads past its window, a little more to the right.
    const double grow = std::min(rect->width(), rect->height()) / 4;
    // For a window 20 x 16 at x = 100, grow is 4 and the shift 1.6, so the highlight spans x 97.6
    // to 125.6 and is 24 high.
    return rect->adjusted(-grow, -grow, grow, grow).translated(rect->width() * 0.08, 0);
}

// Unlike rectOf, this doesn't check the view's bounds, so the point may lie outside the view.
std::optional<QPointF> PanelProjection::wireless() const
{
    if (!_wireless) {
        _wireless = projectPoint(panelCentre(PanelControl::wifi));
    }
    return *_wireless;
}

std::optional<PanelControl>
PanelProjection::hitControl(QPointF point, std::span<const PanelControl> candidates) const
{
    std::vector<ControlRect> rects;
    rects.reserve(candidates.size());
    for (PanelControl control : candidates) {
        // Controls without a rectangle drop out here and can't be hit; the others keep the
        // caller's order, which decides ties.
        if (const std::optional<QRectF> rect = rectOf(control)) {
            rects.push_back({control, *rect});
        }
    }
    return nearestHit(point, rects);
}

std::optional<PanelControl> nearestHit(QPointF point, std::span<const ControlRect> rects)
{
    constexpr double slop = PanelProjection::hitSlop;
    std::optional<PanelControl> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ControlRect& candidate : rects) {
        // A rectangle from x = 100 to 114 takes taps from 91 up to, but not including, 123.
        const QRectF grown = candidate.rect.adjusted(-slop, -slop, slop, slop);
        if (point.x() < grown.left() || point.x() >= grown.right() || point.y() < grown.top() ||
            point.y() >= grown.bottom()) {
            continue;
        }
        const QPointF d = point - candidate.rect.center();
        const double squared = d.x() * d.x() + d.y() * d.y();
        // Strictly less, so an equally near later candidate doesn't replace the earlier one.
        // Squared distances order the same as real ones and need no root.
        if (squared < bestDistance) {
            bestDistance = squared;
            best = candidate.control;
        }
    }
    return best;
}

bool cameraInFront(const OrthographicCamera& camera)
{
    const Vec3 towards = normalised(minus(vec(camera.target), vec(camera.position)));
    // The camera must stand on the lower-x side of the panel front and look towards +x, less than
    // 60 degrees off that axis (the cosine of 60 degrees is 0.5).
    return camera.position.x < panelFrontX && towards.x > 0.5;
}

std::shared_ptr<const PanelProjection>
PanelProjector::panelProjectionFor(const OrthographicCamera& camera, QSizeF size, bool showcase,
                                   bool hasHint)
{
    // Returns before the cache is touched, so the last projection is still there once overlays are
    // wanted again. The negated tests refuse a NaN size too.
    if (!(size.width() > 0) || !(size.height() > 0) || (showcase && !hasHint)) {
        return nullptr;
    }
    if (_cached && _cached->camera == camera && _cached->size == size) {
        return _cached->projection;
    }
    std::shared_ptr<const PanelProjection> projection;
    if (cameraInFront(camera)) {
        projection = std::make_shared<PanelProjection>(camera, size);
    }
    // A null projection is cached like any other, so a camera that isn't in front is tested once.
    // Callers share ownership, so one they still hold outlives its replacement here.
    _cached = Entry{camera, size, projection};
    return projection;
}

} // namespace vesk
