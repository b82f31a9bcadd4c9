// The Theremin page state over a scripted CV stream session in virtual time, with depth frames
// produced through the in-process messenger and a settable window visibility.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/channel_error.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/preferences/memory_preference_store.h"
#include "screens/apps/theremin/theremin_page_state.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test {
namespace {

// The producing side of the depth channel, as a platform would install it.
struct DepthProducer {
    // Empty until the first listen, and kept after a cancel. Tests that send through it need the
    // state to have listened first.
    std::optional<EventSink> sink;
    int listens = 0;
    int cancels = 0;

    // The handlers capture this object's address, so it must stay in place for as long as the
    // channel can call them.
    void install(const std::shared_ptr<ChannelMessenger>& platform)
    {
        EventChannel(thereminDepthChannel, platform)
            .setStreamHandler(EventStreamHandler{[this](ChannelValue, EventSink s) {
                                                     // Each listen replaces the sink, so after a restart
                                                     // the frames go to the newest stream.
                                                     ++listens;
                                                     sink = std::move(s);
                                                 },
                                                 [this](ChannelValue) { ++cancels; }});
    }
    // A hand-sized region of 30 pixels at `depth`, the rest empty.
    void hand(uint16_t depth) const
    {
        // The frame holds 864 depth values of two bytes each, and the zero fill leaves every pixel
        // without a depth.
        QByteArray bytes(864 * 2, '\0');
        // Only the first 30 values get the depth, written as little endian whatever the host's
        // byte order is.
        for (int i = 0; i < 30; ++i) {
            qToLittleEndian<uint16_t>(depth, bytes.data() + 2 * i);
        }
        // A frame is a list of a boolean and the bytes. The state treats a value of another shape
        // as an interruption.
        sink->success(
            ChannelValue::list({ChannelValue::boolean(false), ChannelValue::bytes(bytes)}));
    }
};

// The tests call makeState themselves instead of getting a state from SetUp, because some must
// first hide the window or leave the tutorial flag unset. Nothing moves until a test calls settle
// or advances the clock.
class ThereminPageStateTest : public ::testing::Test {
protected:
    // The channel handler must be in place before the state starts, because a visible window makes
    // it listen straight away.
    void SetUp() override { producer.install(platform); }
    void TearDown() override
    {
        // The state goes first, while the clock and session still exist. The virtual second after
        // it gives the player time to stop and hand back its lease before the checks.
        state.reset();
        clock->advance(1'000);
        drainEvents();
        // The lease is checked only while the session is connected; a test that drops the
        // connection skips this part.
        if (session->isConnected()) {
            EXPECT_EQ(session->heldLease(), 0);
        }
        EXPECT_FALSE(session->overlapped());
    }

    // With seen left true the tutorial flag is stored before the state is built, so the tutorial
    // stays closed. With false the store is left empty and the state behaves as on a first visit.
    void makeState(bool seen = true)
    {
        if (seen) {
            runTask(store->setBool(key(), true));
        }
        // The frames are passed as a function, so the state can ask for them again each time
        // listening restarts. The visibility is passed as a plain pointer and must outlive the
        // state.
        state = std::make_unique<ThereminPageState>(
            session, [this] { return inputs.depthFrames(); }, clock,
            GuidePreference::create(key(), store), &visibility);
        state->start();
        settle();
    }
    static QString key() { return QString::fromLatin1(GuidePreference::thereminTutorialSeen); }
    // Time moves in steps of 10 ms with the event queue drained after each, so work queued by one
    // timer runs before the next step. The duration is rounded up to whole steps: 25 ms takes
    // three, at t = 0, 10 and 20.
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            drainEvents();
        }
    }
    // Returns the first frame of the newest write, in mV: entries 0 to 3 come from the pad, and 4
    // to 7 are the note and the degrees above it. It is empty when nothing was written, so a test
    // may index it only after a write.
    std::vector<int64_t> lastSent() const
    {
        const auto writes = session->requestsOf(CvRequestKind::write);
        return writes.empty() ? std::vector<int64_t>{} : writes.back().frames.front();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    // The producer sits on the platform side and the inputs on the application side of one
    // messenger, so frames travel the whole channel path.
    std::shared_ptr<ChannelMessenger> platform = InProcessMessenger::platformSide(messenger);
    InstrumentInputs inputs{InProcessMessenger::applicationSide(messenger)};
    DepthProducer producer;
    SettableVisibility visibility;
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    // Declared last so that it is destroyed first, before the inputs and the visibility it refers
    // to.
    std::unique_ptr<ThereminPageState> state;
};

TEST_F(ThereminPageStateTest, DepthFramesDriveTheNoteAndTheFrame)
{
    makeState();
    EXPECT_EQ(producer.listens, 1);
    EXPECT_EQ(state->player()->output(), ThereminOutput::live);
    EXPECT_EQ(state->noteLabel(), QStringLiteral("C4"));
    EXPECT_FALSE(state->tutorialVisible());
    // The first frame: the pad at (0, 0), the root and the three degrees above it.
    EXPECT_EQ(lastSent(), (std::vector<int64_t>{0, 0, 0, 0, 0, 167, 333, 417}));

    QSignalSpy pitch(state.get(), &ThereminPageState::pitchChanged);
    // 500 mm is the top of two octaves: degree 14, C6.
    producer.hand(500);
    settle();
    // The major scale has seven degrees an octave, so the top of two octaves is degree 14, which
    // is 24 semitones above the root.
    EXPECT_EQ(state->degree(), 14);
    EXPECT_EQ(state->note(), 24);
    EXPECT_EQ(state->noteLabel(), QStringLiteral("C6"));
    EXPECT_GE(pitch.count(), 1);
    // Notes go out at 1000 mV an octave, so 24 semitones give 2000 mV. The first frame's 167, 333
    // and 417 are 2, 4 and 5 semitones, rounded.
    EXPECT_EQ(lastSent()[4], 2000);
}

TEST_F(ThereminPageStateTest, PlaysOnlyWhileTheWindowIsShownAndNotAfterThePop)
{
    visibility.setHidden(true);
    makeState();
    EXPECT_EQ(producer.listens, 0);
    EXPECT_EQ(state->player()->output(), ThereminOutput::stopped);
    // While hidden, the page doesn't even ask for the outputs, so they stay free for others.
    EXPECT_TRUE(session->requestsOf(CvRequestKind::lease).empty());

    visibility.setHidden(false);
    settle();
    EXPECT_EQ(producer.listens, 1);
    EXPECT_EQ(state->player()->output(), ThereminOutput::live);

    visibility.setHidden(true);
    settle();
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_FALSE(state->depthListening());
    EXPECT_EQ(state->player()->output(), ThereminOutput::stopped);
    // Hiding the window gives the lease back as well as cancelling the depth stream.
    EXPECT_EQ(session->heldLease(), 0);

    // Shown and hidden again at once: the start waits for the stop, then the stop wins.
    visibility.setHidden(false);
    visibility.setHidden(true);
    visibility.setHidden(false);
    settle();
    EXPECT_EQ(state->player()->output(), ThereminOutput::live);
    // The first show listened once, and both shows in the quick sequence listened again, even the
    // one hidden before any time passed.
    EXPECT_EQ(producer.listens, 3);

    state->leaving();
    settle();
    EXPECT_EQ(state->player()->output(), ThereminOutput::stopped);
    // After leaving, the same hide and show that restarted playing above must have no effect.
    visibility.setHidden(true);
    visibility.setHidden(false);
    settle();
    EXPECT_FALSE(state->depthListening());
    EXPECT_EQ(state->player()->output(), ThereminOutput::stopped);
}

TEST_F(ThereminPageStateTest, FirstVisitOpensTheTutorialAndStoresTheFlag)
{
    makeState(false);
    EXPECT_TRUE(state->tutorialVisible());
    // The tutorial does not stop playing.
    EXPECT_EQ(state->player()->output(), ThereminOutput::live);
    // The flag is already stored while the tutorial is still open, so it doesn't depend on the
    // user closing it.
    EXPECT_EQ(runTask(store->getBool(key())), std::optional<bool>(true));
    state->closeTutorial();
    EXPECT_FALSE(state->tutorialVisible());

    // The help button later opens it again and releases the pad's pointer.
    ASSERT_TRUE(state->padPressed(3, 1, QPointF(10, 10), QSizeF(100, 100)));
    state->openTutorial();
    EXPECT_TRUE(state->tutorialVisible());
    // Were pointer 3 still tracked, the pad would ignore every later press by another pointer.
    EXPECT_FALSE(state->activePointer());
}

TEST_F(ThereminPageStateTest, CameraErrorsSetTheStatusAndAResumeClearsIt)
{
    struct Case {
        const char* name;
        std::function<void(const EventSink&)> send;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"permission", [](const EventSink& s) { s.error(QStringLiteral("permission")); },
         QStringLiteral("Allow camera access in Settings")},
        {"unavailable",
         [](const EventSink& s) {
             s.error(QStringLiteral("unavailable"), QStringLiteral("no camera"));
         },
         QStringLiteral("Front depth camera unavailable")},
        {"other code", [](const EventSink& s) { s.error(QStringLiteral("permissions")); },
         QStringLiteral("Depth capture interrupted")},
        {"end of stream", [](const EventSink& s) { s.endOfStream(); },
         QStringLiteral("Depth capture interrupted")},
    };
    makeState();
    // The cases run one after another on the same state, so each must end with listening restarted
    // for the next. The code "permissions" differs from "permission" by one letter and shows that
    // codes must match exactly.
    for (const auto& c : cases) {
        ASSERT_TRUE(producer.sink) << c.name;
        // The sink is read afresh each time, because the restart at the end of the previous case
        // replaced it.
        c.send(*producer.sink);
        settle();
        EXPECT_EQ(state->statusText(), c.expected) << c.name;
        EXPECT_FALSE(state->depthListening()) << c.name;
        // Starting again clears the text.
        visibility.setHidden(true);
        // Hiding alone clears the text, at once and without a settle.
        EXPECT_EQ(state->statusText(), QString()) << c.name;
        visibility.setHidden(false);
        settle();
        EXPECT_TRUE(state->depthListening()) << c.name;
        EXPECT_EQ(state->statusText(), QString()) << c.name;
    }
    // A value that does not fit the frame shape also interrupts.
    producer.sink->success(ChannelValue::integer(3));
    settle();
    EXPECT_EQ(state->statusText(), QStringLiteral("Depth capture interrupted"));
}

