#pragma once
// The Flute's playing surface: four holes side by side, closed by any pointer held on them.
// Mouse and touch points are tracked by id; the hole mask goes to the page on every change.

#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <vector>

namespace vesk {

inline constexpr double fluteHoleGap = 6;
inline constexpr double fluteHoleRadius = 14;

// Hole `index` (0 … 3, left to right) of a surface: (w − 18) ÷ 4 wide, never negative, and as
// high as the surface.
QRectF fluteHoleRect(int index, QSizeF size);
// Whether `point` lies in the rectangle with its corners rounded by `radius`.
bool roundedRectContains(const QRectF& rect, double radius, QPointF point);
// Bit i set for each hole that holds one of the points; a point in a gap closes nothing.
int fluteHoleMask(const std::vector<QPointF>& points, QSizeF size);

class FluteSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int generation READ generation WRITE setGeneration NOTIFY generationChanged)
    Q_PROPERTY(int mask READ mask NOTIFY maskChanged)
    Q_PROPERTY(double holeWidth READ holeWidth NOTIFY holeWidthChanged)
public:
    explicit FluteSurface(QQuickItem* parent = nullptr);

    int generation() const { return _generation; }
    // Another generation forgets every pointer and opens the holes without telling the page.
    void setGeneration(int generation);
    int mask() const { return _mask; }
    double holeWidth() const { return fluteHoleRect(0, size()).width(); }

signals:
    void generationChanged();
    void maskChanged();
    void holeWidthChanged();
    // A pointer closed or opened a hole.
    void holesPressed(int mask);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    static constexpr int mousePointer = -1;
    void recompute();

    std::map<int, QPointF> _pointers;
    int _mask = 0;
    int _generation = 0;
};

} // namespace vesk
