#pragma once
// Dims its whole area except one rounded hole, so a spotlighted view stays bright; an optional
// outline rings the hole. Takes no pointer input: taps reach whatever lies below.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <cmath>

namespace vesk {

class SpotlightScrim : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF hole READ hole WRITE setHole NOTIFY holeChanged)
    // Unset (undefined in QML): 8 with an outline, else half the hole's shorter side.
    Q_PROPERTY(qreal holeRadius READ holeRadius WRITE setHoleRadius RESET resetHoleRadius NOTIFY
                   holeRadiusChanged)
    // Unset (undefined in QML): no outline.
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor RESET resetOutlineColor
                   NOTIFY outlineColorChanged)
    // Strength of the dimming, 0..1; separate from the item's opacity so the outline stays.
    Q_PROPERTY(
        qreal scrimOpacity READ scrimOpacity WRITE setScrimOpacity NOTIFY scrimOpacityChanged)

public:
    static constexpr qreal dimAlpha = 0.54;
    static constexpr qreal outlineRadius = 8;
    static constexpr qreal outlineWidth = 1.5;

    explicit SpotlightScrim(QQuickItem* parent = nullptr);

    QRectF hole() const { return _hole; }
    void setHole(const QRectF& hole);
    qreal holeRadius() const { return _holeRadius; }
    void setHoleRadius(qreal radius);
    void resetHoleRadius() { setHoleRadius(std::nan("")); }
    QColor outlineColor() const { return _outlineColor; }
    void setOutlineColor(const QColor& color);
    void resetOutlineColor() { setOutlineColor(QColor()); }
    qreal scrimOpacity() const { return _scrimOpacity; }
    void setScrimOpacity(qreal opacity);

    // The corner radius the hole is drawn with.
    qreal effectiveHoleRadius() const;
    QPainterPath holePath() const;

    void paint(QPainter* painter) override;

signals:
    void holeChanged();
    void holeRadiusChanged();
    void outlineColorChanged();
    void scrimOpacityChanged();

private:
    QRectF _hole;
    qreal _holeRadius = std::nan("");
    QColor _outlineColor;
    qreal _scrimOpacity = 1;
};

} // namespace vesk
