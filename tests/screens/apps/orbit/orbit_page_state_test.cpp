// The Orbit page state over a scripted CV stream session in virtual time, with motion samples
// produced through the in-process messenger and a settable window visibility.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/channel_error.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/preferences/memory_preference_store.h"
#include "screens/apps/orbit/orbit_page_state.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test {
namespace {

// Drives an OrbitPageState by hand and reads what it asked of a scripted CV session. Samples go
// from MotionProducer into the platform side of the messenger, reach the page through
// InstrumentInputs, and come out as write requests whose frames the tests inspect. Time moves only
// when a test advances the ManualClock, and drainEvents() has to follow so that queued deliveries
// run. A sample can be sent only after a page has subscribed, because the producer gets its sink
// from that subscription.
constexpr double half = 0.7071067811865476;

// The sample whose rotation, seen from the held landscape pose, is `q`.
OrbitRotation seenAs(const OrbitRotation& q)
{
    // A change of basis: conjugate(l) * sample * l gives `q` back. The identity maps to itself,
    // which is why the tests can stream OrbitRotation::identity() without this helper.
    const OrbitRotation l = landscapeRotation(OrbitLandscape::left);
    return multiply(multiply(l, q), conjugate(l));
}

// The producing side of the motion channel, as a platform would install it.
struct MotionProducer {
    // Empty until the first listen, and rotation() dereferences it unchecked. A cancel only counts
    // and leaves the last sink in place.
    std::optional<EventSink> sink;
    int listens = 0;
    int cancels = 0;
    // The sensor's own timestamp in seconds, separate from the ManualClock. Callers must move both
    // by the same step, such as 0.01 here and 10 ms there.
    double time = 10.0;

    void install(const std::shared_ptr<ChannelMessenger>& platform)
    {
        // The handlers capture `this`, so the producer must stay at the same address for as long
        // as the channel can call them.
        EventChannel(orbitMotionChannel, platform)
            .setStreamHandler(EventStreamHandler{[this](ChannelValue, EventSink s) {
                                                     ++listens;
                                                     sink = std::move(s);
                                                 },
                                                 [this](ChannelValue) { ++cancels; }});
    }
    // One sample `dt` seconds after the previous one.
    void rotation(const OrbitRotation& q, double dt = 0.01)
    {
        // Stepped before sending, so timestamps strictly rise; the first default sample carries
        // 10.01.
        time += dt;
        sink->success(
            ChannelValue::list({ChannelValue::floating(q.x), ChannelValue::floating(q.y),
                                ChannelValue::floating(q.z), ChannelValue::floating(q.w),
                                ChannelValue::floating(time), ChannelValue::boolean(true)}));
    }
};

class OrbitPageStateTest : public ::testing::Test {
protected:
    void SetUp() override { producer.install(platform); }
    void TearDown() override
    {
        // The page goes first and the clock runs on afterwards, so that requests started by its
        // destruction can finish before the lease is checked.
        state.reset();
        clock->advance(1'000);
        drainEvents();
        if (session->isConnected()) {
            EXPECT_EQ(session->heldLease(), 0);
        }
        EXPECT_FALSE(session->overlapped());
    }

    // With `seen` false the store is left as it is, not cleared, so a second page in the same test
    // finds whatever the first one stored.
    void makeState(bool seen = true)
    {
        if (seen) {
            runTask(store->setBool(key(), true));
        }
        // The page gets a callable, so it can open a new sample stream each time it subscribes,
        // and a plain pointer to `visibility`, which must outlive it.
        state = std::make_unique<OrbitPageState>(
            session, [this] { return inputs.orbitSamples(); }, clock,
            GuidePreference::create(key(), store), &visibility);
        state->start();
        drainEvents();
    }
    static QString key() { return QString::fromLatin1(GuidePreference::orbitTutorialSeen); }
    void settle(int64_t ms = 50)
    {
        // Small steps with a drain after each let work queued by one tick run before the next
        // tick. The time rounds up to whole steps: settle(45) advances 50 ms. No display frame is
        // produced here.
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            drainEvents();
        }
    }
    // Samples every 10 ms for `ms`, each followed by a display frame.
    void stream(const OrbitRotation& q, int64_t ms)
    {
        // One sample per step, so 100 ms means ten samples. The last one is already 10 ms old on
        // return.
        for (int64_t t = 0; t < ms; t += 10) {
            producer.rotation(q);
            clock->advance(10);
            drainEvents();
            state->frame();
        }
    }
    std::vector<int64_t> lastSent() const
    {
        // Gives the first frame of the latest write, or an empty vector before any write. Callers
        // that index it directly rely on an earlier stream() having caused one.
        const auto writes = session->requestsOf(CvRequestKind::write);
        return writes.empty() ? std::vector<int64_t>{} : writes.back().frames.front();
    }

