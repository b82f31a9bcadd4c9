#pragma once
// Eight Euclidean rhythms, one per CV output: each track spreads its pulses as evenly as
// possible over a ring of steps, turned by a rotation. The pattern is shared by reference
// (std::shared_ptr) between the page that edits it, the painters and the player that reads it
// live.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vesk {

// Immutable value: an edit builds a new track.
struct EuclideanTrack {
    int64_t steps = 16;
    int64_t pulses = 0;
    int64_t rotation = 0;

    EuclideanTrack() = default;
    // No checks: the editors keep 1 ≤ steps ≤ 32, 0 ≤ pulses ≤ steps, 0 ≤ rotation < steps.
    EuclideanTrack(int64_t steps, int64_t pulses, int64_t rotation)
        : steps(steps), pulses(pulses), rotation(rotation)
    {}

    bool operator==(const EuclideanTrack&) const = default;

    // Pulses clamped to 0 … n, rotation reduced to 0 … n − 1.
    EuclideanTrack withSteps(int64_t n) const;
};

// Whether local step k (any integer, also negative or past the ring) carries a pulse:
// ((k − rotation) × pulses) mod steps < pulses. False for a ring of fewer than one step.
bool isHit(const EuclideanTrack& track, int64_t k);

inline constexpr int64_t euclideanMinSteps = 1;
inline constexpr int64_t euclideanMaxSteps = 32;
inline constexpr size_t euclideanTrackCount = 8;

// The page's three edits of the selected track; a result equal to the old track changes
// nothing.
EuclideanTrack withStepsChanged(const EuclideanTrack& track, int64_t delta);
EuclideanTrack withPulsesChanged(const EuclideanTrack& track, int64_t delta);
EuclideanTrack withRotationChanged(const EuclideanTrack& track, int64_t delta);

// Mutable holder of the eight tracks; track i drives CV output i + 1 (innermost ring first).
class EuclideanPattern {
public:
    // The default pattern.
    EuclideanPattern();

    // Replaced element by element; the list itself stays for the pattern's lifetime.
    std::vector<EuclideanTrack> tracks;

    // Stores `track` at `index`; false (nothing changed) when it equals the stored one or the
    // index is out of range.
    bool setTrack(size_t index, const EuclideanTrack& track);
};

} // namespace vesk

template <> struct std::hash<vesk::EuclideanTrack> {
    size_t operator()(const vesk::EuclideanTrack& t) const noexcept
    {
        size_t h = std::hash<int64_t>{}(t.steps);
        for (int64_t v : {t.pulses, t.rotation}) {
            h = h * 31 + std::hash<int64_t>{}(v);
        }
        return h;
    }
};
