/*
 * Turns a scale and two semitone bounds into a pitch for each of the 64 board rows. scaleDegrees
 * gives the offsets within one octave, candidates repeats them upward from the lower bound, and
 * rows picks the nearest candidate for each row and caches the result. The constructor enforces
 * the bounds, and the copy methods go through it, so each changed tuning starts with an empty
 * cache.
 */
#include "apps/life/life_tuning.h"

#include "apps/stream/module_time.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

const char* const noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Candidate {
    double offset;
    LifePitch pitch;
};

// The list ascends by offset and always starts at 0, which rows relies on. With a range of 12, k =
// 1 still runs, so the upper root at offset 12 is included.
std::vector<Candidate> candidates(const LifeTuning& tuning)
{
    const int64_t range = tuning.high() - tuning.low();
    const std::vector<double> degrees = scaleDegrees(tuning.scale(), tuning.degrees());
    std::vector<Candidate> out;
    for (int64_t k = 0; range >= 12 * k; ++k) {
        for (size_t i = 0; i < degrees.size(); ++i) {
            const double offset = static_cast<double>(12 * k) + degrees[i];
            if (offset > static_cast<double>(range)) {
                break;
            }
            const double s = static_cast<double>(tuning.low()) + offset;
            // Bounds keep s within ±60 semitones, so every rounding is finite.
            const int64_t c = roundToInteger(s).value_or(0);
            // A floored remainder keeps the index within 0 to 11 for notes below zero: -1 gives
            // 11, a B.
            const int64_t n = floorMod(c, int64_t(12));
            LifePitch pitch;
            pitch.name = noteName(c, i == 0 || n == 0);
            // Cents are the signed distance from the nearest semitone. The second 5-TET note above
            // 0 has s = 2.4, so it is named D with 40 cents and 200 mV.
            pitch.cents = roundToInteger((s - static_cast<double>(c)) * 100.0).value_or(0);
            pitch.mv = roundToInteger(s * 1000.0 / 12.0).value_or(0);
            pitch.isBlack = QString::fromLatin1(noteNames[n]).contains(QLatin1Char('#'));
            out.push_back(Candidate{offset, std::move(pitch)});
        }
    }
    return out;
}

} // namespace

const std::vector<LifeScaleInfo>& lifeScales()
{
    static const std::vector<LifeScaleInfo> table = {
        {LifeScale::equalTemperament, "12-TET", 12, {}},
        {LifeScale::fiveTet, "5-TET", 5, {}},
        {LifeScale::sevenTet, "7-TET", 7, {}},
        {LifeScale::minor, "Minor", 0, {0, 2, 3, 5, 7, 8, 10}},
        {LifeScale::major, "Major", 0, {0, 2, 4, 5, 7, 9, 11}},
        {LifeScale::dorian, "Dorian", 0, {0, 2, 3, 5, 7, 9, 10}},
        {LifeScale::custom, "Custom…", 0, {}},
    };
    return table;
}

const LifeScaleInfo& lifeScaleInfo(LifeScale scale)
{
    // The enum value is the index, so the table must keep the order of LifeScale.
    return lifeScales()[static_cast<size_t>(scale)];
}

QString lifeScaleLabel(LifeScale scale)
{
    return QString::fromUtf8(lifeScaleInfo(scale).label);
}

std::vector<double> scaleDegrees(LifeScale scale, int64_t degrees)
{
    std::vector<double> out;
    if (scale == LifeScale::custom) {
        // The root is present whatever bit 0 says; bits 1 to 11 each add one semitone. The default
        // 2741 has bits 0, 2, 4, 5, 7, 9 and 11 set, the major scale.
        out.push_back(0.0);
        for (int j = 1; j <= 11; ++j) {
            if ((degrees >> j) & 1) {
                out.push_back(static_cast<double>(j));
            }
        }
        return out;
    }
    const LifeScaleInfo& info = lifeScaleInfo(scale);
    if (info.divisions > 0) {
        for (int i = 0; i < info.divisions; ++i) {
            out.push_back(static_cast<double>(i) * 12.0 / static_cast<double>(info.divisions));
        }
        return out;
    }
    for (int s : info.semitones) {
        out.push_back(static_cast<double>(s));
    }
    return out;
}

QString noteName(int64_t semitone, bool showOctave)
{
    const int64_t n = floorMod(semitone, int64_t(12));
    // Subtracting n first makes the division exact, so negative notes get the right octave: -1
    // gives (-1 - 11) / 12 = -1, hence "B-1".
    const int64_t o = (semitone - n) / 12;
    QString name = QString::fromLatin1(noteNames[n]);
    if (!showOctave || o == 0) {
        return name;
    }
    if (o >= 1) {
        name += QLatin1Char('+');
    }
    return name + QString::number(o);
}

LifeTuning::LifeTuning(LifeScale scale, int64_t low, int64_t high, int64_t degrees)
    : _scale(scale), _degrees(degrees)
{
    // The lower bound is settled first and wins over the upper one: -60 and 60 become -60 and 0,
    // while 58 and 60 become 54 and 60.
    _low = std::clamp(low, lowest, highest - minSpan);
    _high = std::clamp(high, _low + minSpan, std::min(_low + maxSpan, highest));
}

const LifePitchRows& LifeTuning::rows() const
{
    if (!_rows) {
        const std::vector<Candidate> all = candidates(*this);
        const double range = static_cast<double>(_high - _low);
        auto rows = std::make_shared<LifePitchRows>();
        size_t index = all.size() - 1; // offset 0 is always a candidate
        for (size_t r = 0; r < rows->size(); ++r) {
            // Targets fall evenly from the full range at row 0 to 0 at row 63, so index only ever
            // has to move down. On a tie the lower note wins. In 12-TET over 12 semitones, row 2
            // aims at 11.62 and keeps offset 12, while row 3 aims at 11.43 and drops to 11.
            const double t = static_cast<double>(63 - static_cast<int64_t>(r)) * range / 63.0;
            while (index > 0 &&
                   std::abs(t - all[index - 1].offset) <= std::abs(t - all[index].offset)) {
                --index;
            }
            (*rows)[r] = all[index].pitch;
        }
        _rows = std::move(rows);
    }
    return *_rows;
}

LifeTuning LifeTuning::copyWithScale(LifeScale scale) const
{
    return LifeTuning(scale, _low, _high, _degrees);
}

LifeTuning LifeTuning::copyWithScale(LifeScale scale, int64_t degrees) const
{
    return LifeTuning(scale, _low, _high, degrees);
}

LifeTuning LifeTuning::withBound(bool upper, int64_t value) const
{
    // Only the requested bound moves. Clamping against the other one here keeps the constructor
    // from shifting it: with bounds 0 and 12, a lower value of 10 becomes 6 and the upper bound
    // stays 12.
    if (upper) {
        return LifeTuning(_scale, _low,
                          std::clamp(value, _low + minSpan, std::min(_low + maxSpan, highest)),
                          _degrees);
    }
    return LifeTuning(_scale, std::clamp(value, std::max(_high - maxSpan, lowest), _high - minSpan),
                      _high, _degrees);
}

} // namespace vesk
