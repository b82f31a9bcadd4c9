#pragma once
// Which pitch each of the 64 Life rows carries: a scale rooted on the lower bound, spread from
// the upper bound (row 0) down to the lower bound (row 63), with names, cents and keys for the
// piano.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

enum class LifeScale { equalTemperament, fiveTet, sevenTet, minor, major, dorian, custom };

struct LifeScaleInfo {
    LifeScale scale;
    const char* label;
    int divisions; // equal divisions of the octave; 0 for none
    std::vector<int> semitones;
};

const std::vector<LifeScaleInfo>& lifeScales();
const LifeScaleInfo& lifeScaleInfo(LifeScale scale);
QString lifeScaleLabel(LifeScale scale);

struct LifePitch {
    int64_t cents = 0;
    bool isBlack = false;
    int64_t mv = 0;
    QString name;
    bool operator==(const LifePitch&) const = default;
};

using LifePitchRows = std::array<LifePitch, 64>;

// The octave's semitone offsets above the root.
std::vector<double> scaleDegrees(LifeScale scale, int64_t degrees);
// "C", "C#", …; with the octave mark "+1", "-1", … unless it is octave 0 or not asked for.
QString noteName(int64_t semitone, bool showOctave = true);

// An immutable value; the row pitches are computed on first use and shared by its copies.
class LifeTuning {
public:
    static constexpr int64_t lowest = -60;
    static constexpr int64_t highest = 60;
    static constexpr int64_t minSpan = 6;
    static constexpr int64_t maxSpan = 60;

    // The starting tuning: 12-TET from C to C+1, custom degrees of the major scale.
    LifeTuning() = default;
    // Bounds are brought into −60 ≤ low, high ≤ 60 and 6 ≤ high − low ≤ 60.
    LifeTuning(LifeScale scale, int64_t low, int64_t high, int64_t degrees);

    LifeScale scale() const { return _scale; }
    int64_t low() const { return _low; }
    int64_t high() const { return _high; }
    int64_t degrees() const { return _degrees; }
    // The 64 pitches, index = board row.
    const LifePitchRows& rows() const;

    LifeTuning copyWithScale(LifeScale scale) const;
    LifeTuning copyWithScale(LifeScale scale, int64_t degrees) const;
    LifeTuning withBound(bool upper, int64_t value) const;

    bool operator==(const LifeTuning& other) const
    {
        return _scale == other._scale && _low == other._low && _high == other._high &&
               _degrees == other._degrees;
    }

private:
    LifeScale _scale = LifeScale::equalTemperament;
    int64_t _low = 0;
    int64_t _high = 12;
    int64_t _degrees = 2741;
    mutable std::shared_ptr<const LifePitchRows> _rows;
};

} // namespace vesk
