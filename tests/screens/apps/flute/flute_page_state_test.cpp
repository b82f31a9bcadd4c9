// The Flute page state over a scripted CV stream session in virtual time, with breath samples
// produced through the in-process messenger and a settable window visibility.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/preferences/memory_preference_store.h"
#include "screens/apps/flute/flute_page_state.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// The producing side of the breath channel, as a platform would install it.
struct BreathProducer {
    // Empty until the first listen. A cancel leaves it set, so a test can still push into a stream
    // the page has dropped.
    std::optional<EventSink> sink;
    int listens = 0;
    int cancels = 0;

    // The handlers capture this object by address, so it must stay alive for as long as a listen
    // or cancel can arrive.
    void install(const std::shared_ptr<ChannelMessenger>& platform)
    {
        EventChannel(fluteBreathChannel, platform)
            .setStreamHandler(EventStreamHandler{[this](ChannelValue, EventSink s) {
                                                     ++listens;
                                                     sink = std::move(s);
                                                 },
                                                 [this](ChannelValue) { ++cancels; }});
    }
    // The sink must be set by an earlier listen, as an empty optional is dereferenced unchecked
    // here. The message is a two-item list, level first and state second.
    void sample(double level, const QString& state) const
    {
        sink->success(
            ChannelValue::list({ChannelValue::floating(level), ChannelValue::text(state)}));
    }
};

