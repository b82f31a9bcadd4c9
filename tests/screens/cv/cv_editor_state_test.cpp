/*
 * Checks the editor's state with no view: what its fields show, which requests it sends and when,
 * and what it does with their results. The fixture joins a state to a link whose writes are
 * recorded and left pending, and to a clock that moves when a test advances it. A test builds the
 * editor with make(), calls the methods the controls would call, then reads the state and the
 * recorded assignments. Recorded calls outlive a second make(), so their indexes go on counting
 * unless writes.finishAll() comes between.
 */
#include "core/protocol/protocol_exception.h"
#include "screens/cv/cv_editor_fakes.h"
#include "screens/cv/cv_editor_state.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Features of the module firmware, all on by default. Tests fill it by position, so the field
// order matters: {true, true, true, false} is firmware that lacks the clock.
struct Support {
    bool voltageRange = true;
    bool voiceAllocation = true;
    bool polyAftertouchVoices = true;
    bool cvClock = true;
};

// Members are destroyed in reverse order: state, link, then writes. That order must stay, because
// the function from writes.write() keeps a pointer to writes, and the state is given a plain
// pointer to the link.
class CvEditorStateTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so pending coroutines end while the link and the
    // state still exist.
    void TearDown() override { writes.finishAll(); }
    // Replaces the editor with a new one. enabledInputs is a bit mask: TRS is 4, USB 2 and BLE 1,
    // so 7 enables all three.
    void make(const CvAssignment& assignment, int enabledInputs = 7, Support support = {})
    {
        link = std::make_unique<CvEditorLink>(writes.write(), clock);
        state = std::make_unique<CvEditorState>();
        state->setAssignment({assignment});
        state->setEnabledInputs(enabledInputs);
        state->setSupport(support.voltageRange, support.voiceAllocation,
                          support.polyAftertouchVoices, support.cvClock);
        state->setLink(link.get());
        // Called by hand where the QML engine would call it, after the last property is set, so
        // the state starts with a full set of values.
        state->componentComplete();
    }
    // at() throws for a call that was not made, which fails the test. Draining the events lets the
    // waiting coroutine resume, so the effect on the state can be checked on return.
    void complete(size_t call)
    {
        writes.calls.at(call).result.complete();
        drainEvents();
    }
    void fail(size_t call, std::exception_ptr error)
    {
        writes.calls.at(call).result.fail(std::move(error));
        drainEvents();
    }
    // The two words a request encodes to. Comparing them compares what would be sent, even where
    // two assignments spell the same request differently.
    std::pair<int64_t, int64_t> words(size_t call) const
    {
        const CvAssignment& a = writes.calls.at(call).assignment;
        return {encodeWord(a), voltageRangeWord(a)};
    }
    // An entry without a "text" key gives an empty string, so it shows up as a mismatch and is not
    // skipped.
    static QStringList texts(const QVariantList& entries)
    {
        QStringList list;
        for (const QVariant& e : entries) {
            list.append(e.toMap().value(QStringLiteral("text")).toString());
        }
        return list;
    }

    // Shared by each link the fixture builds, so time carries on across make() and does not
    // restart.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DeferredWrites writes;
    std::unique_ptr<CvEditorLink> link;
    std::unique_ptr<CvEditorState> state;
};

// One message for text that is no number and for a number out of range.
const QString numberError = QStringLiteral("Enter a number from 0 to 127.");

} // namespace

