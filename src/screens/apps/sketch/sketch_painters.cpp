/*
 * Turns lane values, grid divisions and a playhead position into coordinates, and draws them
 * through two QML items. The free functions hold the geometry and the drawing and keep no state.
 * Each item stores a page pointer and its style, and its paint() reads the pattern or position
 * from the page at that moment. Setters emit styleChanged only on a real change, and that signal
 * both notifies QML and schedules the repaint.
 */
#include "screens/apps/sketch/sketch_painters.h"

#include "screens/apps/sketch/sketch_page_state.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace vesk {

QPolygonF sketchCurvePoints(const SketchLane& lane, QSizeF size)
{
    QPolygonF points;
    points.reserve(int(lane.size()));
    // One pixel is kept free at the top and the bottom so the stroke isn't cut off at the
    // extremes. The max keeps the range from going negative when the height is under 2.
    const double usable = std::max(size.height() - 2, 0.0);
    for (size_t i = 0; i < lane.size(); ++i) {
        // Dividing by sketchSteps, not by the number of values, puts the value at index
        // sketchSteps exactly on the right edge.
        const double x = double(i) * size.width() / double(sketchSteps);
        // With a height of 102, usable is 100: a value of 5000 gives y = 1, 0 gives 51 and -5000
        // gives 101.
        const double y = (5000.0 - double(lane[i])) * usable / 10000.0 + 1;
        points.append(QPointF(x, y));
    }
    return points;
}

std::vector<double> sketchGridLines(QSizeF size, int divisions)
{
    std::vector<double> lines;
    // Starting at 1 and stopping before divisions leaves out both edges: width 200 in 4 divisions
    // gives 50, 100 and 150. With divisions of 1 or less the loop doesn't run, so there is no
    // division by zero.
    for (int i = 1; i < divisions; ++i) {
        lines.push_back(double(i) * size.width() / double(divisions));
    }
    return lines;
}

void paintSketchGraph(QPainter& painter, QSizeF size, const std::optional<SketchLane>& lane,
                      int divisions, const QColor& grid, const QColor& track)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QColor gridColour = grid;
    gridColour.setAlphaF(grid.alphaF() * 0.55f);
    painter.setPen(QPen(gridColour, 1));
    const double mid = size.height() / 2;
    painter.drawLine(QPointF(0, mid), QPointF(size.width(), mid));
    for (double x : sketchGridLines(size, divisions)) {
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    if (lane) {
        QPen pen(track, 1.8);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPolyline(sketchCurvePoints(*lane, size));
    }
}

double sketchPlayheadSquareLeft(double position, double width)
{
    // The max keeps the upper bound at 0 or more, as std::clamp needs ordered bounds. Width 100 at
    // position 1 gives 96, so the 4-pixel square still fits.
    return std::clamp(position * width, 0.0, std::max(width - 4, 0.0));
}

void paintSketchPlayhead(QPainter& painter, QSizeF size, double position, const QColor& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double x = position * size.width();
    painter.setPen(QPen(colour, 1.5));
    painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    painter.fillRect(QRectF(sketchPlayheadSquareLeft(position, size.width()), 0, 4, 4), colour);
}

// --- Items ---

SketchGraph::SketchGraph(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &SketchGraph::styleChanged, this, [this] { update(); });
}

void SketchGraph::setPageState(SketchPageState* page)
{
    if (page == _page) {
        return;
    }
    // Without this the previous page would go on triggering repaints of this item.
    QObject::disconnect(_observer);
    _page = page;
    if (page) {
        _observer = connect(page, &SketchPageState::patternChanged, this, [this] { update(); });
    }
    emit styleChanged();
}

void SketchGraph::setTrack(int track)
{
    if (track != _track) {
        _track = track;
        emit styleChanged();
    }
}

void SketchGraph::setGridColor(const QColor& colour)
{
    if (colour != _grid) {
        _grid = colour;
        emit styleChanged();
    }
}

void SketchGraph::setTrackColor(const QColor& colour)
{
    if (colour != _colour) {
        _colour = colour;
        emit styleChanged();
    }
}

void SketchGraph::paint(QPainter* painter)
{
    // The QPointer turns null when the page is destroyed, and QML may set any track number, so
    // both are checked before the lane is indexed.
    if (!_page || _track < 0 || _track >= int(sketchTrackCount)) {
        return;
    }
    paintSketchGraph(*painter, size(), _page->pattern()->lanes()[size_t(_track)],
                     _page->divisions(), _grid, _colour);
}

SketchPlayhead::SketchPlayhead(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &SketchPlayhead::styleChanged, this, [this] { update(); });
}

void SketchPlayhead::setPageState(SketchPageState* page)
{
    if (page == _page) {
        return;
    }
    QObject::disconnect(_observer);
    _page = page;
    if (page) {
        _observer = connect(page, &SketchPageState::playheadChanged, this, [this] { update(); });
    }
    emit styleChanged();
}

void SketchPlayhead::setColor(const QColor& colour)
{
    if (colour != _colour) {
        _colour = colour;
        emit styleChanged();
    }
}

void SketchPlayhead::paint(QPainter* painter)
{
    if (!_page) {
        return;
    }
    paintSketchPlayhead(*painter, size(), _page->playheadPosition(), _colour);
}

} // namespace vesk

namespace vesk {

SketchPageState* SketchGraph::pageState() const
{
    return _page;
}

SketchPageState* SketchPlayhead::pageState() const
{
    return _page;
}

} // namespace vesk