TEST(ThereminErrorText, NoHandlerAtAllMeansUnavailable)
{
    // A listen that nobody handles fails with NotImplemented, which gets the text of a missing
    // camera, not that of an interruption.
    EXPECT_EQ(thereminErrorText(std::make_exception_ptr(
                  NotImplemented(thereminDepthChannel, QStringLiteral("listen")))),
              QStringLiteral("Front depth camera unavailable"));
}

TEST(ThereminStatusText, OutputTroubleWinsOverTheCameraText)
{
    const std::optional<QString> camera = QStringLiteral("Allow camera access in Settings");
    // The camera text is set in every case, so the result depends on the output alone. The first
    // four outputs have a text of their own; live, claiming and stopped let the camera text
    // through.
    const std::vector<std::pair<ThereminOutput, QString>> cases = {
        {ThereminOutput::disconnected, QStringLiteral("Vesk disconnected")},
        {ThereminOutput::unsupported, QStringLiteral("CV Stream unavailable")},
        {ThereminOutput::busy, QStringLiteral("CV outputs in use")},
        {ThereminOutput::failed, QStringLiteral("CV output interrupted")},
        {ThereminOutput::live, *camera},
        {ThereminOutput::claiming, *camera},
        {ThereminOutput::stopped, *camera},
    };
    for (const auto& [output, text] : cases) {
        EXPECT_EQ(thereminStatusText(output, camera), text)
            << thereminOutputText(output).toStdString();
    }
    // With no trouble on either side the status is empty.
    EXPECT_EQ(thereminStatusText(ThereminOutput::live, std::nullopt), QString());
}

