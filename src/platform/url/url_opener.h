#pragma once
// Opens a web link in the user's browser. The program registers the desktop implementation;
// tests register one that records the links instead.

#include <QUrl>

namespace vesk {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the link was handed to the system.
    virtual bool openUrl(const QUrl& url) = 0;
};

// True for the links an opener hands on: absolute http or https URLs with a host. Anything else
// (files, custom schemes that start other programs) is refused.
bool isOpenableWebLink(const QUrl& url);

} // namespace vesk
