#pragma once
// Where the front-panel controls land in the 3D module view: one projection per camera and
// view size, in the view's logical pixels, with each control's on-screen rectangle worked out
// once. Overlays and the tap hit test read it; it needs no renderer.

#include "screens/connection/panel_control.h"
#include "screens/model/device_pose.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace vesk {

// "PanelControl." followed by the member name.
QString panelControlText(PanelControl control);

// Row-major 4 x 4 matrix in doubles.
using Matrix4 = std::array<double, 16>;

// The camera's view-projection in model space: P . mirror-x . V. The model's viewer-right is -z,
// so a right-handed look-at sees it mirrored; flipping camera x gives what the renderer draws
// from the z-negated scene.
Matrix4 viewProjection(const OrthographicCamera& camera, QSizeF size);

class PanelProjection {
public:
    // Taps this far outside a control's rectangle still hit it.
    static constexpr double hitSlop = 9;
    static constexpr double minimumSide = 14;

    PanelProjection(const OrthographicCamera& camera, QSizeF size);

    const OrthographicCamera& camera() const { return _camera; }
    QSizeF size() const { return _size; }

    // None behind the camera or when the maths gives no finite point.
    std::optional<QPointF> projectPoint(ModelPoint point) const;
    // The control's rectangle (at least 14 x 14), or none when it cannot be projected or lies
    // wholly outside the view.
    std::optional<QRectF> rectOf(PanelControl control) const;
    // rectOf, with the status light's window widened to where its glow shows.
    std::optional<QRectF> highlightFor(PanelControl control) const;
    // The projected centre of the status light.
    std::optional<QPointF> wireless() const;
    // The nearest candidate whose rectangle, grown by hitSlop, holds the point (left and top
    // inclusive); the earlier candidate on equal distance.
    std::optional<PanelControl> hitControl(QPointF point,
                                           std::span<const PanelControl> candidates) const;

    // How often a rectangle was worked out (memoising shows in it).
    int rectComputations() const { return _rectComputations; }

private:
    const Matrix4& transform() const;

    OrthographicCamera _camera;
    QSizeF _size;
    mutable std::optional<Matrix4> _viewTransform;
    mutable std::array<std::optional<std::optional<QRectF>>, panelControlCount> _rects;
    mutable std::optional<std::optional<QPointF>> _wireless;
    mutable int _rectComputations = 0;
};

struct ControlRect {
    PanelControl control;
    QRectF rect;
};

// The hit rule over given rectangles: grown by PanelProjection::hitSlop (left and top inclusive,
// right and bottom exclusive), nearest centre by squared distance, the earlier on a tie.
std::optional<PanelControl> nearestHit(QPointF point, std::span<const ControlRect> rects);

// Whether a camera looks at the panel from its front.
bool cameraInFront(const OrthographicCamera& camera);

// Hands out the projection of the current camera and view size, reusing the last one while
// both stay the same.
class PanelProjector {
public:
    // None without area, in showcase without a hinted control (no overlays on the turning
    // model), or when the camera is not in front of the panel.
    std::shared_ptr<const PanelProjection>
    panelProjectionFor(const OrthographicCamera& camera, QSizeF size, bool showcase, bool hasHint);

private:
    struct Entry {
        OrthographicCamera camera;
        QSizeF size;
        std::shared_ptr<const PanelProjection> projection;
    };
    std::optional<Entry> _cached;
};

} // namespace vesk
