// The Shaker page state over a scripted CV stream session in virtual time, with shake strengths
// produced through the in-process messenger and a settable window visibility; and the grid's
// treemap, texts and colours.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/preferences/memory_preference_store.h"
#include "screens/apps/shaker/shaker_page_state.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test {
namespace {

// Always the first output: every hit has mask 1.
class FirstOutput final : public ShakerRandom {
public:
    // Constant draws make the run repeatable, so tests can name the exact masks and counts they
    // expect.
    int64_t nextInt(int64_t) override { return 0; }
    double nextDouble() override { return 0.5; }
};

// Plays the platform's end of the shake channel. The two counters let tests tell a subscription
// that was kept from one that was dropped and made again.
struct ShakeProducer {
    std::optional<EventSink> sink;
    int listens = 0;
    int cancels = 0;

    // The handler captures this producer, so the producer has to stay where it is for as long as
    // the channel may call it.
    void install(const std::shared_ptr<ChannelMessenger>& platform)
    {
        EventChannel(shakerMotionChannel, platform)
            .setStreamHandler(EventStreamHandler{[this](ChannelValue, EventSink s) {
                                                     ++listens;
                                                     sink = std::move(s);
                                                 },
                                                 [this](ChannelValue) { ++cancels; }});
    }
    // 32 steps are a strength of 1.
    void shake(int64_t steps) const { sink->success(ChannelValue::integer(steps)); }
};

// Builds the state on a scripted session, a manual clock and an in-memory store. The test creates
// the state through makeState(), so it can first set the visibility or the tutorial flag that the
// state will meet on starting.
class ShakerPageStateTest : public ::testing::Test {
protected:
    void SetUp() override { producer.install(platform); }
    void TearDown() override
    {
        // The state goes first, then a second of virtual time lets its last requests finish;
        // checked earlier, the lease could still be held. A session that is no longer connected
        // has no lease to check.
        state.reset();
        clock->advance(1'000);
        drainEvents();
        if (session->isConnected()) {
            EXPECT_EQ(session->heldLease(), 0);
        }
        EXPECT_FALSE(session->overlapped());
    }

    void makeState(bool seen = true)
    {
        // Writing the flag before the state exists keeps the tutorial closed in tests that are not
        // about it. Passing false leaves the store as it is, which lets a second state meet the
        // flag written by the first.
        if (seen) {
            runTask(store->setBool(key(), true));
        }
        // The strengths are passed as a function, not as a stream, so the state can ask for them
        // when it starts to listen, which may be long after it was built.
        state = std::make_unique<ShakerPageState>(
            session, weights, [this] { return inputs.shakerStrengths(); }, clock,
            GuidePreference::create(key(), store), &visibility, std::make_unique<FirstOutput>());
        state->start();
        settle();
    }
    static QString key() { return QString::fromLatin1(GuidePreference::shakerTutorialSeen); }
    void settle(int64_t ms = 50)
    {
        // Short steps with events drained in between let each reply reach the state before the
        // clock moves on.
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            drainEvents();
        }
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<ChannelMessenger> platform = InProcessMessenger::platformSide(messenger);
    // Both this and the platform side above are made from the one messenger, so it has to be
    // declared before them.
    InstrumentInputs inputs{InProcessMessenger::applicationSide(messenger)};
    ShakeProducer producer;
    SettableVisibility visibility;
    std::shared_ptr<ShakerWeights> weights = std::make_shared<ShakerWeights>();
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::unique_ptr<ShakerPageState> state;
};

TEST_F(ShakerPageStateTest, ShakesFireHitsAndEqualMasksCountOn)
{
    makeState();
    EXPECT_EQ(producer.listens, 1);
    EXPECT_TRUE(state->player()->isRunning());
    std::vector<std::pair<int, int>> hits;
    // Connected before the shake, so the first hit is recorded too. Mask and count are read
    // together inside the signal, because a later hit replaces them.
    QObject::connect(state.get(), &ShakerPageState::hitsChanged,
                     [&] { hits.emplace_back(state->hitMask(), state->hitCount()); });
    producer.shake(48);
    settle(200);
    // 48 steps divided by 32 give a strength of 1.5.
    EXPECT_DOUBLE_EQ(state->lastStrength(), 1.5);
    ASSERT_GE(hits.size(), 2u);
    // With the random source fixed, successive hits have the same mask. The count is what tells
    // them apart: (1, 1) is followed by (1, 2), so a view can flash again although the mask did
    // not change.
    EXPECT_EQ(hits[0], std::make_pair(1, 1));
    EXPECT_EQ(hits[1], std::make_pair(1, 2));
    EXPECT_FALSE(session->requestsOf(CvRequestKind::write).empty());

    // Strength 0 ends the bursts: the hits reset.
    producer.shake(0);
    settle(200);
    EXPECT_EQ(state->hitMask(), 0);
    EXPECT_EQ(state->hitCount(), 0);
}

TEST_F(ShakerPageStateTest, PlaysOnlyWhileShownAndAFailingSourceStopsThePlayer)
{
    // Hidden before the start, so start() on its own must neither subscribe nor run the player.
    visibility.setHidden(true);
    makeState();
    EXPECT_EQ(producer.listens, 0);
    EXPECT_FALSE(state->player()->isRunning());

    visibility.setHidden(false);
    settle();
    EXPECT_EQ(producer.listens, 1);
    EXPECT_TRUE(state->player()->isRunning());
    producer.shake(32);
    settle(100);
    EXPECT_NE(session->heldLease(), 0);

    visibility.setHidden(true);
    settle(100);
    // Hiding ends the subscription itself, not just the playing: the producer sees one cancel, the
    // strength falls back to 0 and the lease is given back.
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_FALSE(state->listening());
    EXPECT_FALSE(state->player()->isRunning());
    EXPECT_DOUBLE_EQ(state->lastStrength(), 0.0);
    EXPECT_EQ(session->heldLease(), 0);

    // Both ways a source can fail are tried. Each pass shows the page for a fresh subscription,
    // breaks it, then hides the page again so that the next pass does not start from the broken
    // one.
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "end" : "error");
        visibility.setHidden(false);
        settle();
        ASSERT_TRUE(state->player()->isRunning());
        if (end) {
            producer.sink->endOfStream();
        } else {
            producer.sink->error(QStringLiteral("unavailable"));
        }
        settle(100);
        EXPECT_FALSE(state->player()->isRunning());
        // Listening and running part company here: the player has stopped, yet listening() stays
        // true until the page is hidden.
        EXPECT_TRUE(state->listening()) << "the subscription stays";
        visibility.setHidden(true);
        settle();
    }
}

