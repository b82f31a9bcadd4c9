// The CV panel's state over deferred fake operations: summaries, reads and writes, clearing,
// and the learn phases with their guides.

#include "screens/cv/cv_panel_fakes.h"

#include "connection/view_models/error_text.h"
#include "core/protocol/protocol_exception.h"
#include "platform/motion/reduced_motion.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Drives the CV panel's state against fake operations whose answers the tests complete or fail by
// hand, so the states between a request and its reply can be checked too. The fixture wires the
// fakes, the link and the state together. A test usually answers the first read with loadWith,
// acts on the panel, settles the recorded request and calls drainEvents so that waiting coroutines
// resume. The fake appends requests to vectors, so a size tells how many were sent and back() is
// the newest. One table test works without the fixture and checks summary text alone.
CvAssignment make(CvEvent event, int64_t inputs = 2, int64_t channel = 0, int64_t parameter = 0)
{
    CvAssignment a;
    a.event = event;
    a.inputs = inputs;
    a.channel = channel;
    a.parameter = parameter;
    return a;
}

// Puts the usage in the low bits of hidWord beside a set top bit: usage 49 gives 0x80000031. The
// summaries print hidExtra as two 16-bit halves, high half first, so the default reads 045e:028e
// and 0x1 reads 0000:0001.
CvAssignment gamepad(CvEvent event, int64_t usage, int64_t extra = 0x045e028e)
{
    CvAssignment a;
    a.event = event;
    a.hidWord = 0x80000000LL | usage;
    a.hidExtra = extra;
    return a;
}

} // namespace

TEST(CvAssignmentSummaryTest, ReadsEachKindOfAssignment)
{
    CvAssignment voiced = make(CvEvent::notePitch, 2, 3);
    voiced.voice = 2;
    voiced.allocation = CvAllocation::lowest;
    voiced.smoothing = CvSmooth::ms30;
    CvAssignment polyVoice = make(CvEvent::polyAftertouch, 4, 1);
    polyVoice.voice = 1;
    // The inputs and enabled values are bit masks. Inputs 2 with enabled 5 (binary 010 and 101)
    // share no bit, hence "MIDI input disabled"; inputs 7 with enabled 7 share all three, and USB
    // is the one named. Start and clock have inputs 0 and name the sync clock source instead, even
    // with enabled 0.
    struct Case {
        const char* name;
        CvAssignment assignment;
        int64_t enabled;
        // When false, a poly aftertouch assignment loses its input, channel and voice parts and
        // asks for new firmware instead.
        bool polyVoices;
        const char* summary;
    } cases[] = {
        {"unassigned", {}, 7, true, "Unassigned"},
        {"stick axis by name", gamepad(CvEvent::hidStick, 49), 7, true,
         "Gamepad stick · Y · 045e:028e"},
        {"trigger by name", gamepad(CvEvent::hidTrigger, 197, 0x1), 7, true,
         "Gamepad trigger · Brake · 0000:0001"},
        {"axis by number", gamepad(CvEvent::hidStick, 54), 7, true,
         "Gamepad stick · Axis 54 · 045e:028e"},
        {"gate by button number", gamepad(CvEvent::hidButton, 49), 7, true,
         "Gamepad gate · Button 49 · 045e:028e"},
        {"clock divided", make(CvEvent::clock, 0, 0, 4), 7, true,
         "Clock · /4  •  Sync clock source"},
        {"clock multiplied", make(CvEvent::clock, 0, 0, 11), 7, true,
         "Clock · ×3  •  Sync clock source"},
        {"control change on a channel", make(CvEvent::controlChange, 4, 10, 74), 7, true,
         "CC 74  •  TRS  •  Ch 10"},
        {"USB tried first", make(CvEvent::velocity, 7), 7, true,
         "Velocity  •  USB  •  All channels"},
        {"disabled input", make(CvEvent::velocity, 2), 5, true,
         "Velocity  •  MIDI input disabled  •  All channels"},
        {"voice and smoothing", voiced, 7, true,
         "Note Pitch · 1 V/oct  •  USB  •  Ch 3  •  Voice 2 · Lowest First  •  Smooth 30 ms"},
        {"poly aftertouch without voices", polyVoice, 7, false,
         "Poly Aftertouch · Update firmware"},
        {"poly aftertouch with voices", polyVoice, 7, true,
         "Poly Aftertouch  •  TRS  •  Ch 1  •  Voice 1 · Standard"},
        {"start", make(CvEvent::start, 0), 0, true, "Start  •  Sync clock source"},
    };
    for (const Case& c : cases) {
        // The summaries hold characters outside ASCII, so both sides are compared as UTF-8 bytes.
        EXPECT_EQ(assignmentSummary(c.assignment, c.enabled, c.polyVoices).toStdString(),
                  std::string(c.summary))
            << c.name;
    }
}

