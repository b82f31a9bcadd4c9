// Which links the desktop opener hands to the system: web links only.

#include "platform/url/desktop_url_opener.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(UrlOpener, OnlyAbsoluteWebLinksWithAHostAreOpenable)
{
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.com/releases", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x?y=1#z", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"vesk-control://open", false},
        {"https:///no-host", false},
        {"example.com/path", false},
        {"//example.com/path", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isOpenableWebLink(QUrl(QString::fromLatin1(c.url))), c.openable) << c.url;
    }
}

TEST(UrlOpener, TheDesktopOpenerRefusesOtherLinksWithoutAskingTheSystem)
{
    DesktopUrlOpener opener;
    // Were these handed on, the desktop would start a file viewer or another program.
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("vesk-control://open"))));
    EXPECT_FALSE(opener.openUrl(QUrl()));
}
