#pragma once
// The 18 × 18 icon of a CV event in the caller's colour: the pitch wheel drawn here, the other
// motifs from the Material set. An unassigned output, or an index that names no event, draws
// nothing.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class CvEventIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The CvEvent index.
    Q_PROPERTY(int event READ event WRITE setEvent NOTIFY eventChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr qreal designSize = 18;

    explicit CvEventIcon(QQuickItem* parent = nullptr);

    int event() const { return _event; }
    void setEvent(int event);
    QColor color() const { return _color; }
    void setColor(const QColor& color);

    // The Material icon of the event; empty for the pitch wheel and for nothing.
    static QString iconName(int event);
    // The pitch wheel in design coordinates, scaled to `size`.
    static void paintPitchWheel(QPainter* painter, const QColor& color, QSizeF size);

    void paint(QPainter* painter) override;

signals:
    void eventChanged();
    void colorChanged();

private:
    int _event = 0;
    QColor _color = Qt::black;
};

} // namespace vesk
