/*
 * Finds download pages and builds the support site's addresses from one base. An override passes
 * through normalisedBase() before it is stored, and the address methods then append fixed paths to
 * the base.
 */
#include "connection/update/support_site.h"

#include "connection/update/http_client.h"

namespace vesk {

std::optional<QString> downloadPage(QStringView platform)
{
    for (const DownloadPage& page : kDownloadPages) {
        if (platform == QStringView(page.platform)) {
            return QString::fromUtf16(page.url);
        }
    }
    return std::nullopt;
}

SupportSite::SupportSite() : _base(QString::fromUtf16(kDefaultSupportBaseUrl)) {}

std::optional<QString> SupportSite::normalisedBase(const QString& text)
{
    QString base = text;
    // Repeated trailing slashes go too, because each appended path begins with its own.
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    const QUrl url(base, QUrl::StrictMode);
    // The base is extended as plain text, so after a query or fragment the appended path would no
    // longer be part of the URL's path.
    if (!isFetchAllowed(url) || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    return base;
}

SupportSite SupportSite::resolve(const std::optional<QString>& environmentValue,
                                 const std::optional<QString>& preferenceValue)
{
    // The order sets the priority. An unusable environment value falls through to the preference,
    // and the default is used when neither passes.
    for (const auto& candidate : {environmentValue, preferenceValue}) {
        if (candidate) {
            if (auto base = normalisedBase(*candidate)) {
                return SupportSite(*base);
            }
        }
    }
    return SupportSite();
}

SupportSite SupportSite::fromEnvironment(const std::optional<QString>& preferenceValue)
{
    std::optional<QString> environmentValue;
    if (qEnvironmentVariableIsSet(kSupportBaseUrlEnvironment)) {
        environmentValue = qEnvironmentVariable(kSupportBaseUrlEnvironment);
    }
    return resolve(environmentValue, preferenceValue);
}

QUrl SupportSite::manifestUrl() const
{
    return QUrl(_base + QStringLiteral("/updates/version.json"));
}

QString SupportSite::firmwareUrl(const QString& version) const
{
    return _base + QStringLiteral("/ota/releases/") + version + QStringLiteral("/firmware.bin");
}

QUrl SupportSite::supportPageUrl() const
{
    return QUrl(_base + QStringLiteral("/support/qv-vesk-control/"));
}

QUrl SupportSite::privacyPolicyUrl() const
{
    return QUrl(_base + QStringLiteral("/privacy/#vesk-control"));
}

} // namespace vesk