TEST_F(CvEditorStateTest, FieldsStartFromTheAssignment)
{
    // 4 | 1 is the mask 5; the source is a single bit taken from it, here 4.
    CvAssignment a = notePitchAssignment(4 | 1, 48);
    a.channel = 5;
    a.voice = 2;
    a.allocation = CvAllocation::lowest;
    a.voltageRange = CvVoltageRange{30, -20};
    // TRS comes before BLE; USB is not in the assignment.
    make(a, 7);
    EXPECT_EQ(state->source(), 4);
    EXPECT_EQ(state->channel(), 5);
    EXPECT_EQ(state->voice(), 2);
    EXPECT_EQ(state->allocation(), CvAllocation::lowest);
    EXPECT_EQ(state->parameterText(), QStringLiteral("48"));
    EXPECT_EQ(state->rangeMax(), 30);
    EXPECT_EQ(state->clockRatio(), 1);
    EXPECT_TRUE(writes.calls.empty());

    // An unassigned output takes the first enabled input; an assignment's input that is not
    // enabled leaves none.
    make(unassignedCvAssignment, 4 | 1);
    EXPECT_EQ(state->source(), 4);
    EXPECT_EQ(state->eventIndex(), -1);
    // 2 & 4 is 0, so the source becomes 0 and does not fall back to the enabled input.
    make(notePitchAssignment(2, 60), 4);
    EXPECT_EQ(state->source(), 0);
    EXPECT_EQ(state->inputIndex(), -1);

    CvAssignment clockAssignment;
    clockAssignment.event = CvEvent::clock;
    clockAssignment.inputs = 7;
    // A clock keeps its ratio in the parameter: 6 is /2, which the state holds as -2, a negative
    // ratio being a divider. In the tests below 9 is ×1 and 12 is ×4.
    clockAssignment.parameter = 6;
    make(clockAssignment);
    EXPECT_EQ(state->clockRatio(), -2);
    EXPECT_EQ(state->clockRatioEntries().at(state->clockRatioIndex()).toMap()["text"],
              QStringLiteral("/2"));
}

// Each row starts from the same voiced note pitch and changes the event once. What fits the new
// event stays and the rest takes its defaults: velocity keeps voice 3, pitch bend drops to voice
// 0, and clock takes all inputs and parameter 9, which is ×1. The voltage range is dropped in
// every row.
TEST_F(CvEditorStateTest, EventChangeRules)
{
    struct Case {
        CvEvent to;
        CvSmooth smooth;
        int64_t voice;
        CvAllocation allocation;
        const char* parameterText;
        int64_t writtenInputs;
        int64_t writtenParameter;
    } cases[] = {
        {CvEvent::controlChange, CvSmooth::ms30, 0, CvAllocation::lowest, "1", 2, 1},
        {CvEvent::pitchBend, CvSmooth::ms30, 0, CvAllocation::lowest, "", 2, 0},
        {CvEvent::channelAftertouch, CvSmooth::ms30, 0, CvAllocation::lowest, "", 2, 0},
        {CvEvent::velocity, CvSmooth::off, 3, CvAllocation::lowest, "", 2, 0},
        {CvEvent::noteGate, CvSmooth::off, 3, CvAllocation::lowest, "", 2, 0},
        {CvEvent::polyAftertouch, CvSmooth::ms30, 3, CvAllocation::lowest, "", 2, 0},
        {CvEvent::clock, CvSmooth::off, 0, CvAllocation::lowest, "", 7, 9},
        {CvEvent::start, CvSmooth::off, 0, CvAllocation::lowest, "", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cvEventLabel(c.to).toStdString());
        CvAssignment a = notePitchAssignment(2, 48);
        a.voice = 3;
        a.allocation = CvAllocation::lowest;
        a.voltageRange = CvVoltageRange{30, -20};
        // Forgets the previous row's write, so that this row's write is calls[0].
        writes.finishAll();
        make(a);
        // A bad number comes first, so that the empty error text below proves the event change
        // clears it.
        state->parameterChanged(QStringLiteral("x"));
        ASSERT_EQ(state->errorText(), numberError);
        state->chooseEvent(static_cast<int>(c.to));
        EXPECT_EQ(state->event(), c.to);
        EXPECT_EQ(state->smooth(), c.smooth);
        EXPECT_EQ(state->voice(), c.voice);
        EXPECT_EQ(state->allocation(), c.allocation);
        EXPECT_EQ(state->voltageRange(), std::nullopt);
        EXPECT_EQ(state->parameterText(), QString::fromLatin1(c.parameterText));
        EXPECT_TRUE(state->errorText().isEmpty());
        ASSERT_EQ(writes.calls.size(), 1u);
        const CvAssignment& w = writes.calls[0].assignment;
        EXPECT_EQ(w.event, c.to);
        EXPECT_EQ(w.inputs, c.writtenInputs);
        EXPECT_EQ(w.parameter, c.writtenParameter);
        EXPECT_EQ(w.smoothing, c.smooth);
        EXPECT_EQ(w.voltageRange, std::nullopt);
        EXPECT_EQ(w.voice, c.voice);
        // With voice 0 the state still remembers the allocation, but the request carries standard:
        // for pitch bend the state says lowest and the write says standard.
        EXPECT_EQ(w.allocation, c.voice ? c.allocation : CvAllocation::standard);
    }
}