TEST_F(ShakerPageStateTest, TheTutorialOpensOnTheFirstVisitOnlyAndNeverAfterThePop)
{
    makeState(false);
    EXPECT_TRUE(state->tutorialVisible());
    // The flag is already written while the tutorial is still open, so a page left without closing
    // it counts as visited too.
    EXPECT_TRUE(runTask(GuidePreference::create(key(), store)->readSeen()));
    state->closeTutorial();
    state.reset();
    settle();

    // The new state shares the store, so it finds the flag set. Opening by hand afterwards does
    // not depend on the flag.
    makeState(false);
    EXPECT_FALSE(state->tutorialVisible());
    state->openTutorial();
    EXPECT_TRUE(state->tutorialVisible());
    state.reset();
    settle();

    // Popped before the flag was read: no tutorial.
    runTask(store->remove(key()));
    // Holding the read keeps its answer pending, so that leaving() falls between start() and the
    // reply. The late reply must then find a page that no longer opens anything.
    store->holdReads();
    state = std::make_unique<ShakerPageState>(
        session, weights, [this] { return inputs.shakerStrengths(); }, clock,
        GuidePreference::create(key(), store), &visibility);
    state->start();
    state->leaving();
    store->releaseReads();
    settle();
    EXPECT_FALSE(state->tutorialVisible());
}

