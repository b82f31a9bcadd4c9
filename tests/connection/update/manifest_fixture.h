#pragma once
// A release manifest that passes every rule, for tests to break one rule at a time.

#include "connection/update/firmware_image.h"
#include "connection/update/support_site.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vesk::test {

inline QJsonObject validManifest(const SupportSite& site, const QString& version = "1.1.0")
{
    QJsonObject control;
    for (const DownloadPage& page : kDownloadPages) {
        control.insert(QString::fromUtf16(page.platform), QString::fromUtf16(page.url));
    }
    QJsonObject firmware{
        {"project", QString::fromLatin1(kFirmwareProject)},
        {"url", site.firmwareUrl(version)},
        {"sha256", QString(64, u'a')},
    };
    return QJsonObject{
        {"schema", 1}, {"version", version}, {"firmware", firmware}, {"control", control}};
}

// The manifest's compact JSON; with `size`, padded by an ignored key to exactly that many bytes.
inline QByteArray manifestBytes(QJsonObject manifest, qsizetype size = 0)
{
    if (size == 0) {
        return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
    }
    manifest.insert("padding", QString());
    const qsizetype base = QJsonDocument(manifest).toJson(QJsonDocument::Compact).size();
    manifest.insert("padding", QString(size - base, u'x'));
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

} // namespace vesk::test
