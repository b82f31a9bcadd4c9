#pragma once
// Where things stand on the connection page: the wide and compact forms of the app bar, the
// 3D module's stage and the content area beside or below it.

#include <QRectF>
#include <QSizeF>

namespace vesk {

struct BrandSize {
    qreal width = 0;
    bool compact = false;
};

// Compact only while connected in a window narrower than 420.
BrandSize brandSize(qreal windowWidth, bool connected);
// The app bar shows labelled actions from 900 usable width, scaled with the text.
bool appBarWide(qreal usableWidth, qreal textScale);
// The page body: wide from 740, or from 620 when lower than 420.
bool bodyWide(QSizeF body);
QRectF stageRect(QSizeF body, bool connected);
// The chooser's or the management panel's area: beside the stage when wide, below it otherwise.
QRectF contentRect(QSizeF body, bool connected);

} // namespace vesk