TEST_F(ShakerPageStateTest, ThePopStopsThePlayerAtOnce)
{
    makeState();
    producer.shake(64);
    settle(100);
    ASSERT_TRUE(state->player()->isRunning());
    state->leaving();
    // There is no settle between leaving() and these checks: the stop has to happen within the
    // call. Giving back the lease takes requests to the session, so that is checked after some
    // virtual time.
    EXPECT_FALSE(state->player()->isRunning());
    EXPECT_FALSE(state->listening());
    settle(100);
    EXPECT_EQ(session->heldLease(), 0);
    // The window coming back does not restart it.
    visibility.setHidden(true);
    // Hiding and showing would normally subscribe again, as in the visibility test; after
    // leaving() it must have no effect.
    visibility.setHidden(false);
    settle();
    EXPECT_FALSE(state->player()->isRunning());
}

TEST_F(ShakerPageStateTest, RebuiltWithOtherInputs)
{
    makeState();
    producer.shake(32);
    settle(100);
    // Keeping the pointer allows the comparison by identity below, and the old player's address
    // can't be reused while it is held.
    const auto first = state->player();

    // Other weights, same session: the same player plays the new weights.
    auto other = std::make_shared<ShakerWeights>();
    other->setSplit(1, 0.7);
    const int revision = state->revision();
    state->setInputs(session, other);
    EXPECT_EQ(state->player(), first);
    EXPECT_EQ(state->weights(), other);
    // The revision has to rise although the player stays the same, since it is what tells that the
    // weights have changed.
    EXPECT_GT(state->revision(), revision);
    // Output 1 lies under three splits, 0.7 at the root and 0.5 at the two below: 0.7 × 0.5 × 0.5
    // = 0.175.
    EXPECT_EQ(state->percentText(0), QStringLiteral("17.5%"));

    // Another session: a fresh player that carries on with the last strength.
    auto otherSession = ScriptedCvStreamSession::create(clock);
    state->setInputs(otherSession, other);
    settle(200);
    EXPECT_NE(state->player(), first);
    EXPECT_TRUE(state->player()->isRunning());
    // The lease moves over with the switch: the old session ends up with none while the new one
    // holds one.
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_NE(otherSession->heldLease(), 0);
    // No shake was sent after the switch, so a hit here can only come from the strength carried
    // over.
    EXPECT_GE(state->hitCount(), 1);
    // Reset here rather than in TearDown, which looks at the fixture's first session and not at
    // this one.
    state.reset();
    settle(200);
    EXPECT_EQ(otherSession->heldLease(), 0);
}