// Owns one panel with its fakes. Members are destroyed in reverse order of declaration, so the
// state goes before the link it points to, and the link before the fake behind its operations.
class CvPanelStateTest : public ::testing::Test {
protected:
    // Leaves the panel with its first read pending in fake.loads, which the tests answer
    // themselves. One test also calls this by hand to mount a second panel on the same fake.
    void SetUp() override
    {
        ReducedMotion::instance()->setReduced(false);
        link = std::make_unique<CvPanelLink>(fake.operations());
        state = std::make_unique<CvAssignmentsPanelState>();
        fake.panel = state.get();
        state->setEnabledInputs(7);
        // The state gets a plain pointer, so the link has to outlive it.
        state->setLink(link.get());
        state->componentComplete();
    }
    void TearDown() override
    {
        // Settles what a test left pending while the state still exists; the events drained after
        // the reset then run without it.
        fake.finishAll();
        state.reset();
        drainEvents();
        // The setting belongs to a shared instance, so a test that turned it on would otherwise
        // change the tests after it.
        ReducedMotion::instance()->setReduced(false);
    }

    // Answers the newest read, so one must be pending. The answer only reaches the state once the
    // event loop has run.
    void loadWith(Assignments list)
    {
        ASSERT_FALSE(fake.loads.empty());
        fake.loads.back().complete(std::optional<Assignments>(std::move(list)));
        drainEvents();
    }
    // Starts a learn with the guide shown and goes on to the pick phase.
    void pickPhase()
    {
        // Needs a guide that is not hidden: with the hidden flag stored, the learn would skip the
        // confirm phase asserted below.
        state->startLearn();
        drainEvents();
        ASSERT_EQ(state->phase(), CvLearnPhase::confirm);
        fake.guide()->primary();
        ASSERT_EQ(state->phase(), CvLearnPhase::pick);
    }
    void hideGuide() { runTaskHide(); }
    // Stores the flag through the same preference object that the link's operations carry, so the
    // panel under test sees it.
    void runTaskHide()
    {
        auto preference = link->operations().hideGuide;
        // The stored flag is read by the next learn.
        bool done = false;
        // The lambda captures nothing because a coroutine's captures die with the lambda object,
        // while its parameters are kept in the coroutine frame. The flag points to a local, so the
        // coroutine has to finish before this method returns, which the last assertion checks.
        [](std::shared_ptr<GuidePreference> p, bool* flag) -> QCoro::Task<void> {
            co_await p->markSeen(true);
            *flag = true;
        }(preference, &done);
        drainEvents();
        ASSERT_TRUE(done);
    }

    FakeCvOperations fake;
    std::unique_ptr<CvPanelLink> link;
    std::unique_ptr<CvAssignmentsPanelState> state;
};

// Covers the three ways a read can end: no value means the module has no CV assignment, an
// exception gives an error text, and a list gives rows.
TEST_F(CvPanelStateTest, LoadingThenRowsOrUnsupported)
{
    EXPECT_TRUE(state->loading());
    EXPECT_FALSE(state->loaded());
    EXPECT_FALSE(state->learnEnabled());
    fake.loads.back().complete(std::nullopt);
    drainEvents();
    EXPECT_TRUE(state->unsupported());
    EXPECT_FALSE(state->learnEnabled()) << "Learn stays disabled without CV assignment";
    EXPECT_FALSE(state->helpEnabled());

    // Starts another read at once, so back() on the next lines is already the new one.
    state->retryLoad();
    const StateError lost(QStringLiteral("Connection lost. Please reconnect."));
    fake.loads.back().fail(std::make_exception_ptr(lost));
    drainEvents();
    // Only the prefix is spelled out; the rest comes from userErrorText, so a rewording there does
    // not break this test.
    EXPECT_EQ(state->loadErrorText(),
              QStringLiteral("Could not load CV assignments. ") + userErrorText(lost));
    state->retryLoad();
    loadWith(eightUnassigned());
    EXPECT_TRUE(state->loaded());
    EXPECT_EQ(state->rows().size(), 8);
    EXPECT_TRUE(state->learnEnabled());
    EXPECT_FALSE(state->clearAllEnabled()) << "nothing assigned";
}

