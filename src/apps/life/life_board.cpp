/*
 * Computes Life boards, keeps their timeline, draws brushes into them and reads columns as notes.
 * Boards are immutable and shared, so pointer equality stands for "unchanged" from nextGeneration
 * through LifeEvolution::edit. LifeEvolution computes ahead in advance() while boardAt() consumes
 * the timeline as time passes, which lets the player schedule notes early and still show the board
 * of the present moment. LifeStep::read then picks up to four live rows of a column, and frame()
 * lays them out as pitch and gate pairs.
 */
#include "apps/life/life_board.h"

#include "apps/stream/module_time.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace vesk {

namespace {

// The value a sounding track's gate takes in LifeStep::frame.
constexpr uint64_t lifeGateMv = 5000;

// Positive shifts move the row towards higher columns, negative ones towards column 0. Bits pushed
// over an edge are lost rather than wrapped: 7 shifted by -1 is 3.
uint64_t shifted(uint64_t row, int64_t s)
{
    // C++ shifts of 64 or more are undefined: such a stamp row lands off the board.
    if (s >= 64 || s <= -64) {
        return 0;
    }
    return s >= 0 ? row << s : row >> -s;
}

} // namespace

// Allocates a new object each time, so two boards with equal cells still compare as different
// pointers. Code that reports "no change" must hand back the original board.
LifeBoard makeLifeBoard(const LifeRows& rows)
{
    return std::make_shared<const LifeRows>(rows);
}

LifeBoard emptyLifeBoard()
{
    return makeLifeBoard(LifeRows{});
}

LifeBoard lifeGlider()
{
    LifeRows rows{};
    // 128 is bit 7, 256 is bit 8 and 448 is bits 6 to 8: the glider brush's 2, 4, 7 moved six
    // columns to the right.
    rows[28] = 128;
    rows[29] = 256;
    rows[30] = 448;
    return makeLifeBoard(rows);
}

LifeBoard randomBoard(UniformRandom& random)
{
    constexpr uint64_t span = uint64_t(1) << 32;
    LifeRows rows{};
    for (uint64_t& row : rows) {
        // Four separate statements fix the order of the draws, so a given random sequence yields
        // the same board; operands of a single expression could be evaluated in either order. The
        // AND of two even-odds words leaves each bit set with chance 1/2 × 1/2.
        const uint64_t a = random.below(span);
        const uint64_t b = random.below(span);
        const uint64_t c = random.below(span);
        const uint64_t d = random.below(span);
        row = ((a << 32) | b) & ((c << 32) | d);
    }
    return makeLifeBoard(rows);
}

uint64_t nextLifeRow(const LifeRows& rows, size_t y)
{
    const uint64_t up = rows[(y + lifeSize - 1) % lifeSize];
    const uint64_t cur = rows[y];
    const uint64_t down = rows[(y + 1) % lifeSize];
    // Rotating left by one puts the left neighbour's bit at x, rotating right the right
    // neighbour's. Rotation instead of shifting makes columns 0 and 63 adjacent.
    const uint64_t neighbours[8] = {
        std::rotl(up, 1),   up,   std::rotr(up, 1),  std::rotl(cur, 1), std::rotr(cur, 1),
        std::rotl(down, 1), down, std::rotr(down, 1)};
    uint64_t ones = 0;
    uint64_t twos = 0;
    uint64_t fours = 0;
    // Adds one neighbour to 64 three-bit counters at once. The highest digit is updated first
    // because its carry needs the lower digits as they were before this neighbour. Eight
    // neighbours overflow to 0, which is harmless as both counts leave the cell dead.
    for (const uint64_t n : neighbours) {
        fours ^= n & ones & twos;
        twos ^= n & ones;
        ones ^= n;
    }
    // Without fours, twos means a count of 2 or 3. Three also has ones set and gives life
    // anywhere; two keeps only a cell that is already alive.
    return ~fours & twos & (cur | ones);
}

std::pair<LifeBoard, bool> nextGeneration(const LifeBoard& board)
{
    LifeRows next;
    bool changed = false;
    for (size_t y = 0; y < next.size(); ++y) {
        next[y] = nextLifeRow(*board, y);
        changed = changed || next[y] != (*board)[y];
    }
    if (!changed) {
        return {board, false};
    }
    return {makeLifeBoard(next), true};
}

// _newest copies the board before _current moves it, which holds because _newest is declared
// first. Starting one microsecond before the anchor makes the anchor itself count as not yet
// computed.
LifeEvolution::LifeEvolution(LifeBoard board, int64_t anchorUs)
    : _newest(board), _current(std::move(board)), _lastGenerationAt(anchorUs),
      _computedUntil(anchorUs - 1)
{}

