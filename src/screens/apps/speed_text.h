#pragma once
// The two text rules of the app speed controls: a loop length shown as a multiplier of a base
// length (Sketch counts from 4 beats, Life from 16), and a typed multiplier read back into a
// loop length of 1 … 64 beats. Parsing ignores the locale: "0.5" is one half everywhere.

#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// base ÷ n in lowest terms: "4", "1/2", "4/3".
QString speedRatioText(int64_t beats, int64_t base);
// A decimal multiplier ("0.25", "2e-1") or a fraction of two integers ("4/3"), with an optional
// leading "×"; none when it gives no whole loop length of 1 … 64 beats.
std::optional<int64_t> parseSpeed(const QString& text, int64_t base);

} // namespace vesk
