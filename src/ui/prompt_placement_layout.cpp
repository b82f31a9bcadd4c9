/*
 * Keeps a card item positioned within the region chosen for the current target. The setters feed
 * the safe area, target, minimum width and rectangles to keep clear into place, which chooses the
 * region and stores the placement. Moving the card is left to updatePolish, so several changes
 * before a frame lead to one layout.
 */
#include "ui/prompt_placement_layout.h"

namespace vesk {

PromptPlacementLayout::PromptPlacementLayout(QQuickItem* parent) : QQuickItem(parent) {}

QQuickItem* PromptPlacementLayout::card() const
{
    // Only the first child is laid out; further children keep their own geometry.
    const auto children = childItems();
    return children.isEmpty() ? nullptr : children.first();
}

void PromptPlacementLayout::place(const QRectF& target)
{
    const PromptPlacement placement{target, choosePromptRegion(_safeArea, target, _needs),
                                    _needs.minWidth};
    // Compared before the old placement is overwritten. The signal below is emitted even without a
    // relayout, since it also announces the safe area and the rectangles to keep clear.
    const bool relayout = placement.shouldRelayout(_placement);
    _placement = placement;
    if (relayout) {
        polish();
    }
    emit placementChanged();
}

void PromptPlacementLayout::setSafeArea(const QRectF& area)
{
    if (area == _safeArea) {
        return;
    }
    _safeArea = area;
    place(_placement.target);
}

void PromptPlacementLayout::setTarget(const QRectF& target)
{
    if (target == _placement.target) {
        return;
    }
    place(target);
}

void PromptPlacementLayout::setMinimumCardWidth(qreal width)
{
    if (width == _needs.minWidth) {
        return;
    }
    _needs.minWidth = width;
    place(_placement.target);
}

QVariantList PromptPlacementLayout::keepClear() const
{
    QVariantList rects;
    for (const QRectF& rect : _needs.keepClear) {
        rects.append(rect);
    }
    return rects;
}

void PromptPlacementLayout::setKeepClear(const QVariantList& rects)
{
    std::vector<QRectF> clear;
    for (const QVariant& rect : rects) {
        clear.push_back(rect.toRectF());
    }
    if (clear == _needs.keepClear) {
        return;
    }
    _needs.keepClear = std::move(clear);
    place(_placement.target);
}

void PromptPlacementLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange && data.item) {
        // The card's natural size can change with its content; place it again then.
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
        // A child that has left must no longer trigger layouts here through its size changes.
        disconnect(data.item, nullptr, this, nullptr);
    }
    QQuickItem::itemChange(change, data);
}

void PromptPlacementLayout::updatePolish()
{
    QQuickItem* item = card();
    if (!item) {
        return;
    }
    // Measured from the implicit size, because the actual size is what gets set here. A card 300
    // wide in a region 200 wide is set to 200, and regains its width once the region grows.
    const QSizeF size = _placement.cardSize(QSizeF(item->implicitWidth(), item->implicitHeight()));
    item->setSize(size);
    item->setPosition(_placement.cardPosition(size));
}

} // namespace vesk
