#pragma once
// The URL opener of the desktop: hands web links to QDesktopServices, which starts the user's
// browser.

#include "platform/url/url_opener.h"

namespace vesk {

class DesktopUrlOpener final : public UrlOpener {
public:
    // Refuses what isOpenableWebLink() refuses, without asking the system.
    bool openUrl(const QUrl& url) override;
};

} // namespace vesk
