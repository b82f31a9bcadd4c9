// The Sketch player over the real device session, a 2 ms link and the simulated module, whose
// clock starts just below 2^32 and wraps during the run: a minute of Play, then Follow Sync.

#include "apps/sketch/sketch_player.h"
#include "support/app/simulated_cv_session.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr int64_t twoTo32 = int64_t(1) << 32;

TEST(SketchPlayerSession, LoopsTheDrawingAcrossTheClockWrap)
{
    test::SimulatedCvSession stack(20'000'000);
    const auto& clock = stack.clock;
    const auto& session = stack.session;
    const auto& recorder = stack.recorder;
    auto pattern = std::make_shared<SketchPattern>();
    pattern->fillTrackSegment(0, 0, -5000, 256, 5000);
    // A constant lane reads 1234 at every loop position, so each timed frame can be checked
    // without knowing its phase.
    pattern->fillTrackSegment(7, 0, 1234, 256, 1234);
    auto player = SketchPlayer::create(recorder, pattern, clock);

    // Checks the writes from index `from` on and returns how many frames the timed ones held.
    const auto checkWrites = [&](size_t from, const char* label) {
        int64_t lastFrame = 0;
        size_t frames = 0;
        const auto& writes = recorder->writes();
        for (size_t i = from; i < writes.size(); ++i) {
            const test::RecordedWrite& w = writes[i];
            // A write with neither start nor interval is not part of the timed stream, so it is
            // left out of the order and value checks.
            if (w.startUs == 0 && w.intervalUs == 0) {
                continue;
            }
            // Each batch must begin after the last frame of the one before it. Seven frames 25 ms
            // apart, for example, end 150 ms after their start, and the next batch has to start
            // later than that.
            EXPECT_GT(w.moduleUs, lastFrame) << label << " " << i;
            lastFrame = w.moduleUs + (static_cast<int64_t>(w.frames.size()) - 1) * w.intervalUs;
            for (const auto& f : w.frames) {
                EXPECT_EQ(f[7], 1234) << label;
            }
            frames += w.frames.size();
        }
        EXPECT_GT(lastFrame, twoTo32) << label;
        return frames;
    };

    player->play();
    clock->advance(60'000);
    EXPECT_EQ(player->state(), SketchPlayback::playing);
    // A minute holds 2,400 frames at 25 ms; the lower bound leaves room for the start.
    EXPECT_GT(checkWrites(0, "Play"), 2'000U); // frames of 25 ms for a minute
    test::runTask(player->stop(), clock.get());
    EXPECT_EQ(player->error(), std::nullopt);

    // Marks where the second run begins, so that its order check starts afresh.
    const size_t followFrom = recorder->writes().size();
    player->setFollowSync(true);
    clock->advance(20'000);
    EXPECT_EQ(player->state(), SketchPlayback::playing);
    checkWrites(followFrom, "Follow Sync");
    player->setFollowSync(false);
    clock->advance(1'000);
    EXPECT_EQ(player->state(), SketchPlayback::stopped);

    EXPECT_TRUE(recorder->refusals().empty());
    EXPECT_EQ(recorder->failures(), 0);
    // One lease for Play and one for Follow Sync; batches within a run reuse theirs.
    EXPECT_EQ(recorder->leases(), 2);
    const auto status = test::runTask(session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    EXPECT_TRUE(session->isConnected());
    player->dispose();
}

} // namespace
} // namespace vesk
