/*
 * Checks the bytes of a release manifest step by step and returns the version text it announces.
 * Size and UTF-8 are tested before parsing. Entries are then read through helpers that throw
 * TypeError when one is missing or has the wrong JSON type, while a well-typed but unacceptable
 * value ends in invalid(). Download pages, project name and firmware address are compared with the
 * application's own values, so the version is all that reaches the caller.
 */
#include "connection/update/release_manifest.h"

#include "connection/update/firmware_image.h"
#include "connection/update/release_version.h"
#include "core/protocol/utf8.h"
#include "platform/vesk_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QMetaType>
#include <QVariant>

#include <algorithm>

namespace vesk {

namespace {

[[noreturn]] void invalid()
{
    throw FormatError(QStringLiteral("Invalid release manifest"));
}

// An explicit JSON null is not undefined, so it passes here and fails the type check of the
// calling helper instead.
QJsonValue entry(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        throw TypeError(QStringLiteral("Release manifest entry \"%1\" is missing").arg(key));
    }
    return value;
}

[[noreturn]] void mistyped(const QString& key, const char* kind)
{
    throw TypeError(
        QStringLiteral("Release manifest entry \"%1\" is not %2").arg(key, QLatin1String(kind)));
}

QString textEntry(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = entry(object, key);
    if (!value.isString()) {
        mistyped(key, "a text");
    }
    return value.toString();
}

QJsonObject objectEntry(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = entry(object, key);
    if (!value.isObject()) {
        mistyped(key, "an object");
    }
    return value.toObject();
}

// A quoted "1" fails the first test and 1.5 the second, as it stays a double.
int64_t integerEntry(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = entry(object, key);
    // The parser keeps integral numbers as integers and everything else as doubles.
    if (!value.isDouble() || value.toVariant().typeId() != QMetaType::LongLong) {
        mistyped(key, "an integer");
    }
    return value.toInteger();
}

// Tests the form alone: 64 digits in lower case, so a digest with "A" to "F" is refused.
bool isSha256Hex(const QString& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

} // namespace

QString validateReleaseManifest(QByteArrayView bytes, const SupportSite& site)
{
    // The limit itself is allowed: 8192 bytes pass, 8193 do not.
    if (bytes.size() > kReleaseManifestMaxBytes) {
        invalid();
    }
    if (!isValidUtf8(bytes)) {
        invalid();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        invalid();
    }
    const QJsonObject manifest = document.object();

    const QString version = textEntry(manifest, QStringLiteral("version"));
    // Called for its exception; the parsed value is dropped. It runs before the version text
    // becomes part of the expected firmware address below.
    ReleaseVersion::parse(version);
    const QJsonObject firmware = objectEntry(manifest, QStringLiteral("firmware"));
    const QJsonObject control = objectEntry(manifest, QStringLiteral("control"));
    if (integerEntry(manifest, QStringLiteral("schema")) != 1) {
        invalid();
    }
    for (const DownloadPage& page : kDownloadPages) {
        // Each known platform must be present with exactly this address; further entries in the
        // table are not looked at.
        if (textEntry(control, QString::fromUtf16(page.platform)) != QStringView(page.url)) {
            invalid();
        }
    }
    if (textEntry(firmware, QStringLiteral("project")) != QLatin1String(kFirmwareProject)) {
        invalid();
    }
    if (textEntry(firmware, QStringLiteral("url")) != site.firmwareUrl(version)) {
        invalid();
    }
    if (!isSha256Hex(textEntry(firmware, QStringLiteral("sha256")))) {
        invalid();
    }
    return version;
}

} // namespace vesk
