/*
 * Turns a depth frame into eight output voltages in three stages. The tracker splits the frame
 * into connected regions, takes the one with the smallest median depth and smooths it over time
 * into a distance. ThereminPitch::update() maps a distance to a scale degree and the progress
 * within it, and thereminFrame() combines that pitch with the two pad positions. Tracker and pitch
 * both keep state between calls, so a result depends on earlier input as well as the newest.
 */
#include "apps/theremin/theremin_tracking.h"

#include "apps/stream/module_time.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int minDepth = 100;
constexpr int maxDepth = 570;
// Compared between neighbours, not with the region's first pixel: depths 200, 250 and 300 in a row
// join one region although the ends differ by 100.
constexpr int depthStep = 55;
constexpr int minRegion = 9;
// Out of 864 pixels, so a region that covers nearly the whole grid is not taken for a hand.
constexpr int maxRegion = 777;
constexpr size_t historySize = 3;

bool inRange(int d)
{
    return d >= minDepth && d <= maxDepth;
}

template <typename It> double medianOfSorted(It first, It last)
{
    const auto n = std::distance(first, last);
    if (n % 2 == 1) {
        return static_cast<double>(*(first + n / 2));
    }
    return (static_cast<double>(*(first + n / 2 - 1)) + static_cast<double>(*(first + n / 2))) /
           2.0;
}

// The median of the one to three latest distances, picked without a sort: std::sort over a
// small buffer of unbounded length inlines paths for long ranges that optimised builds flag.
double medianOfRecent(const std::vector<double>& h)
{
    switch (h.size()) {
    case 1:
        return h[0];
    case 2:
        return (h[0] + h[1]) / 2.0;
    default:
        return std::max(std::min(h[0], h[1]), std::min(std::max(h[0], h[1]), h[2]));
    }
}

// Semitones from C at 1 V per octave; an integer input cannot leave int64.
int64_t noteMillivolts(int note)
{
    return semitoneMillivolts(static_cast<double>(note));
}

} // namespace

void ThereminDepthTracker::reset()
{
    _history.clear();
    _distance.reset();
    _misses = 0;
    _lastFlag.reset();
}

void ThereminDepthTracker::enqueue(const ThereminDepthFrame& frame, int p, int d, int& count)
{
    if (_visited[p] != 0) {
        return;
    }
    const int depth = frame.depths[static_cast<size_t>(p)];
    if (!inRange(depth) || std::abs(depth - d) > depthStep) {
        return;
    }
    // Marked on entering the queue, not on leaving it, so a pixel is queued at most once and the
    // 864 slots suffice.
    _visited[p] = 1;
    _queue[static_cast<size_t>(count++)] = static_cast<uint16_t>(p);
}

std::optional<double> ThereminDepthTracker::track(const ThereminDepthFrame& frame, double smoothing)
{
    // An empty _lastFlag differs from both values, so the first frame resets too. A flipped flag
    // drops the history, so distances from before and after it are not mixed.
    if (_lastFlag != frame.flag) {
        reset();
        _lastFlag = frame.flag;
    }
    std::optional<double> best;
    // A short frame holds no hand: the grid is never read past its end.
    if (frame.depths.size() >= static_cast<size_t>(pixels)) {
        _visited.fill(0);
        for (int i = 0; i < pixels; ++i) {
            if (_visited[i] != 0 || !inRange(frame.depths[static_cast<size_t>(i)])) {
                continue;
            }
            _visited[i] = 1;
            _queue[0] = static_cast<uint16_t>(i);
            int count = 1;
            for (int j = 0; j < count; ++j) {
                const int k = _queue[static_cast<size_t>(j)];
                const int d = frame.depths[static_cast<size_t>(k)];
                _regionDepths[static_cast<size_t>(j)] = static_cast<uint16_t>(d);
                // Neighbours to the left and right must lie in the same row: pixel 24 starts row 1
                // and must not join 23, the end of row 0.
                if (k % width > 0) {
                    enqueue(frame, k - 1, d, count);
                }
                if (k % width < width - 1) {
                    enqueue(frame, k + 1, d, count);
                }
                if (k > width - 1) {
                    enqueue(frame, k - width, d, count);
                }
                if (k < pixels - width) {
                    enqueue(frame, k + width, d, count);
                }
            }
            if (count >= minRegion && count <= maxRegion) {
                auto first = _regionDepths.begin();
                auto last = first + count;
                std::sort(first, last);
                const double median = medianOfSorted(first, last);
                if (!best || median < *best) {
                    best = median;
                }
            }
        }
    }
    if (!best) {
        ++_misses;
        // Up to three misses in a row keep the last distance; the fourth gives it up.
        if (_misses > 3) {
            _history.clear();
            _distance.reset();
        }
        return _distance;
    }
    _misses = 0;
    _history.push_back(*best);
    if (_history.size() > historySize) {
        _history.erase(_history.begin());
    }
    const double m = medianOfRecent(_history);
    // Smoothing 0 jumps to the median, while 1 covers 12 % of the gap. From 300 towards 400 at 0.5
    // the factor is 0.56, which gives 356.
    _distance = _distance ? *_distance + (m - *_distance) * (1.0 - 0.88 * smoothing) : m;
    return _distance;
}