TEST_F(ThereminPageStateTest, ADisconnectStopsTheDepthInputForGood)
{
    makeState();
    QSignalSpy status(state.get(), &ThereminPageState::statusChanged);
    session->emitConnectionEvent();
    settle();
    EXPECT_EQ(state->statusText(), QStringLiteral("Vesk disconnected"));
    EXPECT_FALSE(state->depthListening());
    EXPECT_GE(status.count(), 1);
    // The same hide and show restarts listening in other tests; here the lost connection keeps it
    // off, and the count of listens stays at 1.
    visibility.setHidden(true);
    visibility.setHidden(false);
    settle();
    EXPECT_FALSE(state->depthListening());
    EXPECT_EQ(producer.listens, 1);
}

TEST_F(ThereminPageStateTest, PadTakesOnePrimaryPointerAndKeepsThePositionOnRelease)
{
    makeState();
    const QSizeF size(200, 100);
    // A secondary button first: nothing moves and nothing is tracked.
    EXPECT_FALSE(state->padPressed(1, 2, QPointF(50, 50), size));
    // The second argument is a mask of buttons: 1 is the primary, 2 the secondary and 3 both. A
    // press with both is refused too, although it includes the primary.
    EXPECT_FALSE(state->padPressed(1, 3, QPointF(50, 50), size));
    EXPECT_EQ(state->pad(), QPointF(0, 0));
    // A pad without extent ignores pointers.
    EXPECT_FALSE(state->padPressed(1, 1, QPointF(0, 0), QSizeF(0, 100)));
    EXPECT_FALSE(state->activePointer());

    ASSERT_TRUE(state->padPressed(1, 1, QPointF(50, 25), size));
    // Positions run from 0 to 1 with y pointing up: 50 / 200 = 0.25 and 1 − 25 / 100 = 0.75.
    EXPECT_EQ(state->pad(), QPointF(0.25, 0.75));
    // A second finger while one is tracked is ignored, also its moves.
    EXPECT_FALSE(state->padPressed(2, 1, QPointF(150, 90), size));
    state->padMoved(2, QPointF(150, 90), size);
    EXPECT_EQ(state->pad(), QPointF(0.25, 0.75));
    // Outside the pad the position is held at the edges.
    state->padMoved(1, QPointF(300, -20), size);
    // Unclamped, this point would be 1.5 across and 1.2 up.
    EXPECT_EQ(state->pad(), QPointF(1.0, 1.0));
    state->padMoved(1, QPointF(100, 50), size);
    // Releasing a pointer that isn't tracked leaves the tracked one in place.
    state->padReleased(2);
    EXPECT_EQ(state->activePointer(), std::optional<int>(1));
    state->padReleased(1);
    EXPECT_FALSE(state->activePointer());
    settle();
    // CV 1 to 4 stay at the last position.
    EXPECT_EQ(state->pad(), QPointF(0.5, 0.5));
    // Half of the pad's range gives 2500 mV. As both axes are at 0.5, this doesn't tell which
    // output follows which axis.
    const auto frame = lastSent();
    EXPECT_EQ(std::vector<int64_t>(frame.begin(), frame.begin() + 4),
              (std::vector<int64_t>{2500, 2500, 2500, 2500}));
    state->padMoved(1, QPointF(0, 0), size);
    // Once released, the pointer's later moves no longer count.
    EXPECT_EQ(state->pad(), QPointF(0.5, 0.5));
}

