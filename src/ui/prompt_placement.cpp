#include "ui/prompt_placement.h"

#include <algorithm>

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

} // namespace

QRectF choosePromptRegion(const QRectF& safe, const QRectF& target)
{
    const QRectF candidates[] = {
        fromEdges(safe.left(), target.bottom() + promptGap, safe.right(), safe.bottom()),
        fromEdges(safe.left(), safe.top(), safe.right(), target.top() - promptGap),
        fromEdges(target.right() + promptGap, safe.top(), safe.right(), safe.bottom()),
        fromEdges(safe.left(), safe.top(), target.left() - promptGap, safe.bottom()),
    };
    QRectF best = intersect(candidates[0], safe);
    double bestScore = score(best);
    for (int i = 1; i < 4; ++i) {
        const QRectF candidate = intersect(candidates[i], safe);
        const double s = score(candidate);
        if (s > bestScore) {
            best = candidate;
            bestScore = s;
        }
    }
    return best;
}

QSizeF PromptPlacement::maxCardSize() const
{
    const double width = std::min(std::max(region.width(), 0.0), promptCardMaxWidth);
    const double height = std::max(region.height(), 0.0);
    return QSizeF(width, height);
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
    return region != old.region || target != old.target;
}

} // namespace vesk
