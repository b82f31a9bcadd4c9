#pragma once
// The Theremin's hand tracking and pitch: the depth frame, the tracker that finds the nearest
// hand-sized region in it, the scales, and the pitch that maps a distance onto scale degrees
// with hysteresis.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

struct ThereminDepthFrame {
    bool flag = false;
    std::vector<uint16_t> depths; // row by row, 24 values a row
};

class ThereminDepthTracker {
public:
    static constexpr int width = 24;
    static constexpr int pixels = 864;

    void reset();
    // The smoothed hand distance; smoothing 0 .. 1.
    std::optional<double> track(const ThereminDepthFrame& frame, double smoothing);
    const std::optional<double>& distance() const { return _distance; }

private:
    void enqueue(const ThereminDepthFrame& frame, int p, int d, int& count);

    std::array<uint8_t, pixels> _visited{};
    std::array<uint16_t, pixels> _queue{};
    std::array<uint16_t, pixels> _regionDepths{};
    std::vector<double> _history; // at most 3
    std::optional<double> _distance;
    std::optional<bool> _lastFlag;
    int _misses = 0;
};

enum class ThereminScale {
    chromatic,
    major,
    minor,
    majorPentatonic,
    minorPentatonic,
    dorian,
    mixolydian
};

QString thereminScaleLabel(ThereminScale scale);
QString thereminScaleText(ThereminScale scale);
const std::vector<int>& thereminScaleSteps(ThereminScale scale);

// The label of a note in semitones from C4: "C4", "C#4", …
QString thereminNoteLabel(int note);

class ThereminPitch {
public:
    ThereminPitch(int root = 0, int octaves = 2, ThereminScale scale = ThereminScale::major);

    int root() const { return _root; }
    int octaves() const { return _octaves; }
    ThereminScale scale() const { return _scale; }
    const std::vector<int>& steps() const { return _steps; }
    int degree() const { return _degree; }
    double progress() const { return _progress; }
    int topDegree() const { return _octaves * static_cast<int>(_steps.size()); }

    int noteAt(int k) const;
    int note() const { return noteAt(_degree); }
    void update(double distance);

private:
    int _root;
    int _octaves;
    ThereminScale _scale;
    std::vector<int> _steps;
    int _degree = 0;
    double _progress = 0.0;
};

// The eight millivolt values: the pad on CV 1 to 4, the note and the three above it on 5 to 8.
std::vector<int64_t> thereminFrame(double x, double y, const ThereminPitch& pitch);

} // namespace vesk