// CC 74 gives way to the default note 60 and comes back as 74, not as the default 1 that a note
// pitch assignment gets when it turns into CC.
TEST_F(CvEditorStateTest, EventChangeParameterAndPolyVoice)
{
    CvAssignment cc;
    cc.event = CvEvent::controlChange;
    cc.inputs = 2;
    cc.parameter = 74;
    make(cc);
    state->chooseEvent(static_cast<int>(CvEvent::notePitch));
    EXPECT_EQ(state->parameterText(), QStringLiteral("60"));
    state->chooseEvent(static_cast<int>(CvEvent::controlChange));
    EXPECT_EQ(state->parameterText(), QStringLiteral("74"));

    // Poly aftertouch needs a voice: from a monophonic event it takes voice 1, standard.
    make(notePitchAssignment(2, 60));
    state->chooseEvent(static_cast<int>(CvEvent::polyAftertouch));
    EXPECT_EQ(state->voice(), 1);
    EXPECT_EQ(state->allocation(), CvAllocation::standard);
    // Monophonic is missing from this menu, since it would mean no voice.
    EXPECT_EQ(texts(state->allocationEntries()),
              (QStringList{"Standard", "Lowest First", "Highest First"}));

    // Choosing the event already shown writes nothing.
    const size_t before = writes.calls.size();
    state->chooseEvent(static_cast<int>(CvEvent::polyAftertouch));
    EXPECT_EQ(writes.calls.size(), before);
}

// The pause is 350 ms and a keystroke restarts it. The second key comes at 200, so 349 later the
// clock is at 549, well past 350 from the first key, and still nothing is sent. One more
// millisecond sends 64.
TEST_F(CvEditorStateTest, TypedNumberIsWrittenOncePauseAfterTheLastKeystroke)
{
    make(notePitchAssignment(2, 60));
    state->parameterChanged(QStringLiteral("6"));
    clock->advance(200);
    state->parameterChanged(QStringLiteral("64"));
    clock->advance(349);
    EXPECT_TRUE(writes.calls.empty());
    clock->advance(1);
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.parameter, 64);
    clock->advance(1000);
    EXPECT_EQ(writes.calls.size(), 1u);

    // Leaving the field with the same number sends nothing more.
    state->parameterFocusChanged(false);
    EXPECT_EQ(writes.calls.size(), 1u);
}

// Besides the empty text, these are edges of number parsing: 128 is one past the top, the row of
// nines does not fit in 64 bits, and 4294967360 is 2^32 + 64, which cut to 32 bits would pass as a
// valid 64.
TEST_F(CvEditorStateTest, ABadNumberShowsTheTextAndSendsNothing)
{
    for (const char* text : {"128", "", "99999999999999999999", "4294967360"}) {
        SCOPED_TRACE(text);
        make(notePitchAssignment(2, 60));
        // A good number starts the pause. The bad one has to cancel it, or 12 would be sent when
        // the clock advances.
        state->parameterChanged(QStringLiteral("12"));
        state->parameterChanged(QString::fromLatin1(text));
        EXPECT_EQ(state->errorText(), numberError);
        clock->advance(1000);
        state->parameterFocusChanged(false);
        EXPECT_EQ(state->errorText(), numberError);
        EXPECT_TRUE(writes.calls.empty());
    }
}

