#pragma once
// Places a prompt card beside a highlighted target without covering it: picks the free side
// of the safe area with the most room, then centres the card on the target within it.

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace vesk {

// Width and height a card is scored by; a side larger than this gains nothing.
inline constexpr double promptCardMaxWidth = 340;
inline constexpr double promptCardScoreHeight = 165;
inline constexpr double promptGap = 12;

// What a card needs from its region besides staying off the target.
struct PromptNeeds {
    // The width at which its actions stand on one line.
    double minWidth = 0;
    // Highlighted things outside the target that the card must not cover either.
    std::vector<QRectF> keepClear;
    bool operator==(const PromptNeeds&) const = default;
};

// Rectangles are (left, top, right, bottom); an empty result means no side has room.
// A side counts only when the card fits in it at `needs.minWidth` and the scored height, clear
// of `needs.keepClear`. When no side does, the card may reach into the target by as little as
// it must; when even that fails, the side with the most room wins as it is.
QRectF choosePromptRegion(const QRectF& safe, const QRectF& target, const PromptNeeds& needs = {});

struct PromptPlacement {
    QRectF target;
    QRectF region;
    double minWidth = 0;

    // Largest card size the region allows (the minimum is zero).
    QSizeF maxCardSize() const;
    // A card of natural size `natural`: no narrower than `minWidth`, within the region.
    QSizeF cardSize(const QSizeF& natural) const;
    // Top-left corner of a card of `cardSize`.
    QPointF cardPosition(const QSizeF& cardSize) const;
    bool shouldRelayout(const PromptPlacement& old) const;
};

} // namespace vesk
