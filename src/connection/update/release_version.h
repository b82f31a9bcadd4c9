#pragma once
// Release versions: three dot-separated decimal parts that compare as one number, shared by the
// application and the firmware it offers.

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>

namespace vesk {

// The release this build belongs to: it drives firmware up to this version and offers only it.
inline constexpr char16_t kAppRelease[] = u"1.0.9";

class ReleaseVersion {
public:
    // Throws FormatError("Invalid release version") unless `text` is three parts, each "0" or
    // one to five ASCII digits without a leading zero.
    static ReleaseVersion parse(QStringView text);
    static bool isValid(QStringView text);
    static ReleaseVersion app() { return parse(kAppRelease); }

    const QString& text() const { return _text; }
    // major × 10^10 + minor × 10^5 + patch.
    int64_t value() const { return _value; }

    bool operator==(const ReleaseVersion& other) const { return _value == other._value; }
    std::strong_ordering operator<=>(const ReleaseVersion& other) const
    {
        return _value <=> other._value;
    }

private:
    ReleaseVersion(QString text, int64_t value) : _text(std::move(text)), _value(value) {}

    QString _text;
    int64_t _value;
};

} // namespace vesk
