#include "ui/prompt_placement.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace vesk {

namespace {

bool isEmpty(const QRectF& r)
{
    return r.left() >= r.right() || r.top() >= r.bottom();
}

double score(const QRectF& r)
{
    if (isEmpty(r)) {
        return 0;
    }
    return std::min(r.width(), promptCardMaxWidth) * std::min(r.height(), promptCardScoreHeight);
}

QRectF fromEdges(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Unlike QRectF::intersected, keeps the edges of an empty result so that callers see where
// the side would have been.
QRectF intersect(const QRectF& a, const QRectF& b)
{
    return fromEdges(std::max(a.left(), b.left()), std::max(a.top(), b.top()),
                     std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom()));
}

double neededWidth(const PromptNeeds& needs)
{
    return std::min(needs.minWidth, promptCardMaxWidth);
}

// Room for the whole card: its actions on one line, and the height a card is scored by
// (a shorter region shows a scrolling card).
bool fits(const QRectF& r, const PromptNeeds& needs)
{
    return !isEmpty(r) && r.width() >= neededWidth(needs) && r.height() >= promptCardScoreHeight;
}

// What is left of `region` once every rectangle to keep clear, with the gap around it, is cut
// out: each one in the way splits a part into the strips below, above, right and left of it.
std::vector<QRectF> clearParts(const QRectF& region, const std::vector<QRectF>& keepClear)
{
    std::vector<QRectF> parts{region};
    for (const QRectF& clear : keepClear) {
        const QRectF a = clear.adjusted(-promptGap, -promptGap, promptGap, promptGap);
        std::vector<QRectF> next;
        for (const QRectF& p : parts) {
            if (isEmpty(clear) || isEmpty(intersect(p, a))) {
                next.push_back(p);
                continue;
            }
            for (const QRectF& piece : {fromEdges(p.left(), a.bottom(), p.right(), p.bottom()),
                                        fromEdges(p.left(), p.top(), p.right(), a.top()),
                                        fromEdges(a.right(), p.top(), p.right(), p.bottom()),
                                        fromEdges(p.left(), p.top(), a.left(), p.bottom())}) {
                if (!isEmpty(piece)) {
                    next.push_back(piece);
                }
            }
        }
        parts = std::move(next);
    }
    return parts;
}

// The part of `region` the card fits in best; on equal scores the larger one, which holds a
// longer card without scrolling.
std::optional<QRectF> bestFit(const QRectF& region, const PromptNeeds& needs)
{
    std::optional<QRectF> best;
    for (const QRectF& part : clearParts(region, needs.keepClear)) {
        if (!fits(part, needs)) {
            continue;
        }
        const auto area = [](const QRectF& r) { return r.width() * r.height(); };
        if (!best || score(part) > score(*best) ||
            (score(part) == score(*best) && area(part) > area(*best))) {
            best = part;
        }
    }
    return best;
}

} // namespace

QRectF choosePromptRegion(const QRectF& safe, const QRectF& target, const PromptNeeds& needs)
{
    // Below, above, right, left: ties keep the earlier one.
    const QRectF sides[] = {
        intersect(fromEdges(safe.left(), target.bottom() + promptGap, safe.right(), safe.bottom()),
                  safe),
        intersect(fromEdges(safe.left(), safe.top(), safe.right(), target.top() - promptGap), safe),
        intersect(fromEdges(target.right() + promptGap, safe.top(), safe.right(), safe.bottom()),
                  safe),
        intersect(fromEdges(safe.left(), safe.top(), target.left() - promptGap, safe.bottom()),
                  safe),
    };

    std::optional<QRectF> best;
    for (const QRectF& side : sides) {
        const std::optional<QRectF> part = bestFit(side, needs);
        if (part && (!best || score(*part) > score(*best))) {
            best = part;
        }
    }
    if (best) {
        return *best;
    }

    // No side is large enough: each grows into the target until the card fits, and the one
    // that covers the least of the target wins.
    const double width = neededWidth(needs);
    const double height = promptCardScoreHeight;
    const QRectF grown[] = {
        fromEdges(sides[0].left(), std::min(sides[0].top(), safe.bottom() - height),
                  sides[0].right(), sides[0].bottom()),
        fromEdges(sides[1].left(), sides[1].top(), sides[1].right(),
                  std::max(sides[1].bottom(), safe.top() + height)),
        fromEdges(std::min(sides[2].left(), safe.right() - width), sides[2].top(), sides[2].right(),
                  sides[2].bottom()),
        fromEdges(sides[3].left(), sides[3].top(), std::max(sides[3].right(), safe.left() + width),
                  sides[3].bottom()),
    };
    const double depths[] = {
        sides[0].top() - grown[0].top(),
        grown[1].bottom() - sides[1].bottom(),
        sides[2].left() - grown[2].left(),
        grown[3].right() - sides[3].right(),
    };
    double least = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i) {
        const std::optional<QRectF> part = bestFit(intersect(grown[i], safe), needs);
        if (part && depths[i] < least) {
            best = part;
            least = depths[i];
        }
    }
    if (best) {
        return *best;
    }

    // Too little room for any card: the side with the most room, empty "below" when none has.
    QRectF most = sides[0];
    for (const QRectF& side : sides) {
        if (score(side) > score(most)) {
            most = side;
        }
    }
    return most;
}

QSizeF PromptPlacement::maxCardSize() const
{
    const double width = std::min(std::max(region.width(), 0.0), promptCardMaxWidth);
    const double height = std::max(region.height(), 0.0);
    return QSizeF(width, height);
}

QSizeF PromptPlacement::cardSize(const QSizeF& natural) const
{
    const QSizeF max = maxCardSize();
    return QSizeF(std::min(std::max(natural.width(), minWidth), max.width()),
                  std::min(natural.height(), max.height()));
}

QPointF PromptPlacement::cardPosition(const QSizeF& cardSize) const
{
    const QPointF centre = target.center();
    const double x = std::clamp(centre.x() - cardSize.width() / 2, region.left(),
                                std::max(region.left(), region.right() - cardSize.width()));
    const double y = std::clamp(centre.y() - cardSize.height() / 2, region.top(),
                                std::max(region.top(), region.bottom() - cardSize.height()));
    return QPointF(x, y);
}

bool PromptPlacement::shouldRelayout(const PromptPlacement& old) const
{
    return region != old.region || target != old.target || minWidth != old.minWidth;
}

} // namespace vesk
