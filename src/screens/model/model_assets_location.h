#pragma once
// Where the generated model, studio light and mask lie: share/vesk-control/models beside the
// program's bin/, in a build as after installing. The 3D loader reads files, not resources.

#include <QString>
#include <QUrl>

namespace vesk {

QString modelAssetsDirectory();
QUrl modelAssetUrl(const QString& fileName);

} // namespace vesk
