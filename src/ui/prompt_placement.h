#pragma once
// Places a prompt card beside a highlighted target without covering it: picks the free side
// of the safe area with the most room, then centres the card on the target within it.

#include <QRectF>
#include <QSizeF>

namespace vesk {

// Width and height a card is scored by; a side larger than this gains nothing.
inline constexpr double promptCardMaxWidth = 340;
inline constexpr double promptCardScoreHeight = 165;
inline constexpr double promptGap = 12;

// Rectangles are (left, top, right, bottom); an empty result means no side has room.
QRectF choosePromptRegion(const QRectF& safe, const QRectF& target);

struct PromptPlacement {
    QRectF target;
    QRectF region;

    // Largest card size the region allows (the minimum is zero).
    QSizeF maxCardSize() const;
    // Top-left corner of a card of `cardSize`.
    QPointF cardPosition(const QSizeF& cardSize) const;
    bool shouldRelayout(const PromptPlacement& old) const;
};

} // namespace vesk