LifeBoard LifeEvolution::step(const LifeBoard& board)
{
    auto [next, changed] = nextGeneration(board);
    _stable = !changed;
    return next;
}

LifeBoard LifeEvolution::advance(int64_t at, int64_t intervalUs)
{
    if (at > _computedUntil) {
        // Frozen until now: generations resume from this moment, none are caught up.
        if (_interval && *_interval <= 0) {
            // After a freeze that was computed up to 1,000,000, an interval of 250,000 puts the
            // next generation at 1,250,000.
            _lastGenerationAt = _computedUntil;
        }
        _interval = intervalUs;
        if (intervalUs > 0) {
            // A shortened interval can place the next generation in time already computed; it then
            // moves to the first free microsecond. With the last one at 1,000, time computed to
            // 1,900 and an interval of 500, it falls on 1,901, not 1,500.
            for (int64_t e = std::max(_lastGenerationAt + intervalUs, _computedUntil + 1); e <= at;
                 e += intervalUs) {
                _lastGenerationAt = e;
                // A stable board needs no stepping, but its generations are still recorded: edit()
                // can only refill times that are in the timeline.
                if (!_stable) {
                    _newest = step(_newest);
                }
                _timeline.push_back(LifeGeneration{e, _newest});
            }
        }
        _computedUntil = at;
        return _newest;
    }
    // The timeline is in ascending order, so the last generation not after `at` wins. Times before
    // the first one get _current.
    LifeBoard result = _current;
    for (const LifeGeneration& g : _timeline) {
        if (at < g.at) {
            break;
        }
        result = g.board;
    }
    return result;
}

LifeBoard LifeEvolution::boardAt(int64_t at)
{
    if (_interval && _computedUntil < at) {
        advance(at, *_interval);
    }
    // Consumes what it passes, so a later call with an earlier time still returns _current.
    while (!_timeline.empty() && _timeline.front().at <= at) {
        _current = std::move(_timeline.front().board);
        _timeline.pop_front();
    }
    return _current;
}

bool LifeEvolution::edit(int64_t at, const std::function<LifeBoard(const LifeBoard&)>& transform)
{
    const LifeBoard c = boardAt(at);
    LifeBoard n = transform(c);
    // Compares pointers, not cells: a transform signals "no change" by returning its argument.
    if (n == c) {
        return false;
    }
    _stable = false;
    _newest = n;
    _current = std::move(n);
    // Each turn moves the front record to the back with its time kept and its board recomputed, so
    // after exactly size() turns the order is restored. boardAt() has already dropped every record
    // up to `at`, so only the future is rewritten.
    for (size_t i = _timeline.size(); i > 0; --i) {
        const int64_t recordAt = _timeline.front().at;
        _timeline.pop_front();
        if (!_stable) {
            _newest = step(_newest);
        }
        _timeline.push_back(LifeGeneration{recordAt, _newest});
    }
    return true;
}

// The entries must stay in the order of the LifeBrush enumerators, because lifeBrushInfo() uses
// the enumerator as index.
const std::vector<LifeBrushInfo>& lifeBrushes()
{
    static const std::vector<LifeBrushInfo> table = {
        {LifeBrush::cell, "Cell", {1}},
        {LifeBrush::glider, "Glider", {2, 4, 7}},
        {LifeBrush::block, "Block", {3, 3}},
        {LifeBrush::blinker, "Blinker", {7}},
        {LifeBrush::spaceship, "Spaceship", {18, 1, 17, 15}},
        {LifeBrush::eraser, "Eraser", {1}},
    };
    return table;
}

const LifeBrushInfo& lifeBrushInfo(LifeBrush brush)
{
    return lifeBrushes()[static_cast<size_t>(brush)];
}

QString lifeBrushLabel(LifeBrush brush)
{
    return QString::fromUtf8(lifeBrushInfo(brush).label);
}