    // Declaration order matters: the session is built from the clock, and both messenger sides
    // from the messenger. `state` comes last, so it is destroyed before everything it uses.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<ChannelMessenger> platform = InProcessMessenger::platformSide(messenger);
    InstrumentInputs inputs{InProcessMessenger::applicationSide(messenger)};
    MotionProducer producer;
    SettableVisibility visibility;
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::unique_ptr<OrbitPageState> state;
};

TEST_F(OrbitPageStateTest, WithoutAnySampleMotionIsMissingAfterAboutOneSecond)
{
    makeState();
    EXPECT_EQ(producer.listens, 1);
    // 990 ms and then 20 ms more bracket the one second limit: nothing is reported at 990, and the
    // status is there at 1010.
    settle(990);
    EXPECT_FALSE(state->motionUnavailable());
    EXPECT_EQ(state->statusText(), QString());
    settle(20);
    EXPECT_TRUE(state->motionUnavailable());
    EXPECT_EQ(state->statusText(), QStringLiteral("Motion unavailable"));
    EXPECT_FALSE(state->live());
    // Nothing was claimed, and the subscription stays for a late producer.
    EXPECT_TRUE(session->requestsOf(CvRequestKind::lease).empty());
    EXPECT_TRUE(state->listening());
    EXPECT_EQ(producer.cancels, 0);
}

TEST_F(OrbitPageStateTest, OnceLiveOneSilentPeriodStopsTheOutputAndASampleResumesIt)
{
    makeState();
    stream(OrbitRotation::identity(), 600);
    EXPECT_TRUE(state->live());
    EXPECT_EQ(state->player()->output(), OrbitOutput::live);
    EXPECT_EQ(session->heldLease() != 0, true);

    // Between 250 and 500 ms of silence, depending on where the ticks fall.
    settle(240);
    // With the 10 ms left over from stream(), the silence is 250 ms here and 520 ms after the next
    // settle, beyond the upper bound of 500.
    EXPECT_TRUE(state->live());
    settle(270);
    EXPECT_FALSE(state->live());
    EXPECT_TRUE(state->motionUnavailable());
    settle(100);
    EXPECT_EQ(session->heldLease(), 0);

    // New samples alone bring the output back; the test makes no restart call on the state.
    stream(OrbitRotation::identity(), 100);
    EXPECT_TRUE(state->live());
    EXPECT_FALSE(state->motionUnavailable());
    EXPECT_EQ(state->statusText(), QString());
    EXPECT_EQ(state->player()->output(), OrbitOutput::live);
}

TEST_F(OrbitPageStateTest, AStreamErrorOrEndReleasesTheOutput)
{
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "end" : "error");
        // Assigning into the same object keeps the captured `this` valid while it drops the old
        // sink and sets the counters and timestamp back for the second round.
        producer = MotionProducer{};
        producer.install(platform);
        makeState();
        stream(OrbitRotation::identity(), 100);
        ASSERT_TRUE(state->live());
        if (end) {
            producer.sink->endOfStream();
        } else {
            producer.sink->error(QStringLiteral("unavailable"), QStringLiteral("no sensor"), {});
        }
        // 100 ms is well below the shortest silence period of 250 ms, so the error or the end
        // itself must have stopped the output.
        settle(100);
        EXPECT_FALSE(state->live());
        EXPECT_EQ(state->statusText(), QStringLiteral("Motion unavailable"));
        EXPECT_EQ(session->heldLease(), 0);
        state.reset();
        settle(100);
    }
}

