/*
 * Splits the Euclidean page's drawing into free functions, which take all their input as
 * arguments, and QML items, which hold the matching state as properties. Three of the items point
 * at a shared page state without owning it and take their styling from QML. The label chip needs
 * no page state: a track number, a colour and its own size are enough to fix its shape. Geometry,
 * tracks and playhead reach the functions by const reference, so painting leaves the model as it
 * is.
 */
#pragma once
// The Euclidean page's painters: the rings with their steps and pulses (a base instance for the
// unselected tracks, an overlay for the selected one), the playhead dots with their hit
// flashes, the expanding wave behind the rings, and the label chip painted inside its arc,
// whose shape is also the label button's hit area.

#include "apps/euclidean/euclidean_pattern.h"
#include "apps/euclidean/euclidean_player.h"
#include "screens/apps/euclidean/ring_geometry.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QPainter;

namespace vesk {

class EuclideanPageState;

struct RhythmGeometryStyle {
    // Optional rather than a plain index, because 0 is a real track and could not also mean that
    // no track is singled out.
    std::optional<int> only; // the overlay paints only this track
    // Tracks count from 0, so -1 matches none of them and stands for no selection.
    int selected = -1;
    QColor theme;
};
// The geometry has to be built for the same area the painter covers, since ring radii and centre
// are absolute positions in it.
void paintRhythmGeometry(QPainter& painter, const RingGeometry& geometry,
                         const std::vector<EuclideanTrack>& tracks,
                         const RhythmGeometryStyle& style);

struct RhythmPlayheadStyle {
    int selected = -1;
    bool reducedMotion = false;
    QColor surface;
};
void paintRhythmPlayhead(QPainter& painter, const RingGeometry& geometry,
                         const EuclideanPlayhead& playhead, const RhythmPlayheadStyle& style);

// Phase of wave circle k (0 to 2) at a playhead step; above 1 the circle is not drawn.
double waveCirclePhase(double step, int k, bool reducedMotion);
// Centre and radius come as plain values instead of a RingGeometry, so the wave can be painted in
// an area other than the ring area. A default QSizeF is -1 by -1, so page is invalid until it is
// filled in; it is the one field that PlaybackWave does not expose as a property.
struct PlaybackWaveStyle {
    QPointF centre;
    double outerRadius = 0;
    QSizeF page;
    QColor theme;
    bool reducedMotion = false;
};
void paintPlaybackWave(QPainter& painter, const EuclideanPlayhead& playhead,
                       const PlaybackWaveStyle& style);

// Overlay, selection, colour and revision share one notify signal, so a change to one of them
// re-evaluates the QML bindings on all four.
class RhythmGeometry : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::EuclideanPageState* pageState READ pageState WRITE setPageState NOTIFY
                   pageStateChanged)
    Q_PROPERTY(bool overlay READ overlay WRITE setOverlay NOTIFY styleChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    // The overlay is rebuilt whenever this changes.
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY styleChanged)
public:
    explicit RhythmGeometry(QQuickItem* parent = nullptr);

    EuclideanPageState* pageState() const { return _page; }
    void setPageState(EuclideanPageState* page);
    bool overlay() const { return _overlay; }
    void setOverlay(bool overlay);
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    int revision() const { return _revision; }
    void setRevision(int revision);

    // With a threaded render loop Qt calls this outside the GUI thread, so an implementation must
    // not emit signals or create QObjects here.
    void paint(QPainter* painter) override;

signals:
    void pageStateChanged();
    void styleChanged();

protected:
    // Qt calls this for moves as well as resizes. An override must pass the call on to the base
    // class, or the item's own geometry handling is lost.
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Becomes null by itself when the page state is destroyed, so code that reads it has to check
    // it first.
    QPointer<EuclideanPageState> _page;
    bool _overlay = false;
    int _selected = -1;
    QColor _color;
    int _revision = 0;
};

// Selection, motion and surface colour live directly in the style struct that paintRhythmPlayhead
// takes, so there is no second copy to keep in step.
class RhythmPlayhead : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::EuclideanPageState* pageState READ pageState WRITE setPageState NOTIFY
                   pageStateChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY styleChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY styleChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY styleChanged)
public:
    explicit RhythmPlayhead(QQuickItem* parent = nullptr);

    EuclideanPageState* pageState() const { return _page; }
    void setPageState(EuclideanPageState* page);
    int selectedIndex() const { return _style.selected; }
    void setSelectedIndex(int index);
    bool reducedMotion() const { return _style.reducedMotion; }
    void setReducedMotion(bool reduced);
    QColor surfaceColor() const { return _style.surface; }
    void setSurfaceColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void pageStateChanged();
    void styleChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<EuclideanPageState> _page;
    // Destroying or overwriting this handle does not cut the connection; it has to be passed to
    // QObject::disconnect first.
    QMetaObject::Connection _observer;
    RhythmPlayheadStyle _style;
};

// Centre and outer radius are inputs here, not derived from the item's size, so QML has to bind
// them to the rings for the circles to stay concentric with them.
class PlaybackWave : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::EuclideanPageState* pageState READ pageState WRITE setPageState NOTIFY
                   pageStateChanged)
    Q_PROPERTY(QPointF centre READ centre WRITE setCentre NOTIFY styleChanged)
    Q_PROPERTY(qreal outerRadius READ outerRadius WRITE setOuterRadius NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY styleChanged)
public:
    explicit PlaybackWave(QQuickItem* parent = nullptr);

    EuclideanPageState* pageState() const { return _page; }
    void setPageState(EuclideanPageState* page);
    QPointF centre() const { return _style.centre; }
    void setCentre(QPointF centre);
    qreal outerRadius() const { return _style.outerRadius; }
    void setOuterRadius(qreal radius);
    QColor color() const { return _style.theme; }
    void setColor(const QColor& color);
    bool reducedMotion() const { return _style.reducedMotion; }
    void setReducedMotion(bool reduced);

    void paint(QPainter* painter) override;

signals:
    void pageStateChanged();
    void styleChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<EuclideanPageState> _page;
    QMetaObject::Connection _observer;
    PlaybackWaveStyle _style;
};

// A track's label chip, filling the ring area and painting only inside the track's label arc;
// as a containment mask it lets through only points inside that arc.
class TrackArcChip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QPointF labelCentre READ labelCentre NOTIFY shapeChanged)
public:
    explicit TrackArcChip(QQuickItem* parent = nullptr);

    int track() const { return _track; }
    void setTrack(int track);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    // Depends on the item's size as well as the track, so shapeChanged has to follow a resize too
    // for bindings to stay right.
    QPointF labelCentre() const;

    // The point is in the item's own coordinates. The default test accepts the whole bounding
    // rectangle, so chips stacked over the same ring area would cover one another.
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter) override;

signals:
    void shapeChanged();
    // Separate from shapeChanged, because a new colour does not move the label centre.
    void colorChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    int _track = 0;
    QColor _color;
};

} // namespace vesk
