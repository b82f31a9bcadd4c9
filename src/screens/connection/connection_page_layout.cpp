/*
 * Computes the page's geometry as pure functions of size and connection state. contentRect takes
 * what stageRect leaves after a gap of 1, so both rest on the same bodyWide answer. In a wide body
 * the stage stands left when connected and right otherwise; in a narrow one it lies on top.
 */
#include "screens/connection/connection_page_layout.h"

#include <algorithm>

namespace vesk {

BrandSize brandSize(qreal windowWidth, bool connected)
{
    const bool compact = connected && windowWidth < 420;
    // A connected window of 300 gives 72; from 400 the cap of 96 holds.
    return {compact ? std::min(0.24 * windowWidth, 96.0) : 154.0, compact};
}

bool appBarWide(qreal usableWidth, qreal textScale)
{
    return usableWidth >= 900 * std::max<qreal>(textScale, 1);
}

bool bodyWide(QSizeF body)
{
    return body.width() >= 740 || (body.width() >= 620 && body.height() < 420);
}

QRectF stageRect(QSizeF body, bool connected)
{
    const qreal w = body.width();
    const qreal h = body.height();
    if (!bodyWide(body)) {
        return QRectF(QPointF(0.04 * w, 0), QPointF(0.96 * w, (connected ? 0.52 : 0.35) * h));
    }
    if (connected) {
        const qreal a = std::min(0.25 * w, 380.0);
        return QRectF(0, 0, a, h);
    }
    const qreal a = std::min(0.43 * w, 560.0);
    return QRectF(QPointF(w - a, 0), QPointF(w, h));
}

QRectF contentRect(QSizeF body, bool connected)
{
    const qreal w = body.width();
    const qreal h = body.height();
    const QRectF stage = stageRect(body, connected);
    if (bodyWide(body)) {
        if (connected) {
            // The clamp keeps the rectangle from inverting in a tiny body.
            return QRectF(QPointF(std::min(stage.right() + 1, w), 0), QPointF(w, h));
        }
        return QRectF(QPointF(0, 0), QPointF(std::max<qreal>(stage.left() - 1, 0), h));
    }
    return QRectF(QPointF(0, std::min(stage.bottom() + 1, h)), QPointF(w, h));
}

} // namespace vesk