// A new request is compared with the last one sent. The test hands the state no new assignment
// after the write, so the repeat of channel 3 must be caught by what was sent, not by what the
// editor was opened with.
TEST_F(CvEditorStateTest, IdenticalRequestsAreNotSentTwice)
{
    make(notePitchAssignment(2, 60));
    state->chooseChannel(3);
    ASSERT_EQ(writes.calls.size(), 1u);
    // Completed first, so that no write is in flight when the repeats come.
    complete(0);
    state->chooseChannel(3);
    state->submit();
    state->parameterFocusChanged(false);
    EXPECT_EQ(writes.calls.size(), 1u);

    // The range at its default is no range: the same request.
    state->setVoltageRange(50, -50);
    EXPECT_EQ(writes.calls.size(), 1u);
    // The range is in tenths of a volt: 40 is +4 V.
    state->setVoltageRange(40, -50);
    ASSERT_EQ(writes.calls.size(), 2u);
    EXPECT_EQ(writes.calls[1].assignment.voltageRange, (CvVoltageRange{40, -50}));

    CvAssignment clockAssignment;
    clockAssignment.event = CvEvent::clock;
    clockAssignment.inputs = 7;
    clockAssignment.parameter = 9;
    make(clockAssignment);
    // The two writes of the first half are still recorded after make(), the second still pending.
    // Clearing them restarts the indexes at 0.
    writes.finishAll();
    // Parameter 9 is already ×1, so nothing changes; ×4 below is 9 + 3 = 12.
    state->chooseClockRatio(1);
    EXPECT_TRUE(writes.calls.empty());
    state->chooseClockRatio(4);
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.parameter, 12);
}

// Opening an assignment and leaving it as it was must not rewrite it. The cases hold values that a
// round trip through the editor's fields could lose: a range, smoothing, a clock ratio, a voice
// with its allocation.
TEST_F(CvEditorStateTest, AnUntouchedEditorSendsNothing)
{
    CvAssignment fader = cvAssignment(CvEvent::controlChange, 2, 0, 4);
    fader.smoothing = CvSmooth::ms15;
    // The default range spelled out. The editor treats it as no range, and that difference alone
    // must not count as a change.
    fader.voltageRange = CvVoltageRange{50, -50};
    CvAssignment clockAssignment = cvAssignment(CvEvent::clock, 7, 0, 10);
    CvAssignment voiced = cvAssignment(CvEvent::noteGate, 2, 0, 0, 3);
    voiced.allocation = CvAllocation::highest;
    const struct {
        const char* name;
        CvAssignment assignment;
    } cases[] = {
        {"note pitch in a range", notePitchAssignment(2, 48, CvVoltageRange{30, -20})},
        {"CC with smoothing and a range", fader},
        {"clock", clockAssignment},
        {"gate of a voice", voiced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.assignment);
        // "Done" on the number field, a focus loss, and re-choosing the shown values.
        state->submit();
        state->parameterFocusChanged(false);
        state->chooseChannel(static_cast<int>(c.assignment.channel));
        clock->advance(1000);
        EXPECT_TRUE(writes.calls.empty());
        EXPECT_FALSE(state->showSaving());
        // The first real change is sent.
        state->chooseChannel(static_cast<int>(c.assignment.channel) + 1);
        // An event without a MIDI channel has no channel change to send, so the check is left out
        // for it.
        if (usesMidiChannel(c.assignment.event)) {
            ASSERT_EQ(writes.calls.size(), 1u);
            CvAssignment expected = c.assignment;
            expected.channel += 1;
            EXPECT_EQ(words(0), std::make_pair(encodeWord(expected), voltageRangeWord(expected)));
        }
        // The next case expects an empty list, and the write above is still pending.
        writes.finishAll();
    }
}

