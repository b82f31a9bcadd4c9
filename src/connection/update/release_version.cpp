/*
 * Both functions rely on parseReleaseVersionValue(), so parse() throws for exactly the texts that
 * isValid() refuses.
 */
#include "connection/update/release_version.h"

#include "core/models/version_parts.h"
#include "platform/vesk_error.h"

#include <optional>

namespace vesk {

ReleaseVersion ReleaseVersion::parse(QStringView text)
{
    // "1.0.9" becomes 10000000009, which needs the 64-bit value.
    const auto value = parseReleaseVersionValue(text);
    if (!value) {
        throw FormatError(QStringLiteral("Invalid release version"));
    }
    return ReleaseVersion(text.toString(), *value);
}

bool ReleaseVersion::isValid(QStringView text)
{
    return parseReleaseVersionValue(text).has_value();
}

} // namespace vesk
