#pragma once
// The maker's support site and download pages: the only addresses the update flow fetches or
// opens. A release manifest is checked against them and never supplies an address itself.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

namespace vesk {

inline constexpr char16_t kDefaultSupportBaseUrl[] = u"https://qv.example";
// Preference key and environment variable that replace the base address (deployments, tests).
inline constexpr char16_t kSupportBaseUrlPreference[] = u"support_base_url";
inline constexpr char kSupportBaseUrlEnvironment[] = "VESK_SUPPORT_URL";

struct DownloadPage {
    const char16_t* platform;
    const char16_t* url;
};

// Where each platform's build of the application is downloaded; the update prompt opens the
// "macos" entry and the manifest's "control" table must repeat every entry.
inline constexpr std::array<DownloadPage, 4> kDownloadPages{{
    {u"ios", u"https://qv.example/downloads/vesk-control/ios"},
    {u"macos", u"https://qv.example/downloads/vesk-control/macos"},
    {u"windows", u"https://qv.example/downloads/vesk-control/windows"},
    {u"android", u"https://qv.example/downloads/vesk-control/android"},
}};

// The download page of a platform key, or none.
std::optional<QString> downloadPage(QStringView platform);

class SupportSite {
public:
    // Uses the default base address.
    SupportSite();

    // The environment variable wins over the preference value, which wins over the default; an
    // override that is not a fetchable address without query or fragment is ignored.
    static SupportSite resolve(const std::optional<QString>& environmentValue,
                               const std::optional<QString>& preferenceValue);
    // resolve() with the process environment.
    static SupportSite fromEnvironment(const std::optional<QString>& preferenceValue);

    // Without a trailing slash.
    const QString& baseUrl() const { return _base; }
    QUrl manifestUrl() const;
    // The only firmware address a manifest may name for `version`.
    QString firmwareUrl(const QString& version) const;
    QUrl supportPageUrl() const;
    QUrl privacyPolicyUrl() const;

private:
    explicit SupportSite(QString base) : _base(std::move(base)) {}
    static std::optional<QString> normalisedBase(const QString& text);

    QString _base;
};

} // namespace vesk