// Retry is submit(). After a success it holds back an identical request, but after a failure the
// same call sends it again, word for word.
TEST_F(CvEditorStateTest, FailureShowsRetryWhichSendsTheSameRequest)
{
    make(notePitchAssignment(2, 60));
    state->chooseChannel(9);
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_TRUE(state->showSaving());
    fail(0, std::make_exception_ptr(CommandException(4)));
    EXPECT_TRUE(state->failed());
    EXPECT_TRUE(state->showRetry());
    EXPECT_FALSE(state->showSaving());
    EXPECT_EQ(state->errorText(),
              QStringLiteral("Could not confirm assignment. Device busy. Disconnect other "
                             "clients or try later."));
    EXPECT_EQ(state->pendingWrites(), 0);

    // The error has to go as soon as the retry is sent, not when it succeeds, so these checks come
    // before complete(1).
    state->submit();
    ASSERT_EQ(writes.calls.size(), 2u);
    EXPECT_EQ(words(1), words(0));
    EXPECT_FALSE(state->failed());
    EXPECT_TRUE(state->errorText().isEmpty());
    EXPECT_TRUE(state->showSaving());
    complete(1);
    EXPECT_FALSE(state->showSaving());
    EXPECT_FALSE(state->showRetry());
}

// Two requests are in flight at once. Each carries the whole assignment, so the second replaces
// the first, and a failure of the first lowers the pending count from 2 to 1 and shows nothing.
TEST_F(CvEditorStateTest, OnlyTheLatestRequestMaySetTheFailure)
{
    make(notePitchAssignment(2, 60));
    state->chooseChannel(2);
    state->chooseChannel(3);
    ASSERT_EQ(writes.calls.size(), 2u);
    EXPECT_EQ(state->pendingWrites(), 2);
    fail(0, std::make_exception_ptr(CommandException(6)));
    EXPECT_FALSE(state->failed());
    EXPECT_TRUE(state->errorText().isEmpty());
    EXPECT_EQ(state->pendingWrites(), 1);
    EXPECT_TRUE(state->showSaving());
    fail(1, std::make_exception_ptr(CommandException(3)));
    EXPECT_TRUE(state->failed());
    EXPECT_EQ(state->errorText(),
              QStringLiteral("Could not confirm assignment. Configuration changed elsewhere. "
                             "Current values loaded; review and retry."));
}

// The menu offers the events the firmware supports, with the assigned event put in front when it
// is not one of them. Such an event is shown but not edited: its rows are hidden and changes to
// them send nothing.
TEST_F(CvEditorStateTest, EventMenusFollowTheFirmware)
{
    struct Case {
        const char* name;
        Support support;
        CvAssignment assignment;
        QStringList entries;
        QString unsupported;
    };
    CvAssignment poly;
    poly.event = CvEvent::polyAftertouch;
    poly.inputs = 2;
    poly.voice = 1;
    CvAssignment clockAssignment;
    clockAssignment.event = CvEvent::clock;
    clockAssignment.inputs = 7;
    clockAssignment.parameter = 9;
    CvAssignment stick;
    stick.event = CvEvent::hidStick;
    stick.hidWord = 0x80000101;
    stick.hidExtra = 0x12345678;
    const QStringList all = {"Note On/Off · Gate",
                             "Note Pitch · 1 V/oct",
                             "Velocity",
                             "Pitch Bend",
                             "Channel Aftertouch",
                             "Poly Aftertouch",
                             "Control Change (CC)",
                             "Clock",
                             "Start",
                             "Stop"};
    // The shorter lists are cut from the full one, which keeps the order: 10 entries, 9 without
    // Clock, 8 without Poly Aftertouch as well.
    QStringList preClock = all;
    preClock.removeAll("Clock");
    QStringList legacy = preClock;
    legacy.removeAll("Poly Aftertouch");
    const Case cases[] = {
        {"clock firmware", {}, notePitchAssignment(2, 60), all, {}},
        {"poly firmware", {true, true, true, false}, notePitchAssignment(2, 60), preClock, {}},
        {"legacy firmware", {true, true, false, false}, notePitchAssignment(2, 60), legacy, {}},
        {"gamepad first", {}, stick, QStringList{"Gamepad stick"} + all, {}},
        {"poly on legacy firmware",
         {true, true, false, false},
         poly,
         QStringList{"Poly Aftertouch"} + legacy,
         "Update the module firmware to assign Poly Aftertouch."},
        {"clock on poly firmware",
         {true, true, true, false},
         clockAssignment,
         QStringList{"Clock"} + preClock,
         "Update the module firmware to assign Clock."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.assignment, 7, c.support);
        EXPECT_EQ(texts(state->eventEntries()), c.entries);
        // An event put in front has index 0; any other has its place in the list, which is 1 for
        // Note Pitch.
        EXPECT_EQ(state->eventIndex(),
                  c.unsupported.isEmpty() && c.assignment.event != CvEvent::hidStick
                      ? c.entries.indexOf(cvEventLabel(c.assignment.event))
                      : 0);
        EXPECT_EQ(state->unsupportedText(), c.unsupported);
        const bool rows = c.unsupported.isEmpty() && c.assignment.event != CvEvent::hidStick;
        EXPECT_EQ(state->showChannel(), rows && c.assignment.event != CvEvent::clock);
        // Changed fields are sent only where the editor shows them.
        state->chooseChannel(5);
        state->chooseClockRatio(4);
        EXPECT_EQ(writes.calls.empty(), !rows);
        writes.finishAll();
    }
}