TEST_F(CvPanelStateTest, RowTapTogglesTheSelection)
{
    loadWith(eightUnassigned());
    state->tapRow(2);
    EXPECT_EQ(state->selectedOutput(), 2);
    state->tapRow(2);
    EXPECT_EQ(state->selectedOutput(), -1) << "tapping the selected row closes its editor";
    state->tapRow(8);
    state->tapRow(-1);
    // The two recorded selections are the one that opened output 2 and the one that closed it.
    EXPECT_EQ(fake.selections.size(), 2u) << "outputs outside 0..7 are ignored";
}

TEST_F(CvPanelStateTest, AFailedEditorWriteKeepsTheRowsAndTheError)
{
    Assignments list = eightUnassigned();
    list[1] = make(CvEvent::velocity);
    loadWith(list);
    state->tapRow(1);
    CvEditorLink* editorLink = state->editorLink(1);
    ASSERT_NE(editorLink, nullptr);
    bool failed = false;
    // Runs up to the write's first suspension when called, which is why the request can be checked
    // before any events are drained. The exception is caught inside, as nobody awaits this task.
    [](CvEditorLink* l, bool* flag) -> QCoro::Task<void> {
        try {
            co_await l->write(make(CvEvent::pitchBend));
        } catch (...) {
            *flag = true;
        }
    }(editorLink, &failed);
    ASSERT_EQ(fake.sets.size(), 1u);
    EXPECT_TRUE(state->busy());
    fake.sets.back().result.fail(std::make_exception_ptr(CommandException(4)));
    drainEvents();
    EXPECT_TRUE(failed) << "the editor sees the failure and offers Retry";
    EXPECT_FALSE(state->busy());
    // The failure itself starts this read, without a call to retryLoad.
    EXPECT_TRUE(state->loading()) << "a fresh read runs";
    EXPECT_TRUE(state->loaded()) << "the last rows stay meanwhile";
    EXPECT_EQ(state->selectedOutput(), 1);
    // The row still asks for its editor, so the user's place is kept while the new read is
    // pending.
    EXPECT_EQ(state->rows()[1].toMap()[QStringLiteral("editorShown")], true);
}

