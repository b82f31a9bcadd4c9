// What the Life grid and scheduler compute on the UI thread: one generation of a busy board,
// and one batch of three steps (generations up to each step, the column reads and frames).

#include "apps/life/life_board.h"
#include "apps/life/life_player.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vesk;

LifeBoard busyBoard()
{
    SeededUniformRandom random(42);
    LifeBoard board = randomBoard(random);
    // A few generations past the random fill, as a board looks while it plays.
    for (int i = 0; i < 8; ++i) {
        board = nextGeneration(board).first;
    }
    return board;
}

void BM_NextGenerationBusyBoard(benchmark::State& state)
{
    LifeBoard board = busyBoard();
    for (auto _ : state) {
        auto [next, changed] = nextGeneration(board);
        benchmark::DoNotOptimize(next);
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_NextGenerationBusyBoard);

// At 120 BPM MIDI clock and ×1 speed with four generations a beat, each step of a batch is a
// new generation: the batch advances the evolution three times, reads three columns and builds
// six frames.
void BM_LifeBatchOfThreeSteps(benchmark::State& state)
{
    const LifeBoard seed = busyBoard();
    const LifeTuning tuning(LifeScale::minor, -24, 24, 0);
    tuning.rows();
    SeededUniformRandom random(9);
    const int64_t f = life::generationIntervalUs(24, 20'833, 4);
    const int64_t n = life::sampleIntervalUs(life::columnUs(24, 20'833, 16), 1);
    LifeEvolution evolution(seed, 0);
    int64_t k = 0;
    int64_t column = 0;
    std::optional<LifeStep> last;
    for (auto _ : state) {
        std::vector<LifeScheduledStep> batch;
        batch.reserve(3);
        for (int64_t j = 0; j < 3; ++j) {
            const int64_t at = k + 2 * n * j;
            const LifeBoard board = evolution.advance(at, f);
            const LifeStep* previous =
                batch.empty() ? (last ? &*last : nullptr) : &batch.back().step;
            batch.push_back(LifeScheduledStep{
                at, LifeStep::read((column + j) % 64, board, previous, tuning, random)});
        }
        std::vector<std::vector<int64_t>> frames;
        for (const LifeScheduledStep& b : batch) {
            frames.push_back(b.step.frame(true));
            frames.push_back(b.step.frame(false));
        }
        benchmark::DoNotOptimize(frames);
        last = batch.back().step;
        k += 6 * n;
        column += 3;
        evolution.boardAt(k - 1); // the player reads what has become due
        if (evolution.stable()) {
            // A settled board would no longer cost a generation per step.
            evolution = LifeEvolution(seed, k);
        }
    }
}
BENCHMARK(BM_LifeBatchOfThreeSteps);

} // namespace

BENCHMARK_MAIN();