TEST_F(ThereminPageStateTest, TuningResetsTheDegreeAndRecomputesItFromTheHand)
{
    makeState();
    // No hand yet: the note stays at the new root.
    state->tune(2, -1, -1);
    // The arguments of tune are root, scale and octaves, and −1 leaves a setting as it is. Only
    // the root changes here, so the note becomes 2, a D.
    EXPECT_EQ(state->note(), 2);
    EXPECT_EQ(state->rootName(), QStringLiteral("D"));
    EXPECT_EQ(state->scaleLabel(), QStringLiteral("Major"));
    EXPECT_EQ(state->octaves(), 2);
    state->tune(0, -1, -1);

    producer.hand(300);
    settle();
    const int majorDegree = state->degree();
    EXPECT_GT(majorDegree, 0);
    // Counted before the scale changes, to show below that tuning causes a write of its own
    // without a new depth frame.
    const size_t writes = session->requestsOf(CvRequestKind::write).size();
    // Chromatic: 300 mm is half of the two octaves, 12 semitones up.
    state->tune(-1, static_cast<int>(ThereminScale::chromatic), -1);
    EXPECT_EQ(state->scaleLabel(), QStringLiteral("Chromatic"));
    // The degree is right before any settle, so tune computes it at once from the hand's last
    // distance. In the chromatic scale two octaves have 24 degrees, and half of them is 12.
    EXPECT_EQ(state->degree(), 12);
    EXPECT_EQ(state->note(), 12);
    settle();
    EXPECT_GT(session->requestsOf(CvRequestKind::write).size(), writes);
    EXPECT_EQ(lastSent()[4], 1000);

    state->tune(-1, -1, 3);
    EXPECT_EQ(state->octaves(), 3);
    // Three octaves are 36 semitones, and the same hand at half the range gives 18.
    EXPECT_EQ(state->note(), 18);
}

