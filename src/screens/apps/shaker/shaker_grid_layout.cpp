/*
 * Splits a rectangle down a binary tree numbered like a heap: node n has children 2n and 2n + 1,
 * nodes 1 to 7 are splits, and nodes 8 to 15 become cells 0 to 7.
 */
#include "screens/apps/shaker/shaker_grid_layout.h"

namespace vesk {

namespace {

void layoutNode(ShakerGridLayout& layout, const ShakerWeights& weights, int node, QRectF area,
                bool sideBySide)
{
    if (node >= 8) {
        layout.cells[size_t(node - 8)] = {area, true};
        return;
    }
    const double length = sideBySide ? area.width() : area.height();
    // Nothing below this node is visited, so its dividers and cells keep shown = false.
    if (!(length > 0)) {
        return;
    }
    const double first = length * weights.split(node);
    QRectF a = area, b = area, strip;
    if (sideBySide) {
        a.setWidth(first);
        b.setLeft(area.left() + first);
        // The strip is centred on the split: an area from x = 0 to 400 split at 0.25 puts it from
        // 84 to 116.
        strip = QRectF(area.left() + first - shakerDividerWidth / 2, area.top(), shakerDividerWidth,
                       area.height());
    } else {
        a.setHeight(first);
        b.setTop(area.top() + first);
        strip = QRectF(area.left(), area.top() + first - shakerDividerWidth / 2, area.width(),
                       shakerDividerWidth);
    }
    layout.dividers[size_t(node)] = {strip, true, sideBySide, length};
    layoutNode(layout, weights, 2 * node, a, !sideBySide);
    layoutNode(layout, weights, 2 * node + 1, b, !sideBySide);
}

} // namespace

ShakerGridLayout shakerGridLayout(const ShakerWeights& weights, QSizeF size)
{
    ShakerGridLayout layout;
    layoutNode(layout, weights, 1, QRectF(QPointF(0, 0), size), size.width() >= size.height());
    return layout;
}

} // namespace vesk
