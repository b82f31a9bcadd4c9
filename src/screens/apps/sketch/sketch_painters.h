#pragma once
// The Sketch painters: a track's graph (beat grid, 0 V line and the drawn curve) and the
// playhead line over the track rows.

#include "apps/sketch/sketch_pattern.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPainter;

namespace vesk {

class SketchPageState;

// The curve's 257 points in a graph of `size`: +5 V at the top, −5 V at the bottom.
QPolygonF sketchCurvePoints(const SketchLane& lane, QSizeF size);
// The beat lines' x positions (one fewer than the divisions).
std::vector<double> sketchGridLines(QSizeF size, int divisions);
void paintSketchGraph(QPainter& painter, QSizeF size, const std::optional<SketchLane>& lane,
                      int divisions, const QColor& grid, const QColor& track);
// The playhead's square: its left edge, clamped to the area.
double sketchPlayheadSquareLeft(double position, double width);
void paintSketchPlayhead(QPainter& painter, QSizeF size, double position, const QColor& colour);

class SketchGraph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vesk::SketchPageState* pageState READ pageState WRITE setPageState NOTIFY styleChanged)
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY styleChanged)
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor NOTIFY styleChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY styleChanged)
public:
    explicit SketchGraph(QQuickItem* parent = nullptr);

    SketchPageState* pageState() const;
    void setPageState(SketchPageState* page);
    int track() const { return _track; }
    void setTrack(int track);
    QColor gridColor() const { return _grid; }
    void setGridColor(const QColor& colour);
    QColor trackColor() const { return _colour; }
    void setTrackColor(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    QPointer<SketchPageState> _page;
    QMetaObject::Connection _observer;
    int _track = 0;
    QColor _grid;
    QColor _colour;
};

class SketchPlayhead : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vesk::SketchPageState* pageState READ pageState WRITE setPageState NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
public:
    explicit SketchPlayhead(QQuickItem* parent = nullptr);

    SketchPageState* pageState() const;
    void setPageState(SketchPageState* page);
    QColor color() const { return _colour; }
    void setColor(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    QPointer<SketchPageState> _page;
    QMetaObject::Connection _observer;
    QColor _colour;
};

} // namespace vesk