TEST_F(ThereminPageStateTest, SettingsTexts)
{
    makeState();
    EXPECT_EQ(state->smoothingText(), QStringLiteral("Smoothing  35%"));
    state->setSmoothing(0.126);
    // 0.126 is 12.6 % and is rounded to the nearest whole percent, not cut to 12.
    EXPECT_EQ(state->smoothingText(), QStringLiteral("Smoothing  13%"));
    state->setSmoothing(2.0);
    // Values above 1 are held at 1.
    EXPECT_DOUBLE_EQ(state->smoothing(), 1.0);
    EXPECT_EQ(ThereminPageState::smoothingAnnouncement(0.5), QStringLiteral("50%"));
    EXPECT_EQ(ThereminPageState::rootNames(),
              QStringList({"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}));
    EXPECT_EQ(ThereminPageState::scaleLabels().size(), 7);
    EXPECT_EQ(ThereminPageState::scaleLabels().front(), QStringLiteral("Chromatic"));
    EXPECT_EQ(state->rootName(), QStringLiteral("C"));
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

TEST_F(ThereminPageStateTest, AnotherSessionGetsANewPlayerAfterTheOldOnesDisposal)
{
    makeState();
    const auto oldPlayer = state->player();
    auto other = ScriptedCvStreamSession::create(clock);
    state->setSession(other);
    // The player is replaced at once, though the old one still needs time to give up its lease.
    EXPECT_NE(state->player(), oldPlayer);
    settle(200);
    EXPECT_EQ(session->heldLease(), 0);
    EXPECT_EQ(state->player()->output(), ThereminOutput::live);
    // Exactly one lease request reaches the new session, so the change doesn't start the player
    // twice.
    EXPECT_EQ(other->requestsOf(CvRequestKind::lease).size(), 1U);
    // The depth input started again with the new player.
    EXPECT_TRUE(state->depthListening());
    EXPECT_EQ(producer.listens, 2);
    // TearDown checks only the fixture's own session, so the state is destroyed here to check the
    // other session's lease too.
    state.reset();
    settle(200);
    EXPECT_EQ(other->heldLease(), 0);
}

} // namespace
} // namespace vesk::test