// Follows one open editor through a change made elsewhere, a second change during the read, the
// panel's own write, and a read that fails.
TEST_F(CvPanelStateTest, AChangeElsewhereIsReadBeforeAnythingIsWritten)
{
    // An editor write that reports whether the panel refused it.
    const auto editorWrite = [this](int output, CvAssignment a, bool* refused) {
        // A refusal arrives as a StateError from the editor link, before any request reaches the
        // fake. An accepted write leaves the flag as it was.
        [](CvEditorLink* l, CvAssignment a, bool* flag) -> QCoro::Task<void> {
            try {
                co_await l->write(std::move(a));
            } catch (const StateError&) {
                *flag = true;
            }
        }(state->editorLink(output), std::move(a), refused);
        drainEvents();
    };
    Assignments before = eightUnassigned();
    before[4] = make(CvEvent::notePitch, 2, 0, 60);
    loadWith(before);
    state->tapRow(4);
    // Kept to compare later: a different key after the reload shows that the editor does not go on
    // with values from the old list.
    const QString editorKey = state->editorKey();

    emit link->assignmentsChanged();
    drainEvents();
    EXPECT_TRUE(state->loading());
    // Stale and loaded hold together here: there are rows to show, but they may not be edited,
    // tapped, cleared or learned to.
    EXPECT_TRUE(state->stale());
    EXPECT_TRUE(state->loaded()) << "the rows stay on screen while they are read again";
    EXPECT_TRUE(state->editorDisabled());
    EXPECT_FALSE(state->rowsTappable());
    EXPECT_FALSE(state->rowClearEnabled());
    EXPECT_FALSE(state->learnEnabled());
    EXPECT_FALSE(state->helpEnabled());
    bool refused = false;
    editorWrite(4, make(CvEvent::notePitch, 2, 0, 61), &refused);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(fake.sets.empty()) << "nothing is written from the outdated list";

    // A second change while the first read runs: only the later read counts.
    emit link->assignmentsChanged();
    drainEvents();
    // The three are the read from SetUp and one for each change signal, so index 1 is the
    // overtaken read.
    ASSERT_EQ(fake.loads.size(), 3u);
    Assignments after = eightUnassigned();
    after[4] = make(CvEvent::controlChange, 2, 0, 4);
    // Answers the overtaken read with the old list. Were it accepted, the panel would stop being
    // stale while showing rows from before the second change.
    fake.loads[1].complete(std::optional<Assignments>(before));
    drainEvents();
    EXPECT_TRUE(state->stale());
    // Answers index 2, the read started by the latest change, and only this one lifts the stale
    // state.
    loadWith(after);
    EXPECT_FALSE(state->stale());
    EXPECT_EQ(state->assignmentAt(4).assignment, after[4]);
    EXPECT_NE(state->editorKey(), editorKey) << "the open editor starts from the module's list";
    EXPECT_FALSE(state->editorDisabled());

    // The panel's own write announces itself too: its reply is the newer list, no read follows.
    editorWrite(4, make(CvEvent::controlChange, 2, 0, 5), &refused);
    ASSERT_EQ(fake.sets.size(), 1u);
    // Sent while the write is still pending, which is how the panel can tell its own change from
    // one made elsewhere.
    emit link->assignmentsChanged();
    drainEvents();
    EXPECT_FALSE(state->loading());
    Assignments written = after;
    written[4] = make(CvEvent::controlChange, 2, 0, 5);
    fake.sets.back().result.complete(written);
    drainEvents();
    EXPECT_FALSE(state->stale());
    EXPECT_EQ(state->assignmentAt(4).assignment, written[4]);

    // A read that fails after a change shows the error without the outdated rows.
    emit link->assignmentsChanged();
    drainEvents();
    fake.loads.back().fail(std::make_exception_ptr(CommandException(4)));
    drainEvents();
    // Unlike a failed write, which keeps the last rows, a failed read after a change drops them.
    // With no rows left, nothing is stale either.
    EXPECT_FALSE(state->loaded());
    EXPECT_FALSE(state->stale());
    EXPECT_FALSE(state->loadErrorText().isEmpty());
}

TEST_F(CvPanelStateTest, ClearingSweepsUnlessMotionIsReduced)
{
    Assignments list = eightUnassigned();
    list[3] = make(CvEvent::velocity);
    list[4] = make(CvEvent::noteGate);
    loadWith(list);
    state->tapRow(3);
    state->clearOutput(3);
    EXPECT_EQ(state->clearingOutput(), 3);
    // The editor is hidden as soon as the clear starts, though the selection itself is only
    // dropped after the reply.
    EXPECT_EQ(state->rows()[3].toMap()[QStringLiteral("editorShown")], false);
    Assignments cleared = list;
    // A default-constructed assignment is an unassigned output.
    cleared[3] = {};
    fake.sets.back().result.complete(cleared);
    drainEvents();
    EXPECT_EQ(state->sweepOutput(), 3);
    EXPECT_EQ(state->selectedOutput(), -1) << "the cleared output's editor closes";
    // Moves the animation by hand, so the test does not wait in real time. The 120 ms must lie
    // inside kCvSweepMs for the progress to be strictly between 0 and 1.
    state->clearSweep().animation()->setCurrentTime(120);
    EXPECT_GT(state->sweepProgress(), 0.0);
    EXPECT_LT(state->sweepProgress(), 1.0);
    // Reaching the full duration ends the animation, and the sweep output is then reset.
    state->clearSweep().animation()->setCurrentTime(static_cast<int>(kCvSweepMs));
    drainEvents();
    EXPECT_EQ(state->sweepOutput(), -1);

    ReducedMotion::instance()->setReduced(true);
    state->clearOutput(4);
    // Output 4 held the last assignment, so this reply leaves nothing for clear all to do.
    Assignments none = eightUnassigned();
    fake.sets.back().result.complete(none);
    drainEvents();
    EXPECT_EQ(state->sweepOutput(), -1) << "no sweep with reduced motion";
    EXPECT_FALSE(state->clearAllEnabled());
}

