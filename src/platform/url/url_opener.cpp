/*
 * Judges a link by its form alone, without contacting the host.
 */
#include "platform/url/url_opener.h"

namespace vesk {

bool isOpenableWebLink(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace vesk
