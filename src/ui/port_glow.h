#pragma once
// The glowing outline that marks a highlighted port or control: a blurred light-blue stroke
// under a sharp outline in the given colour.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <cmath>

namespace vesk {

class PortGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Unset (undefined in QML): a pill, half the shorter side.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius RESET resetRadius NOTIFY radiusChanged)

public:
    static QColor glowColor() { return QColor::fromRgba(0xFF40C4FF); }
    static QColor highlightColor() { return QColor::fromRgba(0xFF2186BF); }
    static constexpr qreal inset = 1.25;
    static constexpr qreal glowWidth = 4.0;
    static constexpr qreal glowOpacity = 0.75;
    static constexpr qreal glowSigma = 4.0;
    static constexpr qreal outlineWidth = 2.5;

    explicit PortGlow(QQuickItem* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    void resetRadius() { setRadius(std::nan("")); }

    // The corner radius used on an area of the given size.
    static qreal effectiveRadius(qreal radius, qreal width, qreal height);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void radiusChanged();

private:
    QColor _color = highlightColor();
    qreal _radius = std::nan("");
};

// Gaussian blur of a premultiplied ARGB image in place (separable, edges clamped).
void gaussianBlur(QImage& image, qreal sigma);

} // namespace vesk
