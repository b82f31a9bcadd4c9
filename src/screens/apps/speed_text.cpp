/*
 * Converts between a loop length in beats and its speed multiplier, which is base divided by
 * beats. speedRatioText writes that ratio in lowest terms. parseSpeed goes the other way: it trims
 * the text, reads a decimal or a fraction through the strict local parsers, then divides base by
 * the multiplier and accepts only a whole number of beats. Failure is reported as an empty string
 * or an empty optional.
 */
#include "screens/apps/speed_text.h"

#include <QStringList>

#include <cmath>
#include <numeric>

namespace vesk {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Sign, digits with at most one point (at least one digit), optional exponent with its own
// sign and digits. Anything else, "inf" and "nan" included, is no number.
std::optional<double> parseDecimal(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (isDigit(text[i])) {
            ++digits;
        } else if (text[i] == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // This rejects "", "-" and ".", while ".5" and "5." pass.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            ++i;
        }
        int exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i) {
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != n) {
        return std::nullopt;
    }
    // The text is plain ASCII by now, so the C locale's reading is the only one.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<int64_t> parseInteger(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    for (qsizetype k = i; k < text.size(); ++k) {
        if (!isDigit(text[k])) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // All-digit text can still exceed 64 bits; the conversion then clears ok and the result is
    // empty.
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

} // namespace

QString speedRatioText(int64_t beats, int64_t base)
{
    if (beats <= 0 || base <= 0) {
        return QString();
    }
    // With base 4, 3 beats give "4/3", 8 beats have gcd 4 and give "1/2", and 1 beat gives plain
    // "4".
    const int64_t g = std::gcd(base, beats);
    const int64_t numerator = base / g;
    const int64_t denominator = beats / g;
    return denominator == 1
               ? QString::number(numerator)
               : QString::number(numerator) + QLatin1Char('/') + QString::number(denominator);
}

std::optional<int64_t> parseSpeed(const QString& text, int64_t base)
{
    QString t = text.trimmed();
    if (t.startsWith(QChar(0x00D7))) {
        t = t.mid(1).trimmed();
    }
    const QStringList parts = t.split(QLatin1Char('/'));
    double m = 0;
    if (parts.size() == 1) {
        const auto value = parseDecimal(parts[0]);
        if (!value) {
            return std::nullopt;
        }
        m = *value;
    } else if (parts.size() == 2) {
        const auto numerator = parseInteger(parts[0].trimmed());
        const auto denominator = parseInteger(parts[1].trimmed());
        // The sign belongs to the numerator alone: a zero or negative denominator is refused here,
        // a negative numerator by the check on m below.
        if (!numerator || !denominator || *denominator < 1) {
            return std::nullopt;
        }
        m = double(*numerator) / double(*denominator);
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(m) || !(m > 0)) {
        return std::nullopt;
    }
    const double n = double(base) / m;
    const double nearest = std::round(n);
    // The tolerance absorbs rounding from the two divisions, so "4/3" with base 4 still reads as 3
    // beats. A rounded decimal such as "0.3333" gives about 12.0012 and is refused. The negated
    // range test would also refuse NaN.
    if (!(n >= 0.99999999 && n <= 64.00000001) || std::abs(n - nearest) >= 1e-8) {
        return std::nullopt;
    }
    return static_cast<int64_t>(nearest);
}

} // namespace vesk