void stampLifeBrush(LifeBrush brush, LifeRows& rows, LifeCell from, LifeCell to)
{
    const std::vector<uint64_t>& stamp = lifeBrushInfo(brush).stamp;
    // The largest row value holds the highest set bit, so its bit width is the stamp's width: 18
    // makes the spaceship five columns wide.
    const uint64_t widest = *std::max_element(stamp.begin(), stamp.end());
    const auto w = static_cast<int64_t>(std::bit_width(widest));
    const auto h = static_cast<int64_t>(stamp.size());
    const bool erase = brush == LifeBrush::eraser;
    const auto apply = [&](int64_t x, int64_t y) {
        for (int64_t i = 0; i < h; ++i) {
            // Halves round down: a stamp of height 3 at row 10 covers rows 9 to 11, one of height
            // 4 rows 8 to 11.
            const int64_t r = y + i - h / 2;
            if (r < 0 || r >= lifeSize) {
                continue;
            }
            const uint64_t mask = shifted(stamp[static_cast<size_t>(i)], x - w / 2);
            uint64_t& row = rows[static_cast<size_t>(r)];
            row = erase ? row & ~mask : row | mask;
        }
    };
    // A Bresenham walk that visits each cell of the line once. From (0,0) to (2,1) it stamps
    // (0,0), (1,1) and (2,1); when both ends are equal it stamps once.
    int64_t x = from.column;
    int64_t y = from.row;
    const int64_t dx = std::abs(to.column - x);
    const int64_t dy = std::abs(to.row - y);
    const int64_t sx = to.column >= x ? 1 : -1;
    const int64_t sy = to.row >= y ? 1 : -1;
    int64_t err = dx - dy;
    while (true) {
        apply(x, y);
        if (x == to.column && y == to.row) {
            break;
        }
        // Taken once before both tests, so a diagonal move judges both axes by the same error.
        const int64_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

LifeStep LifeStep::read(int64_t column, const LifeBoard& board, const LifeStep* previous,
                        const LifeTuning& tuning, UniformRandom& random)
{
    LifeStep step;
    step.column = column;
    // Scan columns may lie outside the board; 64 reads column 0 and -1 column 63.
    const int64_t x = floorMod(column, lifeSize);
    std::vector<int64_t> live;
    for (int64_t y = 0; y < lifeSize; ++y) {
        if (((*board)[static_cast<size_t>(y)] >> x) & 1) {
            live.push_back(y);
        }
    }
    const LifePitchRows& pitches = tuning.rows();
    // Up to four live cells all sound, and no random number is drawn.
    if (live.size() <= 4) {
        step.rows = live;
    } else {
        // Rows sounding the same pitch form a group, in order of first appearance.
        std::vector<std::vector<int64_t>> groups;
        std::vector<int64_t> groupMv;
        for (const int64_t y : live) {
            const int64_t mv = pitches[static_cast<size_t>(y)].mv;
            const auto it = std::find(groupMv.begin(), groupMv.end(), mv);
            if (it == groupMv.end()) {
                groupMv.push_back(mv);
                groups.push_back({y});
            } else {
                groups[static_cast<size_t>(it - groupMv.begin())].push_back(y);
            }
        }
        // With at least four different pitches the four picks come from different groups, so no
        // pitch is doubled; with fewer, doubling cannot be avoided and rows are picked directly.
        const bool byGroup = groups.size() >= 4;
        const uint64_t n = byGroup ? groups.size() : live.size();
        for (uint64_t j = 0; j < 4; ++j) {
            // Splits n candidates into four adjacent ranges and draws one from each: n = 6 gives
            // 0, 1–2, 3 and 4–5. As n is at least 4 here, no range is empty and below() never gets
            // 0.
            const uint64_t lo = j * n / 4;
            const uint64_t hi = (j + 1) * n / 4;
            const uint64_t pick = lo + random.below(hi - lo);
            if (byGroup) {
                const std::vector<int64_t>& group = groups[pick];
                step.rows.push_back(group[random.below(group.size())]);
            } else {
                step.rows.push_back(live[pick]);
            }
        }
    }
    // Tracks without a row keep their last pitch instead of dropping to 0 while their gate is low.
    if (previous) {
        step.pitches = previous->pitches;
    }
    for (size_t i = 0; i < step.rows.size(); ++i) {
        step.pitches[i] = pitches[static_cast<size_t>(step.rows[i])].mv;
    }
    return step;
}

// Pitches are written even with the gate off, so they hold while a note ends. Two rows give p0,
// 5000, p1, 5000, p2, 0, p3, 0.
std::vector<int64_t> LifeStep::frame(bool gate) const
{
    std::vector<int64_t> out;
    out.reserve(8);
    for (size_t i = 0; i < 4; ++i) {
        out.push_back(pitches[i]);
        out.push_back(gate && i < rows.size() ? static_cast<int64_t>(lifeGateMv) : 0);
    }
    return out;
}

// Leaves out the pitches that are merely held over from an earlier step.
std::vector<int64_t> LifeStep::activePitches() const
{
    return std::vector<int64_t>(pitches.begin(),
                                pitches.begin() + static_cast<std::ptrdiff_t>(rows.size()));
}

} // namespace vesk
