/*
 * Draws the Euclidean rings, their moving dots and the wave behind them, and wraps each drawing in
 * a QML item. The free paint functions work only from the geometry, the track or playhead data and
 * a style; the items collect these from their properties and the page state when painted. The ring
 * drawing is split into a base layer and an overlay for the selected track, so an edit repaints
 * only the overlay. The playhead and wave items repaint on the page's playheadChanged signal,
 * apart from property and size changes.
 */
#include "screens/apps/euclidean/rhythm_painters.h"

#include "apps/stream/module_time.h"
#include "screens/apps/euclidean/euclidean_page_state.h"
#include "screens/apps/track_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

QColor withOpacity(QColor colour, double opacity)
{
    // Scales the colour's own alpha instead of replacing it: 0.66 on a half-transparent colour
    // gives 0.33.
    colour.setAlphaF(static_cast<float>(std::clamp(opacity * colour.alphaF(), 0.0, 1.0)));
    return colour;
}

void strokeCircle(QPainter& painter, QPointF centre, double radius, const QColor& colour,
                  double width)
{
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

void fillCircle(QPainter& painter, QPointF centre, double radius, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

void paintRhythmGeometry(QPainter& painter, const RingGeometry& geometry,
                         const std::vector<EuclideanTrack>& tracks,
                         const RhythmGeometryStyle& style)
{
    if (geometry.collapsed()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const bool overlay = style.only.has_value();
    const bool anySelected = style.selected >= 0;
    // Goes from the highest track index down, so lower tracks are painted over higher ones where
    // their polygons cross.
    for (int i = static_cast<int>(tracks.size()) - 1; i >= 0; --i) {
        // The overlay draws just its one track and the base layer everything except the selected
        // one, so with both stacked no track is drawn twice. A selection of -1 matches no index,
        // and the base layer then draws them all.
        if (overlay ? i != *style.only : i == style.selected) {
            continue;
        }
        const EuclideanTrack& track = tracks[size_t(i)];
        const QColor colour = trackColor(i);
        const double radius = geometry.ringRadius(i);
        // At least one step, because the angle and dot size below divide by it.
        const int64_t n = std::max<int64_t>(track.steps, 1);

        if (overlay) {
            strokeCircle(painter, geometry.centre, radius, withOpacity(colour, 0.66), 1.8);
        } else {
            strokeCircle(painter, geometry.centre, radius,
                         withOpacity(style.theme, anySelected ? 0.44 : 1.0), 1.4);
        }

        std::vector<QPointF> hits;
        std::vector<bool> hit(size_t(n), false);
        for (int64_t j = 0; j < n; ++j) {
            hit[size_t(j)] = isHit(track, j);
            if (hit[size_t(j)]) {
                hits.push_back(geometry.pointAt(radius, RingGeometry::stepAngle(double(j), n)));
            }
        }
        if (track.pulses > 1 && hits.size() > 1) {
            const double opacity = overlay ? 1.0 : (anySelected ? 0.3 : 0.65);
            QPen pen(withOpacity(colour, opacity), overlay ? 4.4 : 1.8);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Three or more hits form a closed polygon, so 3 pulses in 8 steps make a triangle.
            // Two hits need just one line between them.
            if (hits.size() >= 3) {
                painter.drawPolygon(hits.data(), static_cast<int>(hits.size()));
            } else {
                painter.drawPolyline(hits.data(), static_cast<int>(hits.size()));
            }
        }

        // A quarter of the arc length between steps, so dots shrink as steps get crowded. Radius
        // 40 with 32 steps gives 251.3 ÷ 32 × 0.25 ≈ 1.96; radius 100 with 16 steps gives 9.8,
        // which is cut to 3.25, or to 5.2 in the overlay.
        const double hitRadius =
            std::clamp(radius * 2 * std::numbers::pi / double(n) * 0.25, 1.5, overlay ? 5.2 : 3.25);
        // Bounded by the hit radius, so a silent step is never drawn larger than a hit.
        const double otherRadius = std::min(hitRadius, overlay ? 1.9 : 1.45);
        const QColor hitColour = withOpacity(colour, overlay ? 1.0 : 0.53);
        const QColor otherColour = withOpacity(colour, overlay ? 0.7 : 0.27);
        for (int64_t j = 0; j < n; ++j) {
            const QPointF at = geometry.pointAt(radius, RingGeometry::stepAngle(double(j), n));
            const bool h = hit[size_t(j)];
            fillCircle(painter, at, h ? hitRadius : otherRadius, h ? hitColour : otherColour);
        }
    }
}

void paintRhythmPlayhead(QPainter& painter, const RingGeometry& geometry,
                         const EuclideanPlayhead& playhead, const RhythmPlayheadStyle& style)
{
    if (geometry.collapsed()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // With reduced motion the dots jump from step to step instead of gliding.
    const double p = style.reducedMotion ? std::floor(playhead.step) : playhead.step;
    // Falls from 1 to 0 during the 110 ms after the reported start and then stays at 0; it drives
    // the flash below.
    const double h = std::clamp(1.0 - double(playhead.elapsedUs) / 110'000.0, 0.0, 1.0);
    const auto wholeStep = static_cast<int64_t>(std::floor(playhead.step));
    const size_t count = std::min<size_t>(playhead.cycles.size(), RingGeometry::trackCount);
    for (size_t k = 0; k < count; ++k) {
        const int i = static_cast<int>(k);
        // The track comes from the playhead, not from the page's pattern, so the dot and flash
        // follow the steps and pulses reported for this cycle.
        const EuclideanTrackStart& cycle = playhead.cycles[k];
        const int64_t n = std::max<int64_t>(cycle.track.steps, 1);
        const double radius = geometry.ringRadius(i);
        const bool selected = i == style.selected;
        const QColor colour = trackColor(i);
        // The position counts from this cycle's own start, so tracks of different lengths run
        // independently. Step 18.5 in an 8-step cycle that started at 5 gives 13.5, which wraps to
        // 5.5.
        const double position = floorMod(p - double(cycle.start), double(n));
        const QPointF dot = geometry.pointAt(radius, RingGeometry::stepAngle(position, n));
        // Tight rings limit the dot: with a gap of 10 the selected dot gets 4.1 instead of 7.
        const double c = std::min(selected ? 7.0 : 4.0, 0.41 * geometry.gap);

        const int64_t current = floorMod(wholeStep - cycle.start, n);
        if (h * h > 0 && isHit(cycle.track, current)) {
            const double strength = selected || style.selected < 0 ? 1.0 : 0.65;
            // The strength caps only the bright beginning. An unselected track beside a selected
            // one starts at 0.65 × 0.7 = 0.455 instead of 0.7, but after 55 ms both are at 0.25 ×
            // 0.7 = 0.175.
            const double opacity = std::min(h * h, strength) * 0.7;
            // Grows by up to 7 as it fades; with reduced motion it only fades. It is centred on
            // the whole step that was hit, while the dot moves on.
            const double flash = c + 2 + (style.reducedMotion ? 0.0 : (1 - h) * 7);
            const QPointF at =
                geometry.pointAt(radius, RingGeometry::stepAngle(double(current), n));
            fillCircle(painter, at, flash, withOpacity(colour, opacity));
            strokeCircle(painter, at, flash, withOpacity(colour, opacity), 1.5);
        }

        // The dot is painted after the flash, and its surface-coloured fill and border cut it out
        // from the flash and the ring line beneath.
        painter.setPen(QPen(style.surface, 3));
        painter.setBrush(style.surface);
        painter.drawEllipse(dot, c, c);
        strokeCircle(painter, dot, c, withOpacity(colour, selected ? 1.0 : 0.54),
                     selected ? 2.3 : 1.4);
    }
}

double waveCirclePhase(double step, int k, bool reducedMotion)
{
    if (reducedMotion) {
        return 0.0;
    }
    // Each circle repeats every six steps: it spreads during three (phase 0 to 1) and is hidden
    // for the next three. The circles are one step apart. At step 4, circles 0 and 1 have phases
    // 1.33 and 1.67, while circle 2 wraps to 0 and sets out.
    return floorMod(step + k, 6.0) / 3.0;
}

void paintPlaybackWave(QPainter& painter, const EuclideanPlayhead& playhead,
                       const PlaybackWaveStyle& style)
{
    // Written as a negation so that a NaN radius is rejected too.
    if (!(style.outerRadius > 0)) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The distance to the farthest page corner sets how far the wave has to travel to leave the
    // page, even when the rings are off centre.
    double farthest = 0;
    for (const QPointF corner :
         {QPointF(0, 0), QPointF(style.page.width(), 0), QPointF(0, style.page.height()),
          QPointF(style.page.width(), style.page.height())}) {
        const QPointF d = corner - style.centre;
        farthest = std::max(farthest, std::hypot(d.x(), d.y()));
    }
    const double from = style.outerRadius + 2;
    // Reduced motion leaves a single still circle just outside the rings, since its phase stays 0.
    const int circles = style.reducedMotion ? 1 : 3;
    for (int k = 0; k < circles; ++k) {
        const double phase = waveCirclePhase(playhead.step, k, style.reducedMotion);
        // Past 1 the ease-out would shrink the circle again and its opacity turn negative.
        if (phase > 1) {
            continue;
        }
        // Fast at first, then slowing. With an outer radius of 100 and the farthest corner 500
        // away, phase 0.5 eases to 0.75, so the radius is 102 + 0.75 × 406 = 406.5.
        const double eased = 1 - (1 - phase) * (1 - phase);
        const double radius = from + eased * (farthest + 8 - from);
        const double opacity = (1 - 0.8 * phase) * (style.reducedMotion ? 0.3 : 0.36);
        strokeCircle(painter, style.centre, radius, withOpacity(style.theme, opacity),
                     1.6 + 0.6 * phase);
    }
}

// --- RhythmGeometry ---

RhythmGeometry::RhythmGeometry(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void RhythmGeometry::setPageState(EuclideanPageState* page)
{
    if (page == _page) {
        return;
    }
    _page = page;
    emit pageStateChanged();
    update();
}

void RhythmGeometry::setOverlay(bool overlay)
{
    if (overlay != _overlay) {
        _overlay = overlay;
        emit styleChanged();
        update();
    }
}

void RhythmGeometry::setSelectedIndex(int index)
{
    if (index != _selected) {
        _selected = index;
        emit styleChanged();
        update();
    }
}

void RhythmGeometry::setColor(const QColor& color)
{
    if (color != _color) {
        _color = color;
        emit styleChanged();
        update();
    }
}

void RhythmGeometry::setRevision(int revision)
{
    if (revision != _revision) {
        _revision = revision;
        emit styleChanged();
        // An edit changes only the selected track, which the base layer leaves out, so only the
        // overlay has something new to draw.
        if (_overlay) {
            update();
        }
    }
}

void RhythmGeometry::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void RhythmGeometry::paint(QPainter* painter)
{
    // An overlay without a selection has no track to show and stays empty.
    if (!_page || (_overlay && _selected < 0)) {
        return;
    }
    RhythmGeometryStyle style;
    style.selected = _selected;
    style.theme = _color;
    if (_overlay) {
        style.only = _selected;
    }
    paintRhythmGeometry(*painter, RingGeometry::of(size()), _page->pattern()->tracks, style);
}

// A painter's style field changes: store it, tell QML, draw again.
template <typename Painter, typename T>
static void restyle(Painter& painter, T& field, const T& value)
{
    // Equal values stop here, so a binding that yields the same value again causes neither a
    // signal nor a repaint.
    if (value != field) {
        field = value;
        emit painter.styleChanged();
        painter.update();
    }
}

// --- RhythmPlayhead ---

RhythmPlayhead::RhythmPlayhead(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void RhythmPlayhead::setPageState(EuclideanPageState* page)
{
    if (page == _page) {
        return;
    }
    // Without this the previous page would go on triggering repaints after the switch. On the
    // first call there is no connection yet, and disconnecting an empty handle does nothing.
    QObject::disconnect(_observer);
    _page = page;
    if (page) {
        _observer = connect(page, &EuclideanPageState::playheadChanged, this, [this] { update(); });
    }
    emit pageStateChanged();
    update();
}

void RhythmPlayhead::setSelectedIndex(int index)
{
    restyle(*this, _style.selected, index);
}

void RhythmPlayhead::setReducedMotion(bool reduced)
{
    restyle(*this, _style.reducedMotion, reduced);
}

void RhythmPlayhead::setSurfaceColor(const QColor& color)
{
    restyle(*this, _style.surface, color);
}

void RhythmPlayhead::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void RhythmPlayhead::paint(QPainter* painter)
{
    // Until the page has read a playhead there is no position to draw, and the item stays blank.
    if (!_page || !_page->playhead()) {
        return;
    }
    paintRhythmPlayhead(*painter, RingGeometry::of(size()), *_page->playhead(), _style);
}

// --- PlaybackWave ---

PlaybackWave::PlaybackWave(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void PlaybackWave::setPageState(EuclideanPageState* page)
{
    if (page == _page) {
        return;
    }
    // Drops the link to the former page first, so that only the current page's playhead drives the
    // wave.
    QObject::disconnect(_observer);
    _page = page;
    if (page) {
        _observer = connect(page, &EuclideanPageState::playheadChanged, this, [this] { update(); });
    }
    emit pageStateChanged();
    update();
}

void PlaybackWave::setCentre(QPointF centre)
{
    restyle(*this, _style.centre, centre);
}

void PlaybackWave::setOuterRadius(qreal radius)
{
    restyle(*this, _style.outerRadius, radius);
}

void PlaybackWave::setColor(const QColor& color)
{
    restyle(*this, _style.theme, color);
}

void PlaybackWave::setReducedMotion(bool reduced)
{
    restyle(*this, _style.reducedMotion, reduced);
}

void PlaybackWave::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void PlaybackWave::paint(QPainter* painter)
{
    if (!_page || !_page->playhead()) {
        return;
    }
    // The page size is no property of the style. It is filled into a copy at paint time, so the
    // wave reaches the corners of the item's current size, and the centre has to be in this item's
    // coordinates.
    PlaybackWaveStyle style = _style;
    style.page = size();
    paintPlaybackWave(*painter, *_page->playhead(), style);
}

// --- TrackArcChip ---

TrackArcChip::TrackArcChip(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void TrackArcChip::setTrack(int track)
{
    if (track != _track) {
        _track = track;
        emit shapeChanged();
        update();
    }
}

void TrackArcChip::setColor(const QColor& color)
{
    if (color != _color) {
        _color = color;
        emit colorChanged();
        update();
    }
}

QPointF TrackArcChip::labelCentre() const
{
    return RingGeometry::of(size()).labelCentre(_track);
}

bool TrackArcChip::contains(const QPointF& point) const
{
    // Qt asks this when it delivers pointer events. The arc is only a part of the item's box, so
    // the plain rectangle test would also accept points beside the arc.
    return RingGeometry::of(size()).inLabelArc(_track, point);
}

void TrackArcChip::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The arc and its label centre are computed from the size, so QML has to read them again after
    // a resize.
    emit shapeChanged();
    update();
}

void TrackArcChip::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(RingGeometry::of(size()).labelArcPath(_track), _color);
}

} // namespace vesk