TEST(ShakerGridLayoutTest, SplitsAlternateFromTheLongerSide)
{
    ShakerWeights weights;
    // Traced for 400 by 200: the root cuts the width into halves of 200 by 200, the next level
    // cuts the height to 200 by 100, the last cuts the width again to 100 by 100. The root's strip
    // is 32 wide and centred on 200, so it starts at 184. Equal sides count as wide: 300 by 300
    // starts side by side and gives a first cell of 75 by 150.
    struct Case {
        const char* name;
        QSizeF size;
        bool rootSideBySide;
        QRectF firstCell;
        QRectF rootDivider;
    } cases[] = {
        {"wide", {400, 200}, true, {0, 0, 100, 100}, {184, 0, 32, 200}},
        {"square", {300, 300}, true, {0, 0, 75, 150}, {134, 0, 32, 300}},
        {"tall", {200, 400}, false, {0, 0, 100, 100}, {0, 184, 200, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShakerGridLayout layout = shakerGridLayout(weights, c.size);
        EXPECT_EQ(layout.dividers[1].sideBySide, c.rootSideBySide);
        EXPECT_EQ(layout.dividers[1].rect, c.rootDivider);
        // Dividers are indexed by node, from 1 at the root. Nodes 2 and 4 lead down to the first
        // cell, and the direction turns at each level, whatever the shape of the piece being cut.
        EXPECT_EQ(layout.dividers[2].sideBySide, !c.rootSideBySide);
        EXPECT_EQ(layout.dividers[4].sideBySide, c.rootSideBySide);
        EXPECT_EQ(layout.cells[0].rect, c.firstCell);
        double area = 0;
        for (const ShakerGridCell& cell : layout.cells) {
            EXPECT_TRUE(cell.shown);
            area += cell.rect.width() * cell.rect.height();
        }
        // The cells fill the whole area: the divider strips lie over them and take no space of
        // their own.
        EXPECT_DOUBLE_EQ(area, c.size.width() * c.size.height());
    }

    // Each cell's area follows its output's weight.
    weights.setSplit(1, 0.8);
    weights.setSplit(5, 0.3);
    const ShakerGridLayout layout = shakerGridLayout(weights, QSizeF(500, 300));
    // With 0.8 at the root, output 1 weighs 0.8 × 0.5 × 0.5 = 0.2, so its cell covers 30,000 of
    // the 150,000 units. The small tolerance absorbs rounding in the products.
    for (size_t i = 0; i < 8; ++i) {
        const QRectF& r = layout.cells[i].rect;
        EXPECT_NEAR(r.width() * r.height(), weights.weights()[i] * 500 * 300, 1e-6) << i;
    }
    // The last cell reaches the far corner, so the nested splits leave no gap at the edge.
    EXPECT_EQ(layout.cells[7].rect.bottomRight(), QPointF(500, 300));
}

TEST(ShakerGridLayoutTest, ANodeWithoutExtentShowsNothing)
{
    const ShakerWeights weights;
    // Stacked at the root; its halves have no width to split side by side.
    const ShakerGridLayout thin = shakerGridLayout(weights, QSizeF(0, 300));
    EXPECT_TRUE(thin.dividers[1].shown);
    EXPECT_FALSE(thin.dividers[1].sideBySide);
    // Nodes 4 to 7 would stack again and do have height, yet they stay hidden: a node that shows
    // nothing also hides what lies below it.
    for (int k = 2; k <= 7; ++k) {
        EXPECT_FALSE(thin.dividers[size_t(k)].shown) << k;
    }
    for (const ShakerGridCell& cell : thin.cells) {
        EXPECT_FALSE(cell.shown);
    }
    // With no extent in either direction not even the root has anything to split.
    const ShakerGridLayout none = shakerGridLayout(weights, QSizeF(0, 0));
    EXPECT_FALSE(none.dividers[1].shown);
}

// Tests the weights, texts and colours without playing. The state gets no strengths, guide or
// visibility and start() is never called, so the weights are changed by the calls in the test
// alone.
class ShakerDividerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<ShakerWeights> weights = std::make_shared<ShakerWeights>();
    ShakerPageState state{session, weights, nullptr, clock, nullptr, nullptr};
};

TEST_F(ShakerDividerTest, TextsAtTheStart)
{
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(state.percentText(i), QStringLiteral("12.5%"));
    }
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(state.splitText(k), QStringLiteral("50.0 percent"));
        // One step is 2.5 percentage points. These texts tell where a step would lead without
        // taking it, so the split still reads 50.0 afterwards.
        EXPECT_EQ(state.increasedText(k), QStringLiteral("52.5 percent"));
        EXPECT_EQ(state.decreasedText(k), QStringLiteral("47.5 percent"));
        EXPECT_TRUE(state.canIncrease(k));
        EXPECT_TRUE(state.canDecrease(k));
    }
    EXPECT_EQ(ShakerPageState::dividerLabel(true), QStringLiteral("Resize left and right blocks"));
    EXPECT_EQ(ShakerPageState::dividerLabel(false), QStringLiteral("Resize top and bottom blocks"));
}

