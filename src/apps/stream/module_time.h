#pragma once
// Arithmetic on the module's 32-bit wrapping microsecond clock and the roundings the players
// share. Module times are compared only through these: a plain `%` keeps the sign of a
// negative unwrapped time, and a plain cast of a non-finite real is undefined.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace vesk {

// x modulo 2^32 read as a signed 32-bit number: the difference of two module times.
constexpr int64_t toSigned32(int64_t x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}

// x modulo 2^32 as 0 .. 2^32 − 1: a module time as the module reads it.
constexpr int64_t wrap32(int64_t x)
{
    return static_cast<int64_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}

// The non-negative remainder 0 .. m − 1 for m > 0; 0 for m ≤ 0 (no ring to step on).
constexpr int64_t floorMod(int64_t x, int64_t m)
{
    if (m <= 0) {
        return 0;
    }
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}

// The remainder in [0, m) for m > 0; 0 for m ≤ 0 or a non-finite input.
inline double floorMod(double x, double m)
{
    if (!(m > 0.0) || !std::isfinite(x) || !std::isfinite(m)) {
        return 0.0;
    }
    const double r = x - std::floor(x / m) * m;
    // Rounding can land a tiny negative x exactly on m.
    return r >= m || r < 0.0 ? 0.0 : r;
}

// Rounds halves away from zero; none for a non-finite value or one outside int64_t.
inline std::optional<int64_t> roundToInteger(double x)
{
    const double r = std::round(x);
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<int64_t>(r);
}

// A round-trip estimate after a new sample: it rises at once and falls by a quarter of the gap.
constexpr int64_t smoothedUs(int64_t previous, int64_t sample)
{
    return std::max(sample, (3 * previous + sample) / 4);
}

// Semitones as integer millivolts at 1 V per octave; halves away from zero. A non-finite
// input gives 0 V.
inline int64_t semitoneMillivolts(double semitones)
{
    return roundToInteger(semitones * 1000.0 / 12.0).value_or(0);
}

} // namespace vesk
