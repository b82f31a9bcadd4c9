#pragma once
// The Life model: a 64 × 64 wrapping board of Conway's rules stepped a whole row at a time, a
// timeline of generations on the player's device-time line that an edit can rewrite, the
// drawing brushes, and the step that turns one board column into four notes.

#include "apps/life/life_tuning.h"
#include "apps/stream/uniform_random.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vesk {

inline constexpr int64_t lifeSize = 64;

// Row y, bit x (bit 0 = column 0, the left edge); row 0 is the top. A published board is never
// changed in place: an unchanged result is the same object.
using LifeRows = std::array<uint64_t, lifeSize>;
using LifeBoard = std::shared_ptr<const LifeRows>;

LifeBoard makeLifeBoard(const LifeRows& rows);
LifeBoard emptyLifeBoard();
// The starting board: a glider around column 7, rows 28 to 30, heading down and right.
LifeBoard lifeGlider();
// Each cell alive with probability one quarter.
LifeBoard randomBoard(UniformRandom& random);

// One Life step of row y of `rows` (bit-sliced neighbour count, wrapping at every edge).
uint64_t nextLifeRow(const LifeRows& rows, size_t y);
// The next board and whether any row changed; unchanged, it is `board` itself.
std::pair<LifeBoard, bool> nextGeneration(const LifeBoard& board);

struct LifeGeneration {
    int64_t at = 0;
    LifeBoard board;
};

// The generations of one scan, computed lazily at a fixed interval up to the times asked for.
class LifeEvolution {
public:
    // The first generation step falls on `anchorUs` + interval.
    LifeEvolution(LifeBoard board, int64_t anchorUs);

    // Computes generations up to `at` (none while the interval is 0 or below: frozen) and
    // returns the newest; for a time already computed, the board in effect then.
    LifeBoard advance(int64_t at, int64_t intervalUs);
    // The board in effect at `at`, dropping the generations before it.
    LifeBoard boardAt(int64_t at);
    // Replaces the board in effect at `at` and recomputes the queued future; false when the
    // transform returned the same board.
    bool edit(int64_t at, const std::function<LifeBoard(const LifeBoard&)>& transform);

    const LifeBoard& newest() const { return _newest; }
    const LifeBoard& current() const { return _current; }
    bool stable() const { return _stable; }
    int64_t lastGenerationAt() const { return _lastGenerationAt; }
    int64_t computedUntil() const { return _computedUntil; }
    std::optional<int64_t> interval() const { return _interval; }
    const std::deque<LifeGeneration>& timeline() const { return _timeline; }

private:
    LifeBoard step(const LifeBoard& board);

    LifeBoard _newest;
    bool _stable = false;
    LifeBoard _current;
    int64_t _lastGenerationAt;
    int64_t _computedUntil;
    std::optional<int64_t> _interval;
    std::deque<LifeGeneration> _timeline;
};

enum class LifeBrush { cell, glider, block, blinker, spaceship, eraser };

struct LifeBrushInfo {
    LifeBrush brush;
    const char* label;
    std::vector<uint64_t> stamp; // top row first; bit 0 is the stamp's left column
};

const std::vector<LifeBrushInfo>& lifeBrushes();
const LifeBrushInfo& lifeBrushInfo(LifeBrush brush);
QString lifeBrushLabel(LifeBrush brush);

struct LifeCell {
    int64_t column = 0;
    int64_t row = 0;
    bool operator==(const LifeCell&) const = default;
};

// Stamps the brush, centred on each cell of the line from `from` to `to`; stamps do not wrap.
void stampLifeBrush(LifeBrush brush, LifeRows& rows, LifeCell from, LifeCell to);

// One note step of the scan: up to four chosen rows of a column and the four track pitches.
struct LifeStep {
    int64_t column = 0;
    std::vector<int64_t> rows;
    std::array<int64_t, 4> pitches{};

    static LifeStep read(int64_t column, const LifeBoard& board, const LifeStep* previous,
                         const LifeTuning& tuning, UniformRandom& random);
    // Pitch, gate for each of the four tracks.
    std::vector<int64_t> frame(bool gate) const;
    std::vector<int64_t> activePitches() const;
    bool operator==(const LifeStep&) const = default;
};

} // namespace vesk