TEST_F(OrbitPageStateTest, TheDisplayFollowsAtMostEvery32Milliseconds)
{
    makeState();
    stream(OrbitRotation::identity(), 100);
    int updates = 0;
    QObject::connect(state.get(), &OrbitPageState::displayChanged, [&] { ++updates; });
    // A slow turn about x, a sample and a frame every millisecond for 320 ms.
    for (int i = 1; i <= 320; ++i) {
        // `a` is half the turning angle, as quaternions use it: at i = 320 it is 0.64, a turn of
        // 1.28 rad.
        const double a = 0.002 * i;
        producer.rotation(seenAs({std::sin(a), 0, 0, std::cos(a)}), 0.001);
        clock->advance(1);
        drainEvents();
        state->frame();
        state->frame();
    }
    // 320 ms / 32 ms gives 10 updates, with one either way for where the first falls. The 640
    // calls to frame() must not raise that number.
    EXPECT_GE(updates, 9);
    EXPECT_LE(updates, 11);
    EXPECT_GT(state->display().x, 0.0);
}

TEST_F(OrbitPageStateTest, AQuarterTurnAboutXSendsFullScaleOnCv1And2AndResetReturnsToRest)
{
    makeState();
    state->resetPose();
    EXPECT_EQ(state->display(), OrbitRotation::identity());

    // These samples set the reference pose, so the turn that follows is measured from the
    // identity.
    stream(OrbitRotation::identity(), 100);
    stream(seenAs({half, 0, 0, half}), 400);
    // sin 45° and cos 45° are both `half`, so {half, 0, 0, half} is a 90° turn about x, which
    // reads as 5000.
    EXPECT_EQ(cvValues(state->display()).x, 5000);
    settle(40);
    const auto frame = lastSent();
    ASSERT_EQ(frame.size(), 8u);
    EXPECT_EQ(frame[0], 5000);
    EXPECT_EQ(frame[1], 5000);
    EXPECT_EQ(frame[2], 0);

    state->resetPose();
    EXPECT_EQ(state->display(), OrbitRotation::identity());
    // No sample arrives during this settle, so the zero sent next comes from the reset itself.
    settle(40);
    EXPECT_EQ(lastSent()[0], 0);
    // The new reference is the turned pose.
    stream(seenAs({half, 0, 0, half}), 100);
    EXPECT_EQ(cvValues(state->display()), (OrbitValues{0, 0, 0}));
}

TEST_F(OrbitPageStateTest, TheGateFollowsThePrimaryPointers)
{
    makeState();
    stream(OrbitRotation::identity(), 100);
    // The second argument is a button mask: 2 and 3 are refused and only 1, the primary button
    // alone, is accepted below.
    EXPECT_FALSE(state->press(-1, 2)) << "right button";
    EXPECT_FALSE(state->press(-1, 3)) << "two buttons";
    settle(40);
    EXPECT_EQ(lastSent()[6], 0);

    EXPECT_TRUE(state->press(1, 1));
    EXPECT_TRUE(state->press(2, 1));
    settle(40);
    EXPECT_EQ(lastSent()[6], 5000);
    state->release(1);
    settle(40);
    EXPECT_EQ(lastSent()[6], 5000);
    // Pointer 1 is already gone, so this release must change nothing; the gate ends with pointer
    // 2.
    state->release(1);
    state->release(2);
    settle(40);
    EXPECT_EQ(lastSent()[6], 0);
    EXPECT_EQ(lastSent()[7], 0);
}

