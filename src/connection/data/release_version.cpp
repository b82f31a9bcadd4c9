/*
 * Turns a version of exactly three dot-separated numbers into one integer that sorts in version
 * order; parse throws on malformed text where isValid returns false.
 */
#include "connection/data/release_version.h"

#include "platform/errors.h"

#include <optional>

namespace vesk {

namespace {

std::optional<int64_t> valueOf(QStringView text)
{
    int64_t value = 0;
    qsizetype pos = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != u'.') {
                return std::nullopt;
            }
            ++pos;
        }
        const qsizetype start = pos;
        int64_t component = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            component = component * 10 + (text[pos].unicode() - u'0');
            ++pos;
            // A sixth digit is refused, so a part stays below 100000 and cannot run over into the
            // part before it.
            if (pos - start > 5) {
                return std::nullopt;
            }
        }
        const qsizetype digits = pos - start;
        // An empty part or a leading zero is refused, so each version has one spelling; a lone 0
        // is allowed.
        if (digits == 0 || (digits > 1 && text[start] == u'0')) {
            return std::nullopt;
        }
        // For 1.2.3 this gives 1, then 100002, then 10000200003.
        value = value * 100000 + component;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

ReleaseVersion ReleaseVersion::parse(QStringView text)
{
    const auto value = valueOf(text);
    if (!value) {
        throw FormatError(QStringLiteral("Invalid release version"));
    }
    return ReleaseVersion(text.toString(), *value);
}

bool ReleaseVersion::isValid(QStringView text)
{
    return valueOf(text).has_value();
}

} // namespace vesk
