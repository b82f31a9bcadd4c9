// The links the page opens in the browser: support, privacy policy and the download page.

#include "screens/connection/connection_page_state.h"

#include "platform/url/url_opener.h"

#include <QSysInfo>

namespace vesk {

void ConnectionPageState::setLinks(std::shared_ptr<UrlOpener> opener, SupportSite site)
{
    _urlOpener = std::move(opener);
    _site = std::move(site);
}

void ConnectionPageState::openSupport()
{
    _openLink(_site.supportPageUrl(), QStringLiteral("Could not open Support."));
}

void ConnectionPageState::openPrivacyPolicy()
{
    _openLink(_site.privacyPolicyUrl(), QStringLiteral("Could not open Privacy Policy."));
}

void ConnectionPageState::openDownloadPage()
{
    // The application's own table for the running platform; platforms without an entry (Linux)
    // get the support page.
    const std::optional<QString> page = downloadPage(QSysInfo::productType());
    _openLink(page ? QUrl(*page) : _site.supportPageUrl(),
              QStringLiteral("Could not open the download page."));
}

bool ConnectionPageState::_openLink(const QUrl& url, const QString& failureText)
{
    // A missing opener and one that refused the link fail alike.
    const bool opened = _urlOpener && _urlOpener->openUrl(url);
    if (!opened) {
        _snackBar.show(failureText);
    }
    return opened;
}

} // namespace vesk
