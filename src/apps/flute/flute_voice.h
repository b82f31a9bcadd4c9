#pragma once
// What the Flute plays: closed holes, root, octave, scale and breath level, and the eight-value
// frame computed from them.

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

enum class FluteScale { chromatic, major, minor, pentatonic, dorian, phrygian };

QString fluteScaleLabel(FluteScale scale);
const std::vector<int>& fluteScaleSteps(FluteScale scale);

// The hole masks in the order of the notes they play, lowest first.
inline constexpr std::array<int, 16> fluteFingerings = {15, 14, 13, 11, 7, 12, 10, 9,
                                                        6,  5,  3,  8,  4, 2,  1,  0};

class FluteVoice : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
public:
    int holes = 0;  // bit i set while hole i + 1 is closed
    int root = 0;   // 0 .. 11
    int octave = 3; // 0 .. 5
    FluteScale scale = FluteScale::major;

    double level() const { return _level; }
    // Clamped to 0 .. 1; NaN and infinities are 0.
    void setLevel(double x);

    int noteFor(int holeMask) const;
    // CV 1–2 pitch, 3–4 breath, 5–8 the holes' gates; `silence` zeroes breath and gates.
    std::vector<int64_t> outputFrame(bool silence = false) const;

signals:
    void levelChanged();

private:
    double _level = 0.0;
};

} // namespace vesk
