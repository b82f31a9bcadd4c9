/*
 * Tests manifest validation by starting from a manifest that passes and breaking one thing at a
 * time. Each table row holds a change and the outcome it must cause; the manifest is built,
 * changed, serialized and validated, and the exception is reduced to an enum value for comparison.
 * Separate tests cover the dependence on the configured site and input that is not a manifest at
 * all.
 */
#include "connection/update/release_manifest.h"
#include "manifest_fixture.h"
#include "platform/vesk_error.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using vesk::test::manifestBytes;
using vesk::test::validManifest;

namespace {

// The ways a validation can end: passed, a value that breaks a rule, a version text that does not
// parse, or an entry that is missing or has the wrong JSON type.
enum class Fails { no, manifest, version, type };

// Changes one key inside a nested object. QJsonObject is a value type, so the inner object is
// edited as a copy and must be inserted again, or the manifest would stay as it was. An undefined
// value removes the key.
void setIn(QJsonObject& manifest, const QString& object, const QString& key, QJsonValue value)
{
    QJsonObject inner = manifest.value(object).toObject();
    if (value.isUndefined()) {
        inner.remove(key);
    } else {
        inner.insert(key, value);
    }
    manifest.insert(object, inner);
}

Fails outcome(QByteArrayView bytes, const SupportSite& site)
{
    try {
        validateReleaseManifest(bytes, site);
        return Fails::no;
    } catch (const TypeError&) {
        return Fails::type;
    } catch (const FormatError& error) {
        if (error.text() == "Invalid release version") {
            return Fails::version;
        }
        // A FormatError with a third message fails the test here, even though the outcome is still
        // reported as manifest.
        EXPECT_EQ(error.text(), "Invalid release manifest");
        return Fails::manifest;
    }
}

} // namespace

TEST(ReleaseManifest, ValidManifestGivesItsVersion)
{
    const SupportSite site;
    EXPECT_EQ(validateReleaseManifest(manifestBytes(validManifest(site, "1.0.10")), site),
              "1.0.10");
}