// Joins the page state to a scripted session and to both sides of one messenger. Nothing moves by
// itself: a test changes an input, then settle() advances the shared clock and runs the event loop
// until the effects are in.
class FlutePageStateTest : public ::testing::Test {
protected:
    void SetUp() override { producer.install(platform); }
    // The state goes first, then a virtual second passes so that its player can finish disposing
    // and give the lease back. The lease is checked only on a session still connected, which
    // excludes the test that ends the connection.
    void TearDown() override
    {
        state.reset();
        settle(1'000);
        if (session->isConnected()) {
            EXPECT_EQ(session->heldLease(), 0);
        }
        EXPECT_FALSE(session->overlapped());
    }

    // With seen true the preference is written before the state exists, so start() finds the
    // tutorial already shown. With false the store stays empty, which makes this a first visit.
    void makeState(bool seen = true)
    {
        if (seen) {
            runTask(store->setBool(key(), true));
        }
        // The samples are passed as a callable, so the state can ask for the stream again after it
        // has stopped listening. The visibility is passed by plain pointer and has to outlive the
        // state.
        state = std::make_unique<FlutePageState>(
            session, [this] { return inputs.breathSamples(); }, clock,
            GuidePreference::create(key(), store), &visibility);
        state->start();
        settle();
    }
    static QString key() { return QString::fromLatin1(GuidePreference::fluteTutorialSeen); }
    // Steps of 10 ms let work queued by one step run before the clock moves on; a single large
    // jump would not. The default of 50 makes five steps, and a value such as 15 is rounded up to
    // two.
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
    }
    // The last frame of the latest write, which is the newest output, or an empty vector when
    // nothing has been written. Tests that index the result need a write to have happened.
    std::vector<int64_t> lastSent() const
    {
        const auto writes = session->requestsOf(CvRequestKind::write);
        return writes.empty() ? std::vector<int64_t>{} : writes.back().frames.back();
    }
    // The sample is already 50 ms old on return, which the watchdog timings count in. A failed
    // assertion leaves only this helper, and the calling test runs on.
    void breath(double level, const QString& breathState)
    {
        ASSERT_TRUE(producer.sink);
        producer.sample(level, breathState);
        settle();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<ChannelMessenger> platform = InProcessMessenger::platformSide(messenger);
    // The application end of the messenger whose platform end the producer is installed on, so a
    // listen made by the page state reaches the producer.
    InstrumentInputs inputs{InProcessMessenger::applicationSide(messenger)};
    BreathProducer producer;
    SettableVisibility visibility;
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    // Declared last, so it is destroyed before the clock, inputs and visibility it uses.
    std::unique_ptr<FlutePageState> state;
};

TEST_F(FlutePageStateTest, FirstVisitOpensTheTutorialAndStartsNothingUntilItCloses)
{
    makeState(false);
    EXPECT_TRUE(state->tutorialOpen());
    EXPECT_EQ(producer.listens, 0);
    EXPECT_TRUE(session->requestsOf(CvRequestKind::lease).empty());
    EXPECT_EQ(state->bannerText(), QString());
    // The visit is recorded while the tutorial is still open, so it counts as seen even if it is
    // not dismissed.
    EXPECT_EQ(runTask(store->getBool(key())), std::optional<bool>(true));

    state->dismissTutorial();
    settle();
    // Closing the tutorial starts input and output together. The producer has sent no sample yet,
    // hence the permission state and the waiting banner.
    EXPECT_EQ(producer.listens, 1);
    EXPECT_EQ(state->player()->output(), FluteOutput::live);
    EXPECT_EQ(state->breathState(), QStringLiteral("permission"));
    EXPECT_EQ(state->bannerText(), QStringLiteral("Waiting for microphone\u2026"));

    // Opening it again stops input and output.
    state->openTutorial();
    settle();
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_FALSE(state->listening());
    EXPECT_EQ(state->player()->output(), FluteOutput::stopped);
    EXPECT_EQ(state->bannerText(), QString());
}

TEST_F(FlutePageStateTest, HiddenAtOpenStartsNothingUntilShown)
{
    // Hidden before the state is made, so that start() itself meets a hidden window.
    visibility.setHidden(true);
    makeState();
    EXPECT_FALSE(state->tutorialOpen());
    EXPECT_EQ(producer.listens, 0);
    EXPECT_TRUE(session->requestsOf(CvRequestKind::lease).empty());

    // Read before the window is shown, so that the check at the end covers both the start and the
    // stop.
    const int before = state->generation();
    visibility.setHidden(false);
    settle();
    EXPECT_EQ(producer.listens, 1);
    EXPECT_EQ(state->player()->output(), FluteOutput::live);
    EXPECT_TRUE(state->watchdogRunning());

    // A level and a fingering other than zero, so that the zeros after hiding prove a reset.
    breath(0.5, QStringLiteral("ready"));
    state->setHoles(3);
    visibility.setHidden(true);
    settle();
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_EQ(state->player()->output(), FluteOutput::stopped);
    EXPECT_EQ(state->breathState(), QStringLiteral("off"));
    EXPECT_EQ(state->level(), 0.0);
    EXPECT_EQ(state->holes(), 0);
    EXPECT_FALSE(state->watchdogRunning());
    // More than one above the earlier value: showing and then hiding raise it by at least two in
    // all.
    EXPECT_GT(state->generation(), before + 1);
}

TEST_F(FlutePageStateTest, BannerAndLevelFollowTheBreathState)
{
    makeState();
    // The same level of 0.4 is sent in each case, and only ready lets it through. The closing
    // ready shows recovery from an interruption and leaves a level behind for the output check.
    const struct {
        const char* state;
        const char* banner;
        double level;
    } cases[] = {
        {"calibrating", "Calibrating microphone \u00B7 keep quiet", 0.0},
        {"ready", "", 0.4},
        {"denied", "Microphone permission denied \u00B7 enable in Settings", 0.0},
        {"interrupted", "Audio interrupted", 0.0},
        {"ready", "", 0.4},
    };
    for (const auto& c : cases) {
        breath(0.4, QString::fromLatin1(c.state));
        EXPECT_EQ(state->breathState(), QString::fromLatin1(c.state));
        EXPECT_EQ(state->bannerText(), QString::fromUtf8(c.banner)) << c.state;
        EXPECT_DOUBLE_EQ(state->level(), c.level) << c.state;
    }
    // The breath reaches CV 3 and 4.
    EXPECT_EQ(lastSent()[2], 2000);

    // A value that does not fit, an error and the end all read as unavailable.
    producer.sink->success(ChannelValue::list({ChannelValue::text(QStringLiteral("ready"))}));
    settle();
    EXPECT_EQ(state->bannerText(), QStringLiteral("Built-in microphone unavailable"));
    EXPECT_EQ(state->level(), 0.0);
    // Back to ready first, so that the unavailable state after the error comes from the error and
    // not from the malformed value before it.
    breath(0.4, QStringLiteral("ready"));
    producer.sink->error(QStringLiteral("unavailable"));
    settle();
    EXPECT_EQ(state->breathState(), QStringLiteral("unavailable"));
    breath(0.4, QStringLiteral("ready"));
    producer.sink->endOfStream();
    settle();
    EXPECT_EQ(state->breathState(), QStringLiteral("unavailable"));

    // While the output is not live its label shows instead.
    EXPECT_EQ(fluteBannerText(FluteOutput::claiming, false, QStringLiteral("denied")),
              QStringLiteral("Opening CV Stream\u2026"));
    // A true second argument empties the banner, even with the output live and the microphone
    // denied.
    EXPECT_EQ(fluteBannerText(FluteOutput::live, true, QStringLiteral("denied")), QString());
}

TEST_F(FlutePageStateTest, WatchdogTimesOutASilentSourceAfterReadyOrCalibrating)
{
    makeState();
    // No sample at all: the wait goes on.
    settle(3'000);
    EXPECT_EQ(state->breathState(), QStringLiteral("permission"));

    // The second pass starts from the timeout left by the first, so it also shows that a new
    // sample ends a timeout.
    for (const char* lastState : {"ready", "calibrating"}) {
        breath(0.6, QString::fromLatin1(lastState));
        settle(1'000); // 1050 ms since the sample
        EXPECT_EQ(state->breathState(), QString::fromLatin1(lastState));
        // This reaches 1300 ms after the sample. Ticks come every 200 ms, so one must fall between
        // 1100 and 1300 wherever the tick phase lies.
        settle(250); // a 200 ms tick past 1100 ms has come
        EXPECT_EQ(state->breathState(), QStringLiteral("timeout")) << lastState;
        EXPECT_EQ(state->bannerText(), QStringLiteral("Microphone timed out"));
        EXPECT_EQ(state->level(), 0.0);
    }
    // Other states are not timed.
    breath(0.6, QStringLiteral("denied"));
    settle(3'000);
    EXPECT_EQ(state->breathState(), QStringLiteral("denied"));
}

TEST_F(FlutePageStateTest, WithoutAProducerItWaitsForTheMicrophone)
{
    // Nothing answers "listen": no sample, no error, no end.
    EventChannel(fluteBreathChannel, platform).setStreamHandler(EventStreamHandler{});
    makeState();
    // Far past the 1100 ms limit, yet no timeout: without a first sample the state stays at
    // permission, and the output is live regardless.
    settle(5'000);
    EXPECT_TRUE(state->listening());
    EXPECT_EQ(state->breathState(), QStringLiteral("permission"));
    EXPECT_EQ(state->bannerText(), QStringLiteral("Waiting for microphone\u2026"));
    EXPECT_EQ(state->player()->output(), FluteOutput::live);
}

TEST_F(FlutePageStateTest, OutputTroubleStopsTheInputAndKeepsTheLabel)
{
    // Set before the state is made, so that its first claim already finds the outputs taken.
    session->setForeignLease(true);
    makeState();
    EXPECT_EQ(state->player()->output(), FluteOutput::busy);
    // The input does start, and is cancelled once the claim turns out busy.
    EXPECT_EQ(producer.listens, 1);
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_FALSE(state->listening());
    EXPECT_EQ(state->bannerText(), QStringLiteral("CV outputs are in use"));

    // A resume starts both again.
    session->setForeignLease(false);
    // Hiding and showing the window is what makes the page try again.
    visibility.setHidden(true);
    settle();
    visibility.setHidden(false);
    settle();
    EXPECT_EQ(state->player()->output(), FluteOutput::live);
    EXPECT_EQ(producer.listens, 2);

    // A disconnection needs a new session.
    session->emitConnectionEvent();
    settle();
    EXPECT_EQ(state->bannerText(), QStringLiteral("Vesk disconnected"));
    EXPECT_FALSE(state->listening());
    visibility.setHidden(true);
    settle();
    visibility.setHidden(false);
    settle();
    // Still two: the same resume that recovered from a busy output starts nothing on a
    // disconnected session.
    EXPECT_EQ(producer.listens, 2);
    EXPECT_EQ(state->bannerText(), QStringLiteral("Vesk disconnected"));

    // Made on the same clock, so that settle() drives the new session too.
    auto next = ScriptedCvStreamSession::create(clock);
    state->setSession(next);
    settle();
    EXPECT_EQ(producer.listens, 3);
    EXPECT_EQ(state->player()->output(), FluteOutput::live);
    EXPECT_EQ(next->requestsOf(CvRequestKind::lease).size(), 1U);
    // Reset here because TearDown looks at the first session alone, and the lease to check is on
    // the new one.
    state.reset();
    settle(1'000);
    EXPECT_EQ(next->heldLease(), 0);
}

TEST_F(FlutePageStateTest, SampleOfAnOldInputChangesNothing)
{
    makeState();
    breath(0.5, QStringLiteral("ready"));
    // A copy of the sink taken while the stream is live, to send on after the page has let go of
    // it.
    const std::optional<EventSink> old = producer.sink;
    visibility.setHidden(true);
    // Sent with no settle after the hide, so it leaves before the test has run the event loop
    // again. Were it accepted, 0.9 and ready would show below.
    old->success(ChannelValue::list(
        {ChannelValue::floating(0.9), ChannelValue::text(QStringLiteral("ready"))}));
    settle();
    EXPECT_EQ(state->breathState(), QStringLiteral("off"));
    EXPECT_EQ(state->level(), 0.0);
    EXPECT_EQ(state->bannerText(), QStringLiteral("Output off"));
}

TEST_F(FlutePageStateTest, OctaveChangeWhileHoldingHolesMovesThePitchAtOnce)
{
    makeState();
    breath(0.5, QStringLiteral("ready"));
    // Mask 5 has bits 0 and 2 set, so holes 1 and 3 are closed and the last four channels read
    // 5000, 0, 5000, 0.
    state->setHoles(5);
    settle();
    const std::vector<int64_t> held = lastSent();
    ASSERT_EQ(held.size(), 8U);
    EXPECT_EQ((std::vector<int64_t>(held.begin() + 4, held.end())),
              (std::vector<int64_t>{5000, 0, 5000, 0}));
    const size_t writes = session->requestsOf(CvRequestKind::write).size();

    // The two -1 values are out of range and leave root and scale alone, so the octave is all that
    // changes.
    state->tune(-1, -1, 5);
    settle(20);
    ASSERT_GT(session->requestsOf(CvRequestKind::write).size(), writes);
    const std::vector<int64_t> raised = lastSent();
    // From octave 3 to 5 is two octaves at 1000 each, on both pitch channels.
    EXPECT_EQ(raised[0], held[0] + 2000);
    EXPECT_EQ(raised[1], held[1] + 2000);
    EXPECT_EQ(state->octave(), 5);
    // Out of range keeps the field.
    state->tune(12, 6, 6);
    EXPECT_EQ(state->root(), 0);
    EXPECT_EQ(state->scaleIndex(), static_cast<int>(FluteScale::major));
    EXPECT_EQ(state->octave(), 5);
}

TEST_F(FlutePageStateTest, FingeringChartLabelsAndNoteNames)
{
    // Twelve notes to an octave, with the number one below the quotient: 48 / 12 - 1 = 3, 61 is
    // one semitone above C4, and 11 falls in octave -1.
    EXPECT_EQ(fluteNoteName(48), QStringLiteral("C3"));
    EXPECT_EQ(fluteNoteName(61), QStringLiteral("C\u266F4"));
    EXPECT_EQ(fluteNoteName(11), QStringLiteral("B-1"));
    makeState();
    state->openChart();
    const QVariantList tiles = state->fingerings();
    // Four holes give 16 masks. The chart runs from all closed, mask 15, to all open, mask 0.
    ASSERT_EQ(tiles.size(), 16);
    const QVariantMap lowest = tiles.front().toMap();
    EXPECT_EQ(lowest.value(QStringLiteral("mask")).toInt(), 15);
    EXPECT_EQ(lowest.value(QStringLiteral("label")).toString(), QStringLiteral("C3"));
    EXPECT_EQ(lowest.value(QStringLiteral("accessibleName")).toString(),
              QStringLiteral("C3, closed holes 1, 2, 3, 4"));
    const QVariantMap open = tiles.back().toMap();
    EXPECT_EQ(open.value(QStringLiteral("mask")).toInt(), 0);
    EXPECT_TRUE(open.value(QStringLiteral("accessibleName"))
                    .toString()
                    .endsWith(QStringLiteral(", closed holes ")));
    // Labelled with the tuning of the moment the chart opens.
    state->tune(1, static_cast<int>(FluteScale::chromatic), 2);
    EXPECT_EQ(state->fingerings().front().toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("C3"));
    // The labels are a snapshot, so a new tuning appears only after the chart is opened again.
    state->openChart();
    EXPECT_EQ(state->fingerings().front().toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("C\u266F2"));
    EXPECT_EQ(fluteFingeringLabel(5, QStringLiteral("E3")),
              QStringLiteral("E3, closed holes 1, 3"));
}

TEST_F(FlutePageStateTest, RemovalLetsThePlayerSendSilenceFromTheSharedVoice)
{
    makeState();
    breath(0.8, QStringLiteral("ready"));
    // All four holes closed and a strong breath, so that each channel from CV 3 to CV 8 has
    // something to fall silent from.
    state->setHoles(15);
    settle();
    ASSERT_GT(lastSent()[2], 0);
    // A weak pointer, so that the test does not itself keep the voice alive.
    const std::weak_ptr<FluteVoice> voice = state->voice();
    state.reset();
    // The player still holds the voice while its dispose runs.
    EXPECT_FALSE(voice.expired());
    settle(1'000);
    EXPECT_TRUE(voice.expired());
    const std::vector<int64_t> silence = lastSent();
    ASSERT_EQ(silence.size(), 8U);
    // The first two channels carry pitch and are left out of the check; breath and holes must end
    // at zero.
    EXPECT_EQ((std::vector<int64_t>(silence.begin() + 2, silence.end())),
              (std::vector<int64_t>(6, 0)));
    EXPECT_EQ(session->requestsOf(CvRequestKind::release).size(), 1U);
    EXPECT_EQ(producer.cancels, 1);
}

} // namespace
} // namespace vesk::test