// A channel event with no source cannot be written, but the editor still follows the choice and
// shows no error. An input that is not enabled cannot be chosen either, so the source stays 0.
TEST_F(CvEditorStateTest, NoEnabledInputChangesTheEventButWritesNothing)
{
    make(notePitchAssignment(2, 60), 0);
    EXPECT_EQ(state->inputHint(), QStringLiteral("No enabled inputs"));
    EXPECT_FALSE(state->inputMenuEnabled());
    for (const QVariant& e : state->inputEntries()) {
        EXPECT_FALSE(e.toMap()["enabled"].toBool());
    }
    state->chooseEvent(static_cast<int>(CvEvent::velocity));
    EXPECT_EQ(state->event(), CvEvent::velocity);
    state->chooseInput(2);
    EXPECT_EQ(state->source(), 0);
    EXPECT_TRUE(writes.calls.empty());
    EXPECT_TRUE(state->errorText().isEmpty());

    // Start, stop and clock need no input.
    state->chooseEvent(static_cast<int>(CvEvent::start));
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.inputs, 7);
}

// This firmware has poly aftertouch voices but no voice allocation: the allocation menu is hidden,
// yet the event still takes voice 1. The request is sent, and the refusal comes back through the
// write as an error the user can read.
TEST_F(CvEditorStateTest, PolyAftertouchWithoutVoiceAllocationFailsVisibly)
{
    make(notePitchAssignment(2, 60), 7, {true, false, true, true});
    EXPECT_FALSE(state->showAllocation());
    state->chooseEvent(static_cast<int>(CvEvent::polyAftertouch));
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.voice, 1);
    fail(0, std::make_exception_ptr(
                UnsupportedOperationError(QStringLiteral("CV voice allocation requires newer "
                                                         "firmware."))));
    EXPECT_EQ(state->errorText(), QStringLiteral("Could not confirm assignment. CV voice "
                                                 "allocation requires newer firmware."));
    EXPECT_TRUE(state->showRetry());
}

// Channel 40 cannot be encoded. Opening it is no failure; the first change tries to encode it and
// shows the error without calling the write. Voice 2 is kept all the same, so the request sent
// once the channel is valid holds both changes.
TEST_F(CvEditorStateTest, AnAssignmentThatDoesNotEncode)
{
    CvAssignment broken = notePitchAssignment(2, 60);
    broken.channel = 40;
    make(broken);
    EXPECT_FALSE(state->failed());
    state->chooseVoice(2);
    EXPECT_TRUE(writes.calls.empty());
    EXPECT_TRUE(state->errorText().startsWith(QStringLiteral("Could not confirm assignment. ")))
        << state->errorText().toStdString();
    state->chooseChannel(4);
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.voice, 2);
}

