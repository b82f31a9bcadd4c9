/*
 * Builds paths from the running program's own folder, so the working directory plays no part;
 * whether the files exist is not checked here.
 */
#include "screens/model/model_assets_location.h"

#include <QCoreApplication>
#include <QDir>

namespace vesk {

QString modelAssetsDirectory()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                           QStringLiteral(VESK_RESOURCES_RELATIVE) + QStringLiteral("/models"));
}

QUrl modelAssetUrl(const QString& fileName)
{
    return QUrl::fromLocalFile(modelAssetsDirectory() + QStringLiteral("/") + fileName);
}

} // namespace vesk
