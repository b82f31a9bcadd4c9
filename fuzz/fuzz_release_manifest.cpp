// Any byte string given as the release manifest and as a release version. The manifest check
// refuses with FormatError or TypeError only, and the version it accepts is one whose value
// gives back its text; a release version reads as the same three parts in the firmware gate
// and image grammars.
#include "connection/update/release_manifest.h"
#include "connection/update/release_version.h"
#include "core/models/version_parts.h"
#include "platform/vesk_error.h"

#include <cstdlib>

using namespace vesk;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkVersion(const QString& text)
{
    const auto value = parseReleaseVersionValue(text);
    bool refused = false;
    try {
        check(ReleaseVersion::parse(text).value() == value);
    } catch (const FormatError&) {
        refused = true;
    }
    check(refused == !value);
    if (!value) {
        return;
    }
    const VersionParts parts{*value / 10'000'000'000, *value / 100'000 % 100'000, *value % 100'000};
    check(QStringLiteral("%1.%2.%3").arg(parts.major).arg(parts.minor).arg(parts.patch) == text);
    check(parseGateVersion(text) == parts && parseImageVersion(text) == parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const SupportSite site;
    try {
        const QString version = validateReleaseManifest(bytes, site);
        check(ReleaseVersion::isValid(version));
        checkVersion(version);
    } catch (const FormatError&) {
    } catch (const TypeError&) {
    }
    checkVersion(QString::fromUtf8(bytes));
    return 0;
}
