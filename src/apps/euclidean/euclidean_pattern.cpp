/*
 * Decides which steps of a track carry a pulse and builds the edited tracks, keeping pulses and
 * rotation in range for the ring.
 */
#include "apps/euclidean/euclidean_pattern.h"

#include "apps/stream/module_time.h"

#include <algorithm>

namespace vesk {

EuclideanTrack EuclideanTrack::withSteps(int64_t n) const
{
    // The inner max keeps the clamp bounds in order for a negative n. Going from 16 to 4 steps
    // turns 7 pulses into 4 and rotation 6 into 2.
    return EuclideanTrack(n, std::clamp<int64_t>(pulses, 0, std::max<int64_t>(n, 0)),
                          floorMod(rotation, n));
}

bool isHit(const EuclideanTrack& track, int64_t k)
{
    if (track.steps < 1) {
        return false;
    }
    // Reduced before multiplying, so that no step number can overflow the product.
    const int64_t turned = floorMod(k - track.rotation, track.steps);
    // With 16 steps, 4 pulses and no rotation, steps 0 to 4 give 0, 4, 8, 12 and 0: hits fall on
    // 0, 4, 8 and 12.
    return floorMod(turned * track.pulses, track.steps) < track.pulses;
}

EuclideanTrack withStepsChanged(const EuclideanTrack& track, int64_t delta)
{
    return track.withSteps(
        std::clamp<int64_t>(track.steps + delta, euclideanMinSteps, euclideanMaxSteps));
}

EuclideanTrack withPulsesChanged(const EuclideanTrack& track, int64_t delta)
{
    return EuclideanTrack(
        track.steps,
        std::clamp<int64_t>(track.pulses + delta, 0, std::max<int64_t>(track.steps, 0)),
        track.rotation);
}

EuclideanTrack withRotationChanged(const EuclideanTrack& track, int64_t delta)
{
    // Wraps instead of stopping: one back from 0 on 16 steps is 15.
    return EuclideanTrack(track.steps, track.pulses, floorMod(track.rotation + delta, track.steps));
}

EuclideanPattern::EuclideanPattern()
    : tracks{{16, 4, 0}, {16, 2, 4}, {16, 7, 2}, {12, 5, 0},
             {8, 3, 1},  {16, 5, 3}, {9, 2, 0},  {16, 3, 5}}
{}

bool EuclideanPattern::setTrack(size_t index, const EuclideanTrack& track)
{
    if (index >= tracks.size() || tracks[index] == track) {
        return false;
    }
    tracks[index] = track;
    return true;
}

} // namespace vesk