TEST(ReleaseManifest, EveryRuleIsEnforced)
{
    const SupportSite site;
    const QString sha(64, u'a');
    // A missing entry and one of the wrong JSON type both give type, while a value of the right
    // type that breaks a rule gives manifest. Schema 2 therefore gives manifest, but 1.5 and "1"
    // give type. The version is the exception: a malformed text has its own outcome.
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        Fails fails;
    } cases[] = {
        {"other keys ignored",
         [](QJsonObject& m) {
             // One unknown key at each level: the top, control and firmware.
             m.insert("notes", "x");
             setIn(m, "control", "linux", "https://elsewhere.example");
             setIn(m, "firmware", "size", 1);
         },
         Fails::no},
        {"version grammar", [](QJsonObject& m) { m.insert("version", "01.1.0"); }, Fails::version},
        {"version with four parts", [](QJsonObject& m) { m.insert("version", "1.1.0.1"); },
         Fails::version},
        {"version missing", [](QJsonObject& m) { m.remove("version"); }, Fails::type},
        {"version a number", [](QJsonObject& m) { m.insert("version", 110); }, Fails::type},
        {"firmware missing", [](QJsonObject& m) { m.remove("firmware"); }, Fails::type},
        {"firmware a text", [](QJsonObject& m) { m.insert("firmware", "x"); }, Fails::type},
        {"control a list", [](QJsonObject& m) { m.insert("control", QJsonArray{}); }, Fails::type},
        {"schema 2", [](QJsonObject& m) { m.insert("schema", 2); }, Fails::manifest},
        {"schema a text", [](QJsonObject& m) { m.insert("schema", "1"); }, Fails::type},
        {"schema a fraction", [](QJsonObject& m) { m.insert("schema", 1.5); }, Fails::type},
        {"schema missing", [](QJsonObject& m) { m.remove("schema"); }, Fails::type},
        {"control page differs",
         [](QJsonObject& m) { setIn(m, "control", "macos", "https://elsewhere.example/get"); },
         Fails::manifest},
        {"control page missing",
         [](QJsonObject& m) { setIn(m, "control", "android", QJsonValue::Undefined); },
         Fails::type},
        {"control page mistyped", [](QJsonObject& m) { setIn(m, "control", "ios", true); },
         Fails::type},
        {"other project",
         [](QJsonObject& m) { setIn(m, "firmware", "project", "qv_vesk_hubcarrier_v1_1_dac2"); },
         Fails::manifest},
        {"firmware on another host",
         [](QJsonObject& m) {
             // The path names the manifest's own version 1.1.0, so the host is the part under
             // test.
             setIn(m, "firmware", "url",
                   "https://elsewhere.example/ota/releases/1.1.0/firmware.bin");
         },
         Fails::manifest},
        {"firmware of another version",
         [](QJsonObject& m) {
             // The manifest says 1.1.0 but the address names 1.0.9; the two must agree.
             setIn(m, "firmware", "url", "https://qv.example/ota/releases/1.0.9/firmware.bin");
         },
         Fails::manifest},
        {"firmware url missing",
         [](QJsonObject& m) { setIn(m, "firmware", "url", QJsonValue::Undefined); }, Fails::type},
        {"sha256 upper case",
         [](QJsonObject& m) { setIn(m, "firmware", "sha256", QString(64, u'A')); },
         Fails::manifest},
        {"sha256 short", [](QJsonObject& m) { setIn(m, "firmware", "sha256", QString(63, u'0')); },
         Fails::manifest},
        {"sha256 long", [](QJsonObject& m) { setIn(m, "firmware", "sha256", QString(65, u'0')); },
         Fails::manifest},
        {"sha256 not hex",
         [](QJsonObject& m) { setIn(m, "firmware", "sha256", QString(63, u'0') + "g"); },
         Fails::manifest},
        {"sha256 a number", [](QJsonObject& m) { setIn(m, "firmware", "sha256", 7); }, Fails::type},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh manifest, since the changes would otherwise add up.
        QJsonObject manifest = validManifest(site);
        c.change(manifest);
        EXPECT_EQ(outcome(manifestBytes(manifest), site), c.fails) << c.name;
    }
}

TEST(ReleaseManifest, FirmwareAddressFollowsTheConfiguredBase)
{
    const SupportSite local = SupportSite::resolve(QString("http://127.0.0.1:8000"), std::nullopt);
    EXPECT_EQ(outcome(manifestBytes(validManifest(local)), local), Fails::no);
    // This manifest is built for the default site. It fails here because the firmware address is
    // compared with the site passed in, not with a fixed one.
    EXPECT_EQ(outcome(manifestBytes(validManifest(SupportSite())), local), Fails::manifest);
}

TEST(ReleaseManifest, RejectsWhatIsNotAManifestObject)
{
    const SupportSite site;
    QByteArray badUtf8 = manifestBytes(validManifest(site));
    // C0 B1 is an overlong two-byte form of the digit 1 (0x31), which UTF-8 forbids. A lenient
    // decoder would read it as the original text and let the manifest pass.
    badUtf8.replace(badUtf8.indexOf("1.1.0"), 1, "\xC0\xB1");
    const QByteArray cases[] = {
        "",
        "<html>Moved</html>",
        "[1]",
        "\"1.1.0\"",
        manifestBytes(validManifest(site)) + "x",
        badUtf8,
        manifestBytes(validManifest(site), 8193),
    };
    for (const QByteArray& bytes : cases) {
        EXPECT_EQ(outcome(bytes, site), Fails::manifest) << bytes.left(40).toStdString();
    }
    // The same padding one byte shorter passes, so the 8193-byte case above fails for its size and
    // not for the extra key.
    EXPECT_EQ(outcome(manifestBytes(validManifest(site), 8192), site), Fails::no);
}
