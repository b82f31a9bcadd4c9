/*
 * Computes one scale factor from the window size and gives each child item the matching layout
 * size and scale. A resize recomputes the layout and places the children again, while a child
 * added later is placed with the stored layout.
 */
#include "app/responsive_scale.h"

#include <algorithm>

namespace vesk {

ResponsiveLayout responsiveLayout(QSizeF window, QSizeF design)
{
    // An empty window or design would lead to a division by zero below; the factor stays 1 and
    // negative sides become 0.
    if (window.width() <= 0 || window.height() <= 0 || design.isEmpty()) {
        return {1, QSizeF(std::max<qreal>(window.width(), 0), std::max<qreal>(window.height(), 0))};
    }
    const qreal ratio =
        std::min(window.width() / design.width(), window.height() / design.height());
    // A 1500 x 1400 window gives ratios 1.5 and 2, so factor 1.5 and a layout about 1000 x 933;
    // 800 x 600 gives 0.8, raised to 0.9.
    const qreal factor = std::clamp(ratio, kMinimumInterfaceScale, kMaximumInterfaceScale);
    return {factor, QSizeF(window.width() / factor, window.height() / factor)};
}

ResponsiveScale::ResponsiveScale(QQuickItem* parent) : QQuickItem(parent)
{
    // Only what a child paints outside its own box is cut: the scaled box fills the window.
    setClip(true);
}

void ResponsiveScale::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        relayout();
    }
}

void ResponsiveScale::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange && value.item != nullptr) {
        place(value.item);
    }
}

void ResponsiveScale::relayout()
{
    const ResponsiveLayout next = responsiveLayout(size());
    const bool changed = next.factor != _layout.factor || next.layoutSize != _layout.layoutSize;
    _layout = next;
    for (QQuickItem* child : childItems()) {
        place(child);
    }
    if (changed) {
        emit layoutChanged();
    }
}

void ResponsiveScale::place(QQuickItem* child) const
{
    child->setTransformOrigin(QQuickItem::TopLeft);
    child->setPosition(QPointF(0, 0));
    child->setSize(_layout.layoutSize);
    child->setScale(_layout.factor);
}

} // namespace vesk