TEST_F(CvPanelStateTest, FailedClearsReportInASnackBar)
{
    Assignments list = eightUnassigned();
    list[0] = make(CvEvent::velocity);
    loadWith(list);
    state->clearOutput(0);
    state->clearOutput(9);
    ASSERT_EQ(fake.sets.size(), 1u) << "busy, and 9 is no output";
    fake.sets.back().result.fail(std::make_exception_ptr(CommandException(4)));
    drainEvents();
    // Answers the read that follows the failed clear, so that the panel has current rows again
    // before everything is cleared.
    loadWith(list);
    state->clearAllAssignments();
    const StateError lost(QStringLiteral("Connection lost. Please reconnect."));
    fake.clears.back().fail(std::make_exception_ptr(lost));
    drainEvents();
    ASSERT_EQ(fake.snacks.size(), 2u);
    // Outputs count from 0 in code and from 1 on screen, so output 0 is reported as CV 1.
    EXPECT_EQ(fake.snacks[0],
              QStringLiteral("Could not clear CV 1. Device busy. Disconnect other clients or try "
                             "later."));
    EXPECT_EQ(fake.snacks[1],
              QStringLiteral("Could not clear all CV assignments. ") + userErrorText(lost));
    // A failed clear must also release the output, or its row would go on showing as being
    // cleared.
    EXPECT_EQ(state->clearingOutput(), std::nullopt);
}

TEST_F(CvPanelStateTest, ClearAllClosesTheEditor)
{
    Assignments list = eightUnassigned();
    list[5] = make(CvEvent::velocity);
    loadWith(list);
    state->tapRow(5);
    ASSERT_TRUE(state->clearAllEnabled());
    state->clearAllAssignments();
    fake.clears.back().complete(eightUnassigned());
    drainEvents();
    EXPECT_EQ(state->selectedOutput(), -1);
    EXPECT_EQ(state->sweepOutput(), -1) << "no sweep for clear all";
    EXPECT_FALSE(state->clearAllEnabled());
}

// Walks one learn through its phases in order: confirm, pick, prepare, listen, applying, result,
// ready, and then none.
TEST_F(CvPanelStateTest, GuidedLearnOfOneControl)
{
    loadWith(eightUnassigned());
    pickPhase();
    EXPECT_EQ(fake.guide()->title(), QStringLiteral("Click a CV OUT jack."));
    // In the pick phase a tap chooses the jack and starts the learn on it.
    state->tapRow(6);
    EXPECT_EQ(state->selectedOutput(), 6);
    EXPECT_EQ(state->phase(), CvLearnPhase::prepare);
    EXPECT_EQ(state->learnOutputs(), (std::vector<int64_t>{6}));
    ASSERT_EQ(fake.learns.size(), 1u);
    // The learn operation reports back through these callbacks: armed moves the panel from prepare
    // to listen, and cancelled lets the operation ask whether it should stop.
    fake.learns.back().callbacks.armed();
    EXPECT_EQ(state->phase(), CvLearnPhase::listen);
    EXPECT_FALSE(fake.learns.back().callbacks.cancelled());
    // A list with one assignment is written with a plain set to the tapped output. Longer lists go
    // through a group placement, as the chord test shows.
    fake.learns.back().result.complete(Assignments{make(CvEvent::controlChange, 2, 1, 74)});
    drainEvents();
    EXPECT_EQ(state->phase(), CvLearnPhase::applying);
    EXPECT_EQ(fake.guide()->phase(), CvLearnPhase::applying);
    state->cancelLearn();
    EXPECT_EQ(state->phase(), CvLearnPhase::applying) << "Stop Learning is ignored while writing";
    ASSERT_EQ(fake.sets.size(), 1u);
    EXPECT_EQ(fake.sets.back().output, 6);
    Assignments written = eightUnassigned();
    written[6] = make(CvEvent::controlChange, 2, 1, 74);
    // Read before the reply, because the written list raises it by one.
    const int64_t generation = state->editorGeneration();
    fake.sets.back().result.complete(written);
    drainEvents();
    EXPECT_EQ(state->editorGeneration(), generation + 1);
    EXPECT_EQ(state->phase(), CvLearnPhase::result);
    // Output 6 is shown as CV 7.
    EXPECT_EQ(fake.guide()->detail(), QStringLiteral("CV 7 · Control Change (CC)"));
    EXPECT_EQ(fake.guide()->title(), QStringLiteral("Control received."));
    fake.guide()->primary();
    EXPECT_EQ(state->phase(), CvLearnPhase::ready);
    EXPECT_EQ(fake.guide()->detail(), QStringLiteral("CV 7 · Control Change (CC)"));
    fake.guide()->primary();
    EXPECT_EQ(state->phase(), std::nullopt);
    EXPECT_EQ(fake.guide(), nullptr);
}

