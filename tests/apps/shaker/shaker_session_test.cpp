// The Shaker over the real device session, a 2 ms link and the simulated module, whose clock
// wraps during the run.

#include "apps/shaker/shaker_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(ShakerPlayerSession, StreamsAtFullStrengthAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(5'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    int hits = 0;
    auto player = ShakerPlayer::create(
        recorder, [&hits](int mask) { hits += mask != 0 ? 1 : 0; },
        std::make_shared<ShakerWeights>(), clock);
    player->start();
    clock->advance(20);
    player->setStrength(1.0);
    clock->advance(20'000);
    EXPECT_TRUE(player->isActive());
    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    EXPECT_EQ(recorder->leases(), 1);
    int64_t last = 0;
    int64_t batches = 0;
    for (const auto& w : recorder->writes()) {
        if (w.intervalUs == 0) {
            continue;
        }
        ++batches;
        EXPECT_GT(w.moduleUs, last);
        last = w.moduleUs + 5 * w.intervalUs;
    }
    // About 20 s / 24 ms batches, nearly all with a trigger at full strength.
    EXPECT_GT(batches, 700);
    EXPECT_GT(last, twoTo32);
    EXPECT_GT(hits, 1000);
    test::runTask(test::waitFor(player->stop()), clock.get());
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    EXPECT_TRUE(session->isConnected());
    player->dispose();
    clock->advance(100);
}

// Each gate notice comes when the module opens the slot's gates: at the batch's start plus 8 ms
// per slot in module time, however long the link takes.
TEST(ShakerPlayerSession, ReportsGatesWhenTheModuleOpensThem)
{
    for (const int64_t roundTripMs : {2, 40}) {
        SCOPED_TRACE(roundTripMs);
        test::SimulatedCvSession stack(1'000'000, roundTripMs);
        const auto& clock = stack.clock;
        const auto& recorder = stack.recorder;
        // The module's clock runs with the virtual clock from the start of the link.
        const int64_t moduleOffset = stack.moduleStart;
        std::vector<std::pair<int64_t, int>> hits; // module time, mask
        auto player = ShakerPlayer::create(
            recorder,
            [&](int mask) {
                if (mask != 0) {
                    hits.emplace_back(moduleOffset + clock->nowMicros(), mask);
                }
            },
            std::make_shared<ShakerWeights>(), clock);
        player->start();
        clock->advance(200);
        player->setStrength(0.6);
        for (int ms = 0; ms < 3'000; ++ms) {
            clock->advance(1);
        }
        const int64_t endUs = moduleOffset + clock->nowMicros();
        EXPECT_TRUE(recorder->refusals().empty());
        std::vector<std::pair<int64_t, int>> gates; // as sent, due by the end
        for (const auto& w : recorder->writes()) {
            if (w.intervalUs == 0 || w.refusedWith != 0) {
                continue;
            }
            for (size_t j = 0; j < 3; ++j) {
                int mask = 0;
                for (int out = 0; out < 8; ++out) {
                    mask |= w.frames[2 * j][static_cast<size_t>(out)] != 0 ? 1 << out : 0;
                }
                const int64_t at = w.moduleUs + 8000 * static_cast<int64_t>(j);
                if (mask != 0 && at < endUs - 1000) {
                    gates.emplace_back(at, mask);
                }
            }
        }
        ASSERT_GT(gates.size(), 60U);
        ASSERT_GE(hits.size(), gates.size());
        EXPECT_LE(hits.size(), gates.size() + 3);
        for (size_t i = 0; i < gates.size(); ++i) {
            EXPECT_EQ(hits[i].second, gates[i].second) << "gate " << i;
            // Timers run at millisecond resolution.
            EXPECT_LE(std::abs(hits[i].first - gates[i].first), 1000) << "gate " << i;
        }
        test::runTask(test::waitFor(player->stop()), clock.get());
        player->dispose();
        clock->advance(100);
    }
}

} // namespace
} // namespace vesk
