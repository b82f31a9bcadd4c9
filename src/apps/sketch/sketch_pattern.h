#pragma once
// The Sketch drawing: one optional voltage curve per CV output, sampled at 257 loop positions,
// and the loop length in Sync beats. A draft shared by the page, its editor and the player.

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>

namespace vesk {

inline constexpr size_t sketchTrackCount = 8;
inline constexpr int64_t sketchSteps = 256; // samples 0 .. 256, sample 256 is the loop's end

using SketchLane = std::array<int16_t, sketchSteps + 1>;
using SketchFrame = std::array<int64_t, sketchTrackCount>;

class SketchPattern : public QObject {
    Q_OBJECT
    Q_PROPERTY(int loopBeats READ loopBeatsValue NOTIFY changed)
    Q_PROPERTY(int revision READ revisionValue NOTIFY changed)
public:
    static constexpr int64_t minLoopBeats = 1;
    static constexpr int64_t maxLoopBeats = 64;

    const std::array<std::optional<SketchLane>, sketchTrackCount>& lanes() const { return _lanes; }
    int64_t loopBeats() const { return _loopBeats; }
    int64_t revision() const { return _revision; }

    void clear();
    void setLoopBeats(int64_t beats);
    // Draws a straight segment on one lane, creating it filled with 0 mV; a track outside
    // 0..7 is ignored, steps are clamped to 0..256 and millivolts to −5000..5000.
    void fillTrackSegment(int64_t track, int64_t fromStep, int64_t fromMv, int64_t toStep,
                          int64_t toMv);
    void clearTrack(int64_t track);
    bool hasContent() const;
    // The eight outputs at a loop position (taken modulo 1; a non-finite position reads as 0).
    SketchFrame sampleAt(double position) const;

signals:
    void changed();

private:
    int loopBeatsValue() const { return static_cast<int>(_loopBeats); }
    int revisionValue() const { return static_cast<int>(_revision); }

    std::array<std::optional<SketchLane>, sketchTrackCount> _lanes;
    int64_t _loopBeats = 8;
    int64_t _revision = 0;
};

} // namespace vesk
