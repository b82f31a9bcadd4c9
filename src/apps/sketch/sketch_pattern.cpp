/*
 * Keeps one optional lane of millivolt points per track, edits it and reads it back as
 * interpolated frames. The first fillTrackSegment() on a track creates its lane, clear() and
 * clearTrack() remove it, and a missing lane samples as 0. Accepted edits emit changed(); of these
 * methods only clear() raises _revision.
 */
#include "apps/sketch/sketch_pattern.h"

#include "apps/stream/module_time.h"
#include "core/models/cv_stream.h"

#include <algorithm>
#include <cmath>

namespace vesk {

void SketchPattern::clear()
{
    if (!hasContent()) {
        return;
    }
    _lanes.fill(std::nullopt);
    ++_revision;
    emit changed();
}

void SketchPattern::setLoopBeats(int64_t beats)
{
    // A length out of range is ignored, not clamped.
    if (beats < minLoopBeats || beats > maxLoopBeats || beats == _loopBeats) {
        return;
    }
    _loopBeats = beats;
    emit changed();
}

void SketchPattern::fillTrackSegment(int64_t track, int64_t fromStep, int64_t fromMv,
                                     int64_t toStep, int64_t toMv)
{
    if (track < 0 || track >= static_cast<int64_t>(sketchTrackCount)) {
        return;
    }
    // Step sketchSteps is itself a valid point, so a lane has one more point than it has steps.
    fromStep = std::clamp<int64_t>(fromStep, 0, sketchSteps);
    toStep = std::clamp<int64_t>(toStep, 0, sketchSteps);
    fromMv = std::clamp<int64_t>(fromMv, -cvStreamMaxMillivolts, cvStreamMaxMillivolts);
    toMv = std::clamp<int64_t>(toMv, -cvStreamMaxMillivolts, cvStreamMaxMillivolts);
    auto& lane = _lanes[static_cast<size_t>(track)];
    // A new lane starts at 0 mV throughout and counts as content even if it stays there.
    if (!lane) {
        lane.emplace();
        lane->fill(0);
    }
    // Equal steps would make the slope divide by zero, so the single point takes the end value.
    if (fromStep == toStep) {
        (*lane)[static_cast<size_t>(toStep)] = static_cast<int16_t>(toMv);
    } else {
        const double slope =
            static_cast<double>(toMv - fromMv) / static_cast<double>(toStep - fromStep);
        // Both ends are written and either direction works: from step 10 at 0 mV to step 6 at 2000
        // mV the slope is -500, so step 8 gets 1000.
        for (int64_t i = std::min(fromStep, toStep); i <= std::max(fromStep, toStep); ++i) {
            const double mv =
                static_cast<double>(fromMv) + static_cast<double>(i - fromStep) * slope;
            // Between two clamped values, so always finite and in range.
            (*lane)[static_cast<size_t>(i)] = static_cast<int16_t>(roundToInteger(mv).value_or(0));
        }
    }
    emit changed();
}

void SketchPattern::clearTrack(int64_t track)
{
    if (track < 0 || track >= static_cast<int64_t>(sketchTrackCount)) {
        return;
    }
    auto& lane = _lanes[static_cast<size_t>(track)];
    if (!lane) {
        return;
    }
    lane.reset();
    emit changed();
}

bool SketchPattern::hasContent() const
{
    return std::any_of(_lanes.begin(), _lanes.end(), [](const auto& l) { return l.has_value(); });
}

SketchFrame SketchPattern::sampleAt(double position) const
{
    // Positions wrap to one loop: 2.25 reads at 0.25 and -0.25 at 0.75.
    const double p = floorMod(position, 1.0);
    const double scaled = p * static_cast<double>(sketchSteps);
    const auto i = std::min<int64_t>(static_cast<int64_t>(std::floor(scaled)), sketchSteps);
    // The last step runs towards the lane's end point, not back to point 0, so differing ends make
    // a jump where the loop restarts.
    const int64_t j = std::min<int64_t>(i + 1, sketchSteps);
    const double f = scaled - static_cast<double>(i);
    SketchFrame out{};
    for (size_t t = 0; t < sketchTrackCount; ++t) {
        if (!_lanes[t]) {
            continue;
        }
        const double a = (*_lanes[t])[static_cast<size_t>(i)];
        const double b = (*_lanes[t])[static_cast<size_t>(j)];
        out[t] = roundToInteger(a + (b - a) * f).value_or(0);
    }
    return out;
}

} // namespace vesk
