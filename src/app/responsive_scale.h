#pragma once
// Scales the whole interface to the window: its child items are laid out at the window size
// divided by a factor and drawn scaled by it from the top-left corner, so a 1000 x 700 layout
// grows with a larger window and shrinks a little with a smaller one. Input follows the scale.

#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace vesk {

inline constexpr qreal kMinimumInterfaceScale = 0.9;
inline constexpr qreal kMaximumInterfaceScale = 1.6;
// The layout size the desktop interface is designed for.
inline constexpr QSizeF kDesktopDesignSize{1000, 700};

struct ResponsiveLayout {
    qreal factor = 1;
    // Laid-out size; times the factor it is the window size.
    QSizeF layoutSize;
};

// The factor is the smaller of the two ratios of window to design size, clamped to 0.9 ... 1.6.
ResponsiveLayout responsiveLayout(QSizeF window, QSizeF design = kDesktopDesignSize);

class ResponsiveScale : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal factor READ factor NOTIFY layoutChanged)
    Q_PROPERTY(QSizeF layoutSize READ layoutSize NOTIFY layoutChanged)
public:
    explicit ResponsiveScale(QQuickItem* parent = nullptr);

    qreal factor() const { return _layout.factor; }
    QSizeF layoutSize() const { return _layout.layoutSize; }

signals:
    void layoutChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void relayout();
    void place(QQuickItem* child) const;

    ResponsiveLayout _layout{1, QSizeF()};
};

} // namespace vesk