QString thereminScaleLabel(ThereminScale scale)
{
    switch (scale) {
    case ThereminScale::chromatic:
        return QStringLiteral("Chromatic");
    case ThereminScale::major:
        return QStringLiteral("Major");
    case ThereminScale::minor:
        return QStringLiteral("Minor");
    case ThereminScale::majorPentatonic:
        return QStringLiteral("Major Pentatonic");
    case ThereminScale::minorPentatonic:
        return QStringLiteral("Minor Pentatonic");
    case ThereminScale::dorian:
        return QStringLiteral("Dorian");
    case ThereminScale::mixolydian:
        return QStringLiteral("Mixolydian");
    }
    return {};
}

QString thereminScaleText(ThereminScale scale)
{
    static const char* const names[] = {"chromatic",       "major",  "minor",     "majorPentatonic",
                                        "minorPentatonic", "dorian", "mixolydian"};
    return QStringLiteral("ThereminScale.") +
           QString::fromLatin1(names[static_cast<size_t>(scale)]);
}

const std::vector<int>& thereminScaleSteps(ThereminScale scale)
{
    // Indexed by the enum value, so the rows must stay in the order of ThereminScale.
    static const std::vector<int> steps[] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {0, 2, 4, 5, 7, 9, 11},
        {0, 2, 3, 5, 7, 8, 10},
        {0, 2, 4, 7, 9},
        {0, 3, 5, 7, 10},
        {0, 2, 3, 5, 7, 9, 10},
        {0, 2, 4, 5, 7, 9, 10},
    };
    return steps[static_cast<size_t>(scale)];
}

QString thereminNoteLabel(int note)
{
    static const char* const names[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};
    const auto n = static_cast<int>(floorMod(int64_t(note), int64_t(12)));
    // The difference is a multiple of 12, so the division is exact below zero as well: note −1
    // gives n = 11 and octave −1, hence "B3".
    const int octave = static_cast<int>((note - n) / 12);
    return QString::fromLatin1(names[n]) + QString::number(octave + 4);
}

ThereminPitch::ThereminPitch(int root, int octaves, ThereminScale scale)
    : _root(root), _octaves(octaves), _scale(scale), _steps(thereminScaleSteps(scale))
{}

int ThereminPitch::noteAt(int k) const
{
    const int n = static_cast<int>(_steps.size());
    const auto index = static_cast<int>(floorMod(int64_t(k), int64_t(n)));
    // In major with root 0, k = 9 gives index 2 and one octave, 12 + 4 = 16; k = −1 gives index 6
    // and octave −1, −12 + 11 = −1.
    return _root + ((k - index) / n) * 12 + _steps[static_cast<size_t>(index)];
}

void ThereminPitch::update(double distance)
{
    const int top = topDegree();
    const double p = std::clamp((distance - 100.0) / 400.0, 0.0, 1.0);
    const double e = _root + p * _octaves * 12.0;
    const auto midpoint = [this](int k) { return (noteAt(k) + noteAt(k + 1)) / 2.0; };
    // A step up needs 0.16 semitones past the midpoint and a step down 0.16 below it, so jitter at
    // the border does not flip the note. With root 0, two octaves and major, distance 150 gives e
    // = 3, the midpoint of notes 2 and 4: degree 1 stays 1, and degree 2 stays 2.
    while (_degree < top && e > midpoint(_degree) + 0.16) {
        ++_degree;
    }
    while (_degree >= 1 && e < midpoint(_degree - 1) - 0.16) {
        --_degree;
    }
    const double lower = _degree > 0 ? midpoint(_degree - 1) + 0.16 : static_cast<double>(_root);
    const double upper =
        _degree == top ? static_cast<double>(noteAt(top)) : midpoint(_degree) + 0.16;
    const double progress = (e - lower) / (upper - lower);
    // With zero octaves both bounds equal the root and 0 / 0 is not finite, which reads as 0.
    _progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

std::vector<int64_t> thereminFrame(double x, double y, const ThereminPitch& pitch)
{
    const auto pad = [](double v) {
        return roundToInteger(std::clamp(v, 0.0, 1.0) * 5000.0).value_or(0);
    };
    const int64_t px = pad(x);
    const int64_t py = pad(y);
    std::vector<int64_t> frame{px, px, py, py};
    for (int i = 0; i < 4; ++i) {
        // Degrees past the top run on into the next octave. With root 0, major and degree 0, the
        // notes 0, 2, 4 and 5 become 0, 167, 333 and 417 mV.
        frame.push_back(
            std::clamp<int64_t>(noteMillivolts(pitch.noteAt(pitch.degree() + i)), -5000, 5000));
    }
    return frame;
}

} // namespace vesk
