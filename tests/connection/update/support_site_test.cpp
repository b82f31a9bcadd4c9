/*
 * Checks which base address the support site settles on, what is built from it, and which
 * addresses may be fetched. The environment is tried first, then the preference, then the built-in
 * default, and an unusable candidate is passed over without an error. The fetch rule is tested
 * apart from the base: https with a host, or plain http to the local machine.
 */
#include "connection/update/http_client.h"
#include "connection/update/support_site.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;

TEST(SupportSite, OverridesTakeTheEnvironmentFirstAndIgnoreUnusableAddresses)
{
    const std::optional<QString> none;
    struct Case {
        const char* name;
        std::optional<QString> environment;
        std::optional<QString> preference;
        const char* base;
    } cases[] = {
        {"default", none, none, "https://qv.example"},
        {"preference", none, QString("https://mirror.example/vesk"), "https://mirror.example/vesk"},
        {"environment wins", QString("http://127.0.0.1:8080/"), QString("https://mirror.example"),
         "http://127.0.0.1:8080"},
        {"plain http elsewhere", QString("http://mirror.example"), QString("https://b.example"),
         "https://b.example"},
        {"empty", QString(""), none, "https://qv.example"},
        {"query", QString("https://mirror.example/?next=x"), none, "https://qv.example"},
        {"fragment", none, QString("https://mirror.example/#x"), "https://qv.example"},
        {"credentials", QString("https://user:pw@mirror.example"), none, "https://qv.example"},
        {"other scheme", none, QString("file:///tmp"), "https://qv.example"},
        {"no scheme", none, QString("mirror.example"), "https://qv.example"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SupportSite::resolve(c.environment, c.preference).baseUrl(), c.base) << c.name;
    }
}

TEST(SupportSite, BuildsEveryAddressFromTheBase)
{
    // The base has a path and a trailing slash: x must survive in the built addresses, and no
    // double slash may appear after it.
    const SupportSite site = SupportSite::resolve(QString("http://localhost:9/x/"), std::nullopt);
    EXPECT_EQ(site.manifestUrl(), QUrl("http://localhost:9/x/updates/version.json"));
    EXPECT_EQ(site.firmwareUrl("1.1.0"), "http://localhost:9/x/ota/releases/1.1.0/firmware.bin");
    EXPECT_EQ(site.supportPageUrl(), QUrl("http://localhost:9/x/support/qv-vesk-control/"));
    EXPECT_EQ(site.privacyPolicyUrl(), QUrl("http://localhost:9/x/privacy/#vesk-control"));
    EXPECT_EQ(downloadPage(u"macos"), "https://qv.example/downloads/vesk-control/macos");
    EXPECT_FALSE(downloadPage(u"linux").has_value());
}

TEST(SupportSite, EnvironmentVariableIsRead)
{
    // The variable belongs to the whole process, so it is unset before the second half and before
    // later tests. EXPECT_EQ, unlike ASSERT_EQ, still reaches that line after a mismatch.
    qputenv(kSupportBaseUrlEnvironment, "http://127.0.0.1:1234");
    EXPECT_EQ(SupportSite::fromEnvironment(QString("https://b.example")).baseUrl(),
              "http://127.0.0.1:1234");
    qunsetenv(kSupportBaseUrlEnvironment);
    EXPECT_EQ(SupportSite::fromEnvironment(QString("https://b.example")).baseUrl(),
              "https://b.example");
}

TEST(HttpClient, FetchesOnlyHttpsOrLoopback)
{
    for (const char* url :
         {"https://qv.example/updates/version.json", "http://127.0.0.1:80/a", "http://127.4.5.6/",
          "http://localhost:8080/", "http://LOCALHOST/", "http://[::1]:99/"}) {
        EXPECT_TRUE(isFetchAllowed(QUrl(url))) << url;
    }
    for (const char* url : {"http://qv.example/", "http://localhost.mirror.example/",
                            "http://127.0.0.1.mirror.example/", "http://10.0.0.1/",
                            "ftp://127.0.0.1/", "file:///etc/hosts", "https:///nohost", ""}) {
        EXPECT_FALSE(isFetchAllowed(QUrl(url))) << url;
    }
}
