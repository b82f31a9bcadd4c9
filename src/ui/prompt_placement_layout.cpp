#include "ui/prompt_placement_layout.h"

#include <algorithm>

namespace vesk {

PromptPlacementLayout::PromptPlacementLayout(QQuickItem* parent) : QQuickItem(parent) {}

QQuickItem* PromptPlacementLayout::card() const
{
    const auto children = childItems();
    return children.isEmpty() ? nullptr : children.first();
}

void PromptPlacementLayout::replace(PromptPlacement placement)
{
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
    replace({_placement.target, choosePromptRegion(_safeArea, _placement.target)});
}

void PromptPlacementLayout::setTarget(const QRectF& target)
{
    if (target == _placement.target) {
        return;
    }
    replace({target, choosePromptRegion(_safeArea, target)});
}

void PromptPlacementLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange && data.item) {
        // The card's natural size can change with its content; place it again then.
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange && data.item) {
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
    const QSizeF max = _placement.maxCardSize();
    const QSizeF size(std::min(item->implicitWidth(), max.width()),
                      std::min(item->implicitHeight(), max.height()));
    item->setSize(size);
    item->setPosition(_placement.cardPosition(size));
}

} // namespace vesk
