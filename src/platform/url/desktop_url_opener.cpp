/*
 * Puts the web link check in front of the desktop's own URL opening.
 */
#include "platform/url/desktop_url_opener.h"

#include <QDesktopServices>

namespace vesk {

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    if (!isOpenableWebLink(url)) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace vesk