TEST_F(ShakerDividerTest, DragsAndStepsStopAtTheBounds)
{
    // 10,000 over an extent of 400 asks for a move of 25 times the whole area, and the split stops
    // at 0.96. That leaves 0.04 for the four outputs on the other side, which at even splits is
    // 0.01 each, the least an output may have.
    state.drag(1, 10'000, 400);
    EXPECT_EQ(state.splitText(1), QStringLiteral("96.0 percent"));
    EXPECT_FALSE(state.canIncrease(1));
    // At the bound a step up leads nowhere, so its text repeats the present value, while a step
    // down gives 96.0 - 2.5 = 93.5.
    EXPECT_EQ(state.increasedText(1), QStringLiteral("96.0 percent"));
    EXPECT_EQ(state.decreasedText(1), QStringLiteral("93.5 percent"));
    const int revision = state.revision();
    state.increase(1);
    state.drag(1, 50, 400);
    // A step or drag that the bound swallows must leave the revision alone, so nothing is redrawn
    // for it.
    EXPECT_EQ(state.revision(), revision) << "nothing moved";
    state.decrease(1);
    EXPECT_EQ(state.splitText(1), QStringLiteral("93.5 percent"));
    EXPECT_GT(state.revision(), revision);

    // Every divider pushed to its far ends: no output falls below 1 %.
    for (int round = 0; round < 3; ++round) {
        // The rounds push up, down and up again. How far a divider may go depends on the others,
        // so one pass from even splits would not meet all the tight combinations.
        for (int k = 1; k <= 7; ++k) {
            state.drag(k, round % 2 ? -1e6 : 1e6, 100);
        }
    }
    for (int i = 0; i < 8; ++i) {
        // The tolerance is for rounding in the multiplied splits. The text is checked as well,
        // with its percent sign chopped off, since it is rounded separately.
        EXPECT_GE(weights->weights()[size_t(i)], 0.01 - 1e-12) << i;
        EXPECT_GE(state.percentText(i).chopped(1).toDouble(), 1.0) << i;
    }
}

TEST_F(ShakerDividerTest, AnAreaWithoutExtentIgnoresDrags)
{
    const int revision = state.revision();
    // A drag is measured as a share of the extent, so zero has no meaningful share and a negative
    // one would turn the direction round. A NaN delta is just as bad: once stored in a split it
    // would spread to the weights multiplied from it.
    state.drag(2, 12, 0);
    state.drag(2, 12, -5);
    state.drag(2, std::nan(""), 100);
    EXPECT_EQ(state.revision(), revision);
    EXPECT_DOUBLE_EQ(weights->split(2), 0.5);
    EXPECT_FALSE(std::isnan(weights->weights()[0]));
}

TEST(ShakerCellColour, FlashesTowardsWhiteWeakerUnderReducedMotion)
{
    const QColor rest = shakerCellColor(0, 0.0, false);
    EXPECT_EQ(rest.rgb(), QColor(0x71, 0xE3, 0xE3).rgb());
    const QColor full = shakerCellColor(0, 1.0, false);
    // The flash mixes in white by 0.82 of what is missing: red 0x71 is 0.443, and 0.443 + 0.557 ×
    // 0.82 gives about 0.900. Reduced motion mixes in 0.28 instead, about 0.599.
    EXPECT_NEAR(full.redF(), 0x71 / 255.0 + (1 - 0x71 / 255.0) * 0.82, 1e-3);
    const QColor reduced = shakerCellColor(0, 1.0, true);
    EXPECT_NEAR(reduced.redF(), 0x71 / 255.0 + (1 - 0x71 / 255.0) * 0.28, 1e-3);
    // Eased in: half way through the fade is much less than half the flash.
    const QColor mid = shakerCellColor(0, 0.5, false);
    EXPECT_LT(mid.redF() - rest.redF(), 0.5 * (full.redF() - rest.redF()));
    // The fifth cell has the first one's colour again.
    EXPECT_EQ(shakerCellColor(4, 0.0, false), shakerCellColor(0, 0.0, false));

    EXPECT_EQ(shakerLabelColor(rest), QColor(Qt::black));
    // The label follows the colour actually shown, not the cell: the fourth cell takes white text
    // at rest but black once the flash has brightened it.
    EXPECT_EQ(shakerLabelColor(shakerCellColor(3, 0.0, false)), QColor(Qt::white));
    EXPECT_EQ(shakerLabelColor(shakerCellColor(3, 1.0, false)), QColor(Qt::black));
}

} // namespace
} // namespace vesk::test
