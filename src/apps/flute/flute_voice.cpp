/*
 * Holds the flute's playing state and turns it into the eight-value frame that the player sends.
 * The hole mask selects a scale degree, noteFor turns that into a note number, and outputFrame
 * combines it with the breath level and one gate per hole.
 */
#include "apps/flute/flute_voice.h"

#include "apps/stream/module_time.h"

#include <algorithm>
#include <cmath>

namespace vesk {

QString fluteScaleLabel(FluteScale scale)
{
    switch (scale) {
    case FluteScale::chromatic:
        return QStringLiteral("Chromatic");
    case FluteScale::major:
        return QStringLiteral("Major");
    case FluteScale::minor:
        return QStringLiteral("Minor");
    case FluteScale::pentatonic:
        return QStringLiteral("Pentatonic");
    case FluteScale::dorian:
        return QStringLiteral("Dorian");
    case FluteScale::phrygian:
        return QStringLiteral("Phrygian");
    }
    return {};
}

const std::vector<int>& fluteScaleSteps(FluteScale scale)
{
    // Rows are picked by the enumerator's numeric value, so their order must match the enum.
    static const std::vector<int> steps[] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {0, 2, 4, 5, 7, 9, 11},
        {0, 2, 3, 5, 7, 8, 10},
        {0, 2, 4, 7, 9},
        {0, 2, 3, 5, 7, 9, 10},
        {0, 1, 3, 5, 7, 8, 10},
    };
    return steps[static_cast<size_t>(scale)];
}

void FluteVoice::setLevel(double x)
{
    // NaN would pass through clamp and never equal the stored level, so non-finite input becomes
    // 0.
    const double level = std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
    if (level == _level) {
        return;
    }
    _level = level;
    emit levelChanged();
}

int FluteVoice::noteFor(int holeMask) const
{
    const int mask = holeMask & 15;
    const auto d = static_cast<int>(
        std::find(fluteFingerings.begin(), fluteFingerings.end(), mask) - fluteFingerings.begin());
    const std::vector<int>& s = fluteScaleSteps(scale);
    const int n = static_cast<int>(s.size());
    // Degrees past the end of the scale move up an octave. For major, octave 4, root 0 and d = 8,
    // this gives 60 + 12 + 2 = 74.
    return (octave + 1) * 12 + root + (d / n) * 12 + s[static_cast<size_t>(d % n)];
}

std::vector<int64_t> FluteVoice::outputFrame(bool silence) const
{
    // Silence keeps the pitch and clears only breath and gates.
    const int64_t pitch = std::clamp<int64_t>(semitoneMillivolts(noteFor(holes) - 60), -5000, 5000);
    const int64_t breath = silence ? 0 : roundToInteger(_level * 5000.0).value_or(0);
    std::vector<int64_t> frame{pitch, pitch, breath, breath};
    for (int i = 0; i < 4; ++i) {
        // Holes 5 sets bits 0 and 2, giving gates 5000, 0, 5000, 0.
        frame.push_back(!silence && (holes & (1 << i)) != 0 ? 5000 : 0);
    }
    return frame;
}

} // namespace vesk