// Monophonic is voice 0 and hides the voice menu. Choosing an allocation from there takes voice 1,
// and going back to Monophonic, chosen with -1, resets the voice and the written allocation
// together.
TEST_F(CvEditorStateTest, AllocationAndVoiceMenus)
{
    make(notePitchAssignment(2, 60));
    EXPECT_TRUE(state->showAllocation());
    EXPECT_FALSE(state->showVoice());
    EXPECT_EQ(texts(state->allocationEntries()).first(), QStringLiteral("Monophonic"));
    EXPECT_EQ(state->allocationIndex(), 0);
    state->chooseAllocation(static_cast<int>(CvAllocation::highest));
    EXPECT_EQ(state->voice(), 1);
    EXPECT_TRUE(state->showVoice());
    state->chooseVoice(5);
    // The allocation choice was the first write, with voice 1; the voice choice is the second.
    ASSERT_EQ(writes.calls.size(), 2u);
    EXPECT_EQ(writes.calls[1].assignment.voice, 5);
    EXPECT_EQ(writes.calls[1].assignment.allocation, CvAllocation::highest);
    state->chooseAllocation(-1);
    EXPECT_EQ(state->voice(), 0);
    ASSERT_EQ(writes.calls.size(), 3u);
    EXPECT_EQ(writes.calls[2].assignment.allocation, CvAllocation::standard);
}

// During a drag the text follows the handle but nothing is sent. The release sends one write with
// the last step, 4, which is 60 ms. A move outside a drag is sent at once: step 5 is 120 ms.
TEST_F(CvEditorStateTest, SmoothIsWrittenOnReleaseAndOnKeyboardSteps)
{
    CvAssignment bend;
    bend.event = CvEvent::pitchBend;
    bend.inputs = 2;
    make(bend);
    EXPECT_EQ(state->smoothText(), QStringLiteral("Off"));
    state->setSmoothDragging(true);
    state->smoothMoved(2);
    state->smoothMoved(4);
    EXPECT_EQ(state->smoothText(), QStringLiteral("60 ms"));
    EXPECT_TRUE(writes.calls.empty());
    state->setSmoothDragging(false);
    ASSERT_EQ(writes.calls.size(), 1u);
    EXPECT_EQ(writes.calls[0].assignment.smoothing, CvSmooth::ms60);
    state->smoothMoved(5);
    ASSERT_EQ(writes.calls.size(), 2u);
    EXPECT_EQ(writes.calls[1].assignment.smoothing, CvSmooth::ms120);
}

// Disabled before the number is typed, so neither the end of the pause nor the loss of focus may
// send it.
TEST_F(CvEditorStateTest, DisabledWritesNothing)
{
    make(notePitchAssignment(2, 60));
    state->setDisabled(true);
    state->chooseChannel(4);
    state->parameterChanged(QStringLiteral("61"));
    clock->advance(1000);
    state->parameterFocusChanged(false);
    EXPECT_TRUE(writes.calls.empty());
    EXPECT_FALSE(state->menusEnabled());
}

// Needs no state object, since all of this is static. Available heights of 200 and 0 both give 64,
// so the popup keeps a smallest height even when there is no room.
TEST(CvEditorMenus, PopupHeightAndFixedLists)
{
    struct Case {
        qreal available;
        qreal height;
    } cases[] = {{800, 280}, {600, 258}, {200, 64}, {0, 64}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CvEditorState::menuPopupHeightFor(c.available), c.height) << c.available;
    }
    const auto& ratios = CvEditorState::clockRatioEntryList();
    // Seven entries come before ×1 at index 7 and seven after it, 15 in all.
    ASSERT_EQ(ratios.size(), 15u);
    EXPECT_EQ(ratios.front(), (CvEditorState::Entry{QStringLiteral("/8"), -8}));
    EXPECT_EQ(ratios[7], (CvEditorState::Entry{QStringLiteral("\u00D71"), 1}));
    const auto& channels = CvEditorState::channelEntryList();
    // "All channels" sits in front of the 16 channels, so index 16 is Ch 16.
    ASSERT_EQ(channels.size(), 17u);
    EXPECT_EQ(channels.front().first, QStringLiteral("All channels"));
    EXPECT_EQ(channels.back(), (CvEditorState::Entry{QStringLiteral("Ch 16"), 16}));
}