// The guide must describe what was placed and not what was learned, so the two differ here: eight
// assignments are learned but only six outputs are filled.
TEST_F(CvPanelStateTest, AChordReportsTheVoicesActuallyPlaced)
{
    loadWith(eightUnassigned());
    pickPhase();
    state->tapRow(0);
    fake.learns.back().callbacks.noteStarted();
    EXPECT_EQ(fake.guide()->detail(), QStringLiteral("Release all keys to assign voices."));
    Assignments chord(8, make(CvEvent::notePitch));
    fake.learns.back().result.complete(chord);
    drainEvents();
    ASSERT_EQ(fake.groups.size(), 1u);
    // Six outputs make three pitch and gate pairs, hence "3 voices" and "CV 1–6". Counting the
    // eight learned assignments would have given four.
    fake.groups.back().result.complete(CvPlacementResult{eightUnassigned(), {0, 1, 2, 3, 4, 5}});
    drainEvents();
    EXPECT_EQ(fake.guide()->detail(), QStringLiteral("3 voices · Pitch and Gate on CV 1–6"));
    EXPECT_EQ(fake.guide()->title(), QStringLiteral("MIDI Note received."));
    // The placed outputs replace the single jack that was tapped.
    EXPECT_EQ(state->learnOutputs(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
}

// An empty list of outputs in the placement means that no room was found. The kind of the learned
// assignments then selects the message.
TEST_F(CvPanelStateTest, NoRoomForAGroupEndsTheLearn)
{
    struct Case {
        const char* name;
        Assignments learned;
        const char* snack;
    } cases[] = {
        {"stick pair",
         {gamepad(CvEvent::hidStick, 48), gamepad(CvEvent::hidStick, 49)},
         "No free CV OUT for the Y axis."},
        {"chord", {make(CvEvent::notePitch), make(CvEvent::noteGate)}, "No free Pitch/Gate pair."},
    };
    loadWith(eightUnassigned());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below is with the whole list, so messages from the case before must be
        // gone.
        fake.snacks.clear();
        // The case before ended its learn, so each case has to start again from the confirm phase.
        pickPhase();
        state->tapRow(2);
        fake.learns.back().result.complete(c.learned);
        drainEvents();
        fake.groups.back().result.complete(CvPlacementResult{eightUnassigned(), {}});
        drainEvents();
        EXPECT_EQ(state->phase(), std::nullopt);
        EXPECT_EQ(fake.snacks, (std::vector<QString>{QString::fromUtf8(c.snack)}));
    }
}

TEST_F(CvPanelStateTest, AResultAfterCancelIsDropped)
{
    loadWith(eightUnassigned());
    pickPhase();
    state->tapRow(1);
    fake.learns.back().callbacks.armed();
    fake.guide()->cancel();
    EXPECT_EQ(state->phase(), std::nullopt);
    // The phase is already gone, but the operation is still running and learns of the cancel only
    // by asking.
    EXPECT_TRUE(fake.learns.back().callbacks.cancelled());
    fake.learns.back().callbacks.armed();
    EXPECT_EQ(state->phase(), std::nullopt) << "a stale callback does nothing";
    fake.learns.back().result.complete(Assignments{make(CvEvent::velocity)});
    drainEvents();
    // Even a valid result must not be written once the learn was cancelled.
    EXPECT_TRUE(fake.sets.empty());
    EXPECT_EQ(state->phase(), std::nullopt);
}

TEST_F(CvPanelStateTest, FailuresAndEmptyLearnsGoBackToPicking)
{
    loadWith(eightUnassigned());
    pickPhase();
    state->tapRow(1);
    // No value means that the learn ended without an input it can use; this is not an error.
    fake.learns.back().result.complete(std::nullopt);
    drainEvents();
    EXPECT_EQ(state->phase(), CvLearnPhase::pick);
    EXPECT_EQ(fake.guide()->detail(), QStringLiteral("No supported input received."));
    // The learn is still active after the empty result, so another jack can be tapped without
    // starting over.
    state->tapRow(3);
    fake.learns.back().result.fail(std::make_exception_ptr(CommandException(4)));
    drainEvents();
    EXPECT_EQ(state->phase(), CvLearnPhase::pick);
    EXPECT_EQ(fake.guide()->detail(), QStringLiteral("Could not complete Learn. Device busy. "
                                                     "Disconnect other clients or try later."));
}

TEST_F(CvPanelStateTest, HiddenGuideStartsFromTheSelectionOrTheZoomedJack)
{
    loadWith(eightUnassigned());
    hideGuide();
    // A selected output of -1 means none. The first case sets both sources, and the selection 4
    // wins over the zoomed jack 2. No learned value means that the panel waits in the pick phase.
    struct Case {
        const char* name;
        int selected;
        std::optional<int64_t> zoomed;
        std::optional<int64_t> learned;
    } cases[] = {
        {"selected output", 4, 2, 4},
        {"zoomed jack when none is selected", -1, 2, 2},
        {"neither: pick on the model", -1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->setSelectedOutput(c.selected);
        fake.zoomed = c.zoomed;
        // The fake keeps its records across the cases, so only the increase is checked.
        const size_t learnsBefore = fake.learns.size();
        const int overviewsBefore = fake.overviews;
        state->startLearn();
        drainEvents();
        if (c.learned) {
            ASSERT_EQ(fake.learns.size(), learnsBefore + 1);
            // A jack taken from the zoom becomes the selection as well.
            EXPECT_EQ(state->selectedOutput(), *c.learned);
            EXPECT_EQ(state->learnOutputs(), (std::vector<int64_t>{*c.learned}));
            EXPECT_EQ(fake.guide(), nullptr) << "no guide while hidden";
        } else {
            EXPECT_EQ(state->phase(), CvLearnPhase::pick);
            EXPECT_EQ(fake.overviews, overviewsBefore + 1);
        }
        // Ends the learn of this case, so that the next one starts with no phase set.
        state->cancelLearn();
    }
    // "Show Learn guide" shows it again.
    state->startLearn(true);
    drainEvents();
    EXPECT_EQ(state->phase(), CvLearnPhase::confirm);
}

TEST_F(CvPanelStateTest, HiddenLearnSkipsResultAndPicksByFocusRequest)
{
    loadWith(eightUnassigned());
    hideGuide();
    state->startLearn();
    drainEvents();
    ASSERT_EQ(state->phase(), CvLearnPhase::pick);
    // The page selects a jack tapped on the model and raises its counter.
    state->setSelectedOutput(5);
    // The request is a counter: its change starts the learn, while the output comes from the
    // selection set just before. The order of these two calls therefore matters.
    state->setSelectionRequest(state->selectionRequest() + 1);
    EXPECT_TRUE(fake.learns.empty()) << "after the frame";
    drainEvents();
    ASSERT_EQ(fake.learns.size(), 1u);
    EXPECT_EQ(state->learnOutputs(), (std::vector<int64_t>{5}));
    fake.learns.back().result.complete(Assignments{make(CvEvent::velocity)});
    drainEvents();
    ASSERT_NE(fake.guide(), nullptr);
    EXPECT_EQ(fake.guide()->phase(), CvLearnPhase::applying) << "applying has its guide";
    fake.sets.back().result.complete(eightUnassigned());
    drainEvents();
    // With the guide hidden, the learn ends right after the write, without the result and ready
    // phases.
    EXPECT_EQ(state->phase(), std::nullopt);
    EXPECT_EQ(fake.guide(), nullptr);
}

TEST_F(CvPanelStateTest, DestroyedWithAWriteAndALearnPending)
{
    Assignments list = eightUnassigned();
    list[0] = make(CvEvent::velocity);
    loadWith(list);
    state->clearOutput(0);
    // The write is still pending here. Its reply below must find no panel to update and must not
    // touch the destroyed one.
    state.reset();
    fake.sets.back().result.complete(eightUnassigned());
    drainEvents();

    // Mounts a new state and link by hand. The fake is not rebuilt, so the set from the first half
    // still counts at the end.
    SetUp();
    loadWith(eightUnassigned());
    pickPhase();
    state->tapRow(0);
    // Copied so that they can be called after the state is gone, as a late operation would do.
    auto callbacks = fake.learns.back().callbacks;
    state.reset();
    EXPECT_TRUE(callbacks.cancelled()) << "an unmounted panel cancels its learn";
    callbacks.armed();
    fake.learns.back().result.complete(Assignments{make(CvEvent::velocity)});
    drainEvents();
    EXPECT_EQ(fake.sets.size(), 1u) << "only the earlier clear";
}
