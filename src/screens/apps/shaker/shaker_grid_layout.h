#pragma once
// The Shaker probability grid's treemap: one cell per output and one divider per split of the
// weights' tree, laid out over the grid's area.

#include "apps/shaker/shaker_weights.h"

#include <QRectF>
#include <QSizeF>

#include <array>

namespace vesk {

struct ShakerGridCell {
    QRectF rect;
    bool shown = false;
};

struct ShakerGridDivider {
    QRectF rect;
    bool shown = false;
    bool sideBySide = false;
    // The parent area's length along the split; a drag divides by it.
    double extent = 0.0;
};

struct ShakerGridLayout {
    std::array<ShakerGridCell, 8> cells;
    // Index k for node k (1 … 7); index 0 unused.
    std::array<ShakerGridDivider, 8> dividers;
};

inline constexpr double shakerDividerWidth = 32.0;

// The treemap of the weights' split tree over an area of `size`: the root side by side when
// the area is at least as wide as tall, each level the other way than its parent.
ShakerGridLayout shakerGridLayout(const ShakerWeights& weights, QSizeF size);

} // namespace vesk
