#pragma once
// The three version grammars side by side. Each has its own callers that rely on its exact
// rules, so they stay three: the module's firmware gates, release versions (the application and
// the manifest), and the versions the program reads from bundled image headers. Header-only, so
// that the program, which links none of the control library, reads versions the same way.

#include <QStringView>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

namespace vesk {

struct VersionParts {
    int64_t major = 0;
    int64_t minor = 0;
    int64_t patch = 0;

    auto operator<=>(const VersionParts&) const = default;
};

namespace version_grammar_detail {

// Splits "a.b.c" into exactly three parts; none for any other count.
inline std::optional<std::array<QStringView, 3>> threeParts(QStringView text)
{
    std::array<QStringView, 3> parts;
    qsizetype start = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = i < 2 ? text.indexOf(u'.', start) : text.size();
        if (dot < 0) {
            return std::nullopt;
        }
        parts[static_cast<size_t>(i)] = text.sliced(start, dot - start);
        start = dot + 1;
    }
    if (parts[2].contains(u'.')) {
        return std::nullopt;
    }
    return parts;
}

// A plain run of 1 to `maxDigits` decimal digits.
inline std::optional<int64_t> digits(QStringView part, qsizetype maxDigits)
{
    if (part.isEmpty() || part.size() > maxDigits) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Digits with an optional sign, fitting a signed 64-bit integer and not negative ("-0" is 0).
inline std::optional<int64_t> signedDigits(QStringView part)
{
    bool negative = false;
    if (!part.isEmpty() && (part.front() == u'+' || part.front() == u'-')) {
        negative = part.front() == u'-';
        part = part.sliced(1);
    }
    if (part.isEmpty()) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const uint64_t digit = c.unicode() - u'0';
        if (magnitude > (uint64_t(INT64_MAX) - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative && magnitude != 0) {
        return std::nullopt;
    }
    return int64_t(magnitude);
}

template <typename Part> std::optional<VersionParts> parseParts(QStringView text, Part part)
{
    const auto parts = threeParts(text);
    if (!parts) {
        return std::nullopt;
    }
    const auto major = part((*parts)[0]);
    const auto minor = part((*parts)[1]);
    const auto patch = part((*parts)[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return VersionParts{*major, *minor, *patch};
}

} // namespace version_grammar_detail

// Module firmware for the gates: three runs of 1 to 18 decimal digits (no sign, leading zeros
// allowed). A text that is not of this form passes no gate.
inline std::optional<VersionParts> parseGateVersion(QStringView text)
{
    return version_grammar_detail::parseParts(
        text, [](QStringView p) { return version_grammar_detail::digits(p, 18); });
}

// Release versions: three parts, each "0" or 1 to 5 digits without a leading zero; the value
// major × 10^10 + minor × 10^5 + patch, so that versions compare as one number.
inline std::optional<int64_t> parseReleaseVersionValue(QStringView text)
{
    const auto parts = version_grammar_detail::parseParts(text, [](QStringView p) {
        return p.size() > 1 && p.front() == u'0' ? std::nullopt
                                                 : version_grammar_detail::digits(p, 5);
    });
    if (!parts) {
        return std::nullopt;
    }
    return (parts->major * 100000 + parts->minor) * 100000 + parts->patch;
}

// Versions of bundled images and the module version the program compares them with: three
// parts with an optional sign, each fitting a signed 64-bit integer and not negative.
inline std::optional<VersionParts> parseImageVersion(QStringView text)
{
    return version_grammar_detail::parseParts(text, version_grammar_detail::signedDigits);
}

} // namespace vesk