TEST_F(OrbitPageStateTest, TheGuideOpensOnceAndBlocksPresses)
{
    makeState(false);
    ASSERT_TRUE(state->guideOpen());
    // The flag is already stored while the guide is still open, so a visit counts as seen without
    // closing it. It is read through a second GuidePreference over the same store.
    EXPECT_TRUE(runTask(GuidePreference::create(key(), store)->readSeen()));
    stream(OrbitRotation::identity(), 100);
    EXPECT_FALSE(state->press(1, 1));
    settle(40);
    EXPECT_EQ(lastSent()[6], 0);

    // Opening the guide while pressing ends the gate.
    state->closeGuide();
    EXPECT_TRUE(state->press(1, 1));
    settle(40);
    EXPECT_EQ(lastSent()[6], 5000);
    // Opening the guide drops the held pointers, so the gate falls without a release(1).
    state->openGuide();
    settle(40);
    EXPECT_EQ(lastSent()[6], 0);
    EXPECT_TRUE(state->pointers().empty());

    state.reset();
    settle(100);
    // Passing false does not reset the flag, so this second page finds the one stored by the first
    // and keeps its guide closed.
    makeState(false);
    EXPECT_FALSE(state->guideOpen());
}

TEST_F(OrbitPageStateTest, HiddenStopsListeningAndThePopEndsEverything)
{
    visibility.setHidden(true);
    makeState();
    EXPECT_EQ(producer.listens, 0);
    // Longer than the one second limit, which must not run while the page is hidden and not
    // subscribed.
    settle(1'200);
    EXPECT_FALSE(state->motionUnavailable());

    visibility.setHidden(false);
    drainEvents();
    EXPECT_EQ(producer.listens, 1);
    stream(OrbitRotation::identity(), 100);
    EXPECT_TRUE(state->live());

    visibility.setHidden(true);
    settle(100);
    EXPECT_FALSE(state->live());
    EXPECT_FALSE(state->listening());
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_EQ(session->heldLease(), 0);

    visibility.setHidden(false);
    stream(OrbitRotation::identity(), 100);
    ASSERT_TRUE(state->live());
    // Unlike hiding, leaving() is final: the calls after it must neither subscribe again nor open
    // the guide.
    state->leaving();
    settle(100);
    EXPECT_FALSE(state->listening());
    EXPECT_EQ(session->heldLease(), 0);
    // Neither the window nor the guide brings it back.
    visibility.setHidden(false);
    state->openGuide();
    settle(100);
    EXPECT_FALSE(state->listening());
    EXPECT_FALSE(state->guideOpen());
}

TEST_F(OrbitPageStateTest, ANewSessionPlaysOnAFreshPlayer)
{
    makeState();
    stream(OrbitRotation::identity(), 100);
    ASSERT_EQ(state->player()->output(), OrbitOutput::live);
    const auto first = state->player();
    auto other = ScriptedCvStreamSession::create(clock);
    state->setSession(other);
    stream(OrbitRotation::identity(), 200);
    EXPECT_NE(state->player(), first);
    EXPECT_EQ(state->player()->output(), OrbitOutput::live);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_NE(other->heldLease(), 0);
    // TearDown() checks only the fixture's own session, so the lease on `other` has to be checked
    // here.
    state.reset();
    settle(200);
    EXPECT_EQ(other->heldLease(), 0);
}

TEST(OrbitStatusText, OutputTroubleWinsOverMissingMotion)
{
    // Both conditions hold here and the output's text wins. `stopped` has no text of its own, so
    // missing motion shows through below.
    EXPECT_EQ(orbitStatusText(OrbitOutput::busy, true), QStringLiteral("CV outputs in use"));
    EXPECT_EQ(orbitStatusText(OrbitOutput::disconnected, false),
              QStringLiteral("Vesk disconnected"));
    EXPECT_EQ(orbitStatusText(OrbitOutput::stopped, true), QStringLiteral("Motion unavailable"));
    EXPECT_EQ(orbitStatusText(OrbitOutput::live, false), QString());
}

} // namespace
} // namespace vesk::test
