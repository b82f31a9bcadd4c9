/*
 * Checks the two asset files as cheaply as it can and reports the first problem as text naming the
 * path, or an empty string for success. The model only has to exist as a file, while the studio
 * light has its header parsed.
 */
#include "screens/model/model_assets_check.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vesk {

QString studioHeaderError(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("missing asset ") + path;
    }
    // The header is a few short lines; a bounded read keeps a wrong file from being slurped.
    const QByteArray head = file.read(4096);
    if (!head.startsWith("#?RADIANCE\n") && !head.startsWith("#?RGBE\n")) {
        return QStringLiteral("not a Radiance HDR image: ") + path;
    }
    // The first blank line ends the header's variables, and the size line must follow it directly.
    const qsizetype end = head.indexOf("\n\n");
    if (end < 0) {
        return QStringLiteral("truncated HDR header: ") + path;
    }
    const QByteArray header = head.left(end);
    if (!header.contains("FORMAT=32-bit_rle_rgbe")) {
        return QStringLiteral("unsupported HDR format: ") + path;
    }
    // If the bounded read ends before the size line does, lineEnd is -1, and the test below
    // rejects the file whatever the slice holds.
    const qsizetype lineEnd = head.indexOf('\n', end + 2);
    const QString size = QString::fromLatin1(head.mid(end + 2, lineEnd - end - 2));
    // "-Y 512 +X 1024" passes; "-Y 0 +X 1024" matches too but fails the zero test.
    static const QRegularExpression pattern(QStringLiteral("^-Y ([0-9]{1,5}) \\+X ([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(size);
    if (lineEnd < 0 || !match.hasMatch() || match.captured(1).toInt() == 0 ||
        match.captured(2).toInt() == 0) {
        return QStringLiteral("bad HDR size line: ") + path;
    }
    return {};
}

QString modelAssetsError(const QString& directory)
{
    const QString model = directory + QLatin1Char('/') + QLatin1String(modelFileName);
    if (!QFileInfo(model).isFile()) {
        return QStringLiteral("missing asset ") + model;
    }
    return studioHeaderError(directory + QLatin1Char('/') + QLatin1String(studioFileName));
}

} // namespace vesk
