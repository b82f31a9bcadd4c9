#pragma once
// The drawn treble clef of the Scale buttons: one stroked curve and a dot in a 20 × 24 design
// box, scaled to the item.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TrebleClefPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr qreal designWidth = 20;
    static constexpr qreal designHeight = 24;
    static constexpr qreal strokeWidth = 1.55;

    explicit TrebleClefPainter(QQuickItem* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);

    // The clef's curve in design coordinates.
    static QPainterPath clefPath();

    void paint(QPainter* painter) override;

signals:
    void colorChanged();

private:
    QColor _color = Qt::black;
};

} // namespace vesk
