/*
 * Feeds scripted batches of monitor events to a CvLearnRecogniser and checks which assignments the
 * learn ends on, or with which error. Most tests are tables: feedAll() runs one case through a new
 * recogniser until it ends or the batches run out, and describe() turns the actual and expected
 * outcomes into text for comparison. A case that should end is built so that its last batch ends
 * it, which lets the tables catch a learn that stops too early. The final test calls the
 * recogniser directly to follow its filter as a note goes down.
 */
#include "connection/cv_learn/cv_learn_recogniser.h"

#include "learn_messages.h"
#include "platform/vesk_error.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

using namespace vesk;
using namespace vesk::test;

namespace {

// The permissive baseline that cases narrow down. `midiInputs` is a bit mask in which, as the
// expected results show, BLE is 1, USB 2 and TRS 4, so 7 enables all three. `clockSource` is a
// plain number instead: with 1, a start is taken from USB and ignored from BLE and TRS.
const CvLearnSettings everything{.clockSource = 1,
                                 .midiInputs = 7,
                                 .voiceAllocationSupported = true,
                                 .polyAftertouchAllowed = true};

// Returns a changed copy, so `everything` stays the same for the other cases. The parameter is a
// plain function pointer, so only lambdas without captures fit.
CvLearnSettings with(void (*change)(CvLearnSettings&))
{
    CvLearnSettings s = everything;
    change(s);
    return s;
}

// Still listening after the last batch.
struct Listening {};
using Outcome = std::variant<Listening, std::vector<CvAssignment>, QString>;

// `endedAt` is also set while the learn is still listening, where it is just the last batch fed.
// It says something about the ending only when `outcome` is no longer Listening. `candidates`
// counts batches whose step reported a new candidate, not single events.
struct LearnRun {
    Outcome outcome = Listening{};
    size_t endedAt = 0; // index of the batch the learn ended on
    bool noteStarted = false;
    size_t candidates = 0;
};

LearnRun feedAll(const CvLearnSettings& settings, const std::vector<MidiMonitorBatch>& batches)
{
    CvLearnRecogniser recogniser(settings);
    LearnRun run;
    // Feeding stops at the first result or error, so later batches never reach a recogniser that
    // is done, and `endedAt` keeps the index of the batch that ended it.
    for (size_t i = 0; i < batches.size() && std::holds_alternative<Listening>(run.outcome); ++i) {
        run.endedAt = i;
        try {
            const CvLearnStep step = recogniser.feed(batches[i]);
            run.candidates += step.candidateStarted ? 1 : 0;
            if (step.result) {
                run.outcome = *step.result;
            }
        } catch (const VeskError& e) {
            // A thrown error is an outcome like any other here, so tables can expect its exact
            // text next to assignments.
            run.outcome = e.text();
        }
    }
    // Read after the loop, so it is also filled in when the learn ended with an error.
    run.noteStarted = recogniser.noteSource().has_value();
    return run;
}

// Comparing text avoids needing equality on the variant and makes a failure readable. Each
// assignment lists all its fields in order, so a CC 74 learned from USB channel 1 contains "in2
// ch1 p74", and a wrong order of assignments shows up as a difference too.
std::string describe(const Outcome& outcome)
{
    if (std::holds_alternative<Listening>(outcome)) {
        return "listening";
    }
    if (const auto* text = std::get_if<QString>(&outcome)) {
        return text->toStdString();
    }
    std::string out;
    for (const CvAssignment& a : std::get<std::vector<CvAssignment>>(outcome)) {
        out += toString(a.event).toStdString() + " in" + std::to_string(a.inputs) + " ch" +
               std::to_string(a.channel) + " p" + std::to_string(a.parameter) + " " +
               toString(a.smoothing).toStdString() + " v" + std::to_string(a.voice) + " w" +
               std::to_string(a.hidWord) + " x" + std::to_string(a.hidExtra) + "; ";
    }
    return out;
}

std::vector<CvAssignment> one(CvEvent event, int64_t inputs, int64_t channel, int64_t parameter,
                              CvSmooth smoothing, int64_t voice)
{
    return {learned(event, inputs, channel, parameter, smoothing, voice)};
}

// Start and stop are expected with all three inputs and channel 0 whichever source sent them: the
// tables below use these values for a start from USB and for a stop from Link.
const CvAssignment startAssignment = learned(CvEvent::start, 7, 0, 0, CvSmooth::off, 0);
const CvAssignment stopAssignment = learned(CvEvent::stop, 7, 0, 0, CvSmooth::off, 0);
const QString chordsText = QStringLiteral("Update the module firmware to learn chords.");
const QString missedText =
    QStringLiteral("Bad state: MIDI messages were missed. Release all keys and try again.");

struct Case {
    const char* name;
    CvLearnSettings settings;
    std::vector<MidiMonitorBatch> batches;
    Outcome expected;
};

} // namespace

// A note learn ends when the last held note is released. The most notes held at one time, capped
// at four, sets the number of pairs, which is the third argument of notePairs().
TEST(CvLearnRecogniser, NotesAndChordsBecomePitchAndGatePairs)
{
    // In the largest-chord case, 60 and 64 make two held notes, releasing 60 leaves one, and 67
    // makes two again. The last two releases reach zero, so three notes were played but the peak
    // of 2 gives two pairs. The channel survives only if all the notes share it; otherwise it
    // becomes 0. The first note also fixes the source, which is why a BLE note during a USB chord
    // changes nothing.
    const Case cases[] = {
        {"one note on USB channel 3",
         everything,
         {batchOf({{0, noteOn(usb, 3, 64)}}), batchOf({{80, noteOff(usb, 3, 64)}})},
         notePairs(2, 3, 1)},
        {"one note without voice allocation has voice 0",
         with([](CvLearnSettings& s) { s.voiceAllocationSupported = false; }),
         {batchOf({{0, noteOn(trs, 1, 60)}, {10, noteOff(trs, 1, 60)}})},
         notePairs(4, 1, 1, false)},
        {"three held together on one channel keep that channel",
         everything,
         {batchOf({{0, noteOn(ble, 10, 60)}, {1, noteOn(ble, 10, 64)}, {2, noteOn(ble, 10, 67)}}),
          batchOf({{50, noteOff(ble, 10, 60)}, {51, noteOff(ble, 10, 64)}}),
          batchOf({{52, noteOff(ble, 10, 67)}})},
         notePairs(1, 10, 3)},
        {"five notes give four pairs",
         everything,
         {batchOf({{0, noteOn(usb, 1, 60)},
                   {1, noteOn(usb, 1, 61)},
                   {2, noteOn(usb, 1, 62)},
                   {3, noteOn(usb, 1, 63)},
                   {4, noteOn(usb, 1, 64)},
                   {5, noteOff(usb, 1, 60)}}),
          batchOf({{6, noteOff(usb, 1, 61)},
                   {7, noteOff(usb, 1, 62)},
                   {8, noteOff(usb, 1, 63)},
                   {9, noteOff(usb, 1, 64)}})},
         notePairs(2, 1, 4)},
        {"largest chord counts, not the notes overall",
         everything,
         {batchOf({{0, noteOn(usb, 1, 60)},
                   {1, noteOn(usb, 1, 64)},
                   {2, noteOff(usb, 1, 60)},
                   {3, noteOn(usb, 1, 67)},
                   {4, noteOff(usb, 1, 64)},
                   {5, noteOff(usb, 1, 67)}})},
         notePairs(2, 1, 2)},
        {"chord over channels 1 and 2 has channel 0",
         everything,
         {batchOf({{0, noteOn(usb, 1, 60)},
                   {1, noteOn(usb, 2, 64)},
                   {2, noteOff(usb, 1, 60)},
                   {3, noteOff(usb, 2, 64)}})},
         notePairs(2, 0, 2)},
        {"velocity-0 note on releases; releasing a note never held is ignored",
         everything,
         {batchOf({{0, noteOn(usb, 1, 60)}, {1, noteOff(usb, 1, 61)}, {2, noteOn(usb, 1, 60, 0)}})},
         notePairs(2, 1, 1)},
        {"CC 123 releases every held note of the channel",
         everything,
         {batchOf({{0, noteOn(usb, 5, 60)},
                   {1, noteOn(usb, 5, 64)},
                   {2, controlChange(usb, 5, 123, 0)}})},
         notePairs(2, 5, 2)},
        {"CC 120 of another channel releases nothing",
         everything,
         {batchOf({{0, noteOn(usb, 5, 60)}, {1, controlChange(usb, 6, 120, 0)}})},
         Listening{}},
        {"other sources and flagged events do not touch the chord",
         everything,
         {batchOf({{0, noteOn(usb, 1, 60)},
                   {1, noteOn(ble, 1, 62)},
                   {2, monitorWord(usb, 0x90, 64, 100, true)},
                   {3, noteOff(usb, 1, 60)}})},
         notePairs(2, 1, 1)},
        {"a chord without voice allocation is refused",
         with([](CvLearnSettings& s) { s.voiceAllocationSupported = false; }),
         {batchOf({{0, noteOn(usb, 1, 60)},
                   {1, noteOn(usb, 1, 64)},
                   {2, noteOff(usb, 1, 60)},
                   {3, noteOff(usb, 1, 64)}})},
         chordsText},
        {"notes from an input that is not enabled are ignored",
         with([](CvLearnSettings& s) { s.midiInputs = 2; }),
         {batchOf({{0, noteOn(ble, 1, 60)}, {1, noteOff(ble, 1, 60)}})},
         Listening{}},
    };
    for (const Case& c : cases) {
        const LearnRun run = feedAll(c.settings, c.batches);
        EXPECT_EQ(describe(run.outcome), describe(c.expected)) << c.name;
        // Cases that stay listening are left out because they have no common answer: with the CC
        // 120 of another channel a note is still held, while with the disabled input none was ever
        // accepted.
        if (!std::holds_alternative<Listening>(c.expected)) {
            // Fails if the learn ended before the last batch, for example on the first release of
            // a chord instead of the last.
            EXPECT_EQ(run.endedAt, c.batches.size() - 1) << c.name;
            EXPECT_TRUE(run.noteStarted) << c.name;
        }
    }
}

// A controller needs a second look: it is learned only when a message arrives at least 140 ms, by
// the stamps in the events, after the one that made it the candidate. No real time passes, so the
// stamps alone decide.
TEST(CvLearnRecogniser, ControllersSettleOnModuleTimeWhileOtherGesturesEndAtOnce)
{
    const auto cc74 = one(CvEvent::controlChange, 2, 1, 74, CvSmooth::ms30, 0);
    // In the sweep, 1139 is 139 ms after 1000 and too early, and its CC 75 does not replace CC 74;
    // 1140 settles it. Across the wrap, 0xFFFFFFF0 to 0x7C is 16 + 124 = 140 ms. The step from
    // 5000 back to 4000 must count as -1000, because as an unsigned difference it would be far
    // above 140. Channels are the low four bits of the status byte plus one, so 0xE3 is channel 4.
    // In the last case the missed events win over the note off in the same batch, which would
    // otherwise have completed the learn.
    const Case cases[] = {
        {"CC 74 sweep ends at the first message 140 ms after the first",
         everything,
         {batchOf({{1000, controlChange(usb, 1, 74, 1)}, {1100, controlChange(usb, 1, 74, 2)}}),
          batchOf({{1139, controlChange(usb, 1, 75, 3)}}),
          batchOf({{1140, controlChange(usb, 1, 74, 4)}})},
         cc74},
        {"settling counts modulo 2^32",
         everything,
         {batchOf({{0xFFFFFFF0, controlChange(usb, 1, 74)}}),
          batchOf({{0x7C, controlChange(usb, 1, 74)}})},
         cc74},
        {"an earlier stamp does not settle",
         everything,
         {batchOf({{5000, controlChange(usb, 1, 74)}, {4000, controlChange(usb, 1, 74)}})},
         Listening{}},
        {"a note within the settle time switches to note learning",
         everything,
         {batchOf({{0, controlChange(usb, 1, 74)}, {50, noteOn(usb, 2, 60)}}),
          batchOf({{300, controlChange(usb, 1, 74)}, {310, noteOff(usb, 2, 60)}})},
         notePairs(2, 2, 1)},
        {"pitch bend",
         everything,
         {batchOf({{0, monitorWord(trs, 0xE3, 0, 70)}, {140, monitorWord(trs, 0xE3, 0, 71)}})},
         one(CvEvent::pitchBend, 4, 4, 0, CvSmooth::ms30, 0)},
        {"channel aftertouch",
         everything,
         {batchOf({{0, monitorWord(ble, 0xD0, 9)}, {200, monitorWord(ble, 0xD0, 10)}})},
         one(CvEvent::channelAftertouch, 1, 1, 0, CvSmooth::ms30, 0)},
        {"polyphonic aftertouch has voice 1",
         everything,
         {batchOf({{0, monitorWord(usb, 0xA1, 60, 9)}, {140, monitorWord(usb, 0xA1, 60, 9)}})},
         one(CvEvent::polyAftertouch, 2, 2, 0, CvSmooth::ms30, 1)},
        {"polyphonic aftertouch is dropped where the module has no voices for it",
         with([](CvLearnSettings& s) { s.polyAftertouchAllowed = false; }),
         {batchOf({{0, monitorWord(usb, 0xA1, 60, 9)}, {140, monitorWord(usb, 0xA1, 60, 9)}})},
         Listening{}},
        {"program change, CC 120 and up, note off and system messages are not learned",
         everything,
         {batchOf({{0, monitorWord(usb, 0xC0, 5)},
                   {1, controlChange(usb, 1, 121)},
                   {2, noteOff(usb, 1, 60)},
                   {3, noteOn(usb, 1, 60, 0)},
                   {4, monitorWord(usb, 0xF2, 1, 2)},
                   {5, monitorWord(usb, 0xF8)}})},
         Listening{}},
        {"Link messages other than start and stop are not learned",
         everything,
         {batchOf({{0, controlChange(linkSource, 1, 10)}, {300, noteOn(linkSource, 1, 60)}})},
         Listening{}},
        {"a controller on a disabled input is ignored",
         with([](CvLearnSettings& s) { s.midiInputs = 1; }),
         {batchOf({{0, controlChange(usb, 1, 74)}, {500, controlChange(usb, 1, 74)}})},
         Listening{}},
        {"start from the clock source ends at once, ahead of a candidate",
         everything,
         {batchOf({{0, controlChange(usb, 1, 7)}, {10, monitorWord(usb, 0xFA)}})},
         std::vector<CvAssignment>{startAssignment}},
        {"start from an input that is not the clock source is ignored",
         everything,
         {batchOf({{0, monitorWord(ble, 0xFA)}, {1, monitorWord(trs, 0xFC)}})},
         Listening{}},
        {"Link as clock source: stop from source 3",
         with([](CvLearnSettings& s) { s.clockSource = 4; }),
         {batchOf({{0, monitorWord(usb, 0xFC)}, {1, monitorWord(linkSource, 0xFC)}})},
         std::vector<CvAssignment>{stopAssignment}},
        {"Clock IN as clock source: start never learned",
         with([](CvLearnSettings& s) { s.clockSource = 3; }),
         {batchOf({{0, monitorWord(linkSource, 0xFA)},
                   {1, monitorWord(ble, 0xFA)},
                   {2, monitorWord(trs, 0xFA)}})},
         Listening{}},
        {"a flagged start is not learned",
         everything,
         {batchOf({{0, monitorWord(usb, 0xFA, std::nullopt, std::nullopt, true)}})},
         Listening{}},
        {"missed events",
         everything,
         {batchOf({{0, noteOn(usb, 1, 60)}}), batchOf({{1, noteOff(usb, 1, 60)}}, 9, 9, 1)},
         missedText},
    };
    for (const Case& c : cases) {
        const LearnRun run = feedAll(c.settings, c.batches);
        EXPECT_EQ(describe(run.outcome), describe(c.expected)) << c.name;
        if (!std::holds_alternative<Listening>(c.expected)) {
            // For the settling cases this proves the learn did not end on an earlier batch, such
            // as the one stamped 1139.
            EXPECT_EQ(run.endedAt, c.batches.size() - 1) << c.name;
        }
        // Further messages must not announce a new candidate, neither repeats of the same
        // controller nor another one such as the CC 75 in the sweep.
        EXPECT_LE(run.candidates, 1u) << c.name;
    }
}

// A gamepad capture is complete in itself, so each case is a single batch that ends the learn at
// once, with no settle time. The result holds one assignment for each captured word, in the order
// captured, and both halves of a stick pair carry the same extra value.
TEST(CvLearnRecogniser, GamepadCapturesBecomeGamepadAssignments)
{
    constexpr int64_t extra = 0x1234;
    // The two stick words differ only in their last byte, so the pair cases show that two distinct
    // axes are accepted while the same word twice is refused.
    constexpr int64_t stickX = 0x8ABCDE12;
    constexpr int64_t stickY = 0x8ABCDE13;
    constexpr int64_t button = 0xAFFFFF01;
    // A properly encoded note assignment, so the case fails for not being a gamepad word rather
    // than for being malformed.
    const int64_t noteWord = encodeWord(learned(CvEvent::notePitch, 1, 1, 60, CvSmooth::off, 0));
    // The two texts separate a first word that is no gamepad control from a valid one with an
    // unsuitable partner. A button is refused in either position of a pair.
    const QString controlText = QStringLiteral("Bad state: Invalid gamepad control.");
    const QString pairText = QStringLiteral("Bad state: Invalid gamepad stick pair.");
    const Case cases[] = {
        {"button",
         everything,
         {gamepadCapture(button, extra)},
         std::vector{fromWord(button, extra)}},
        {"stick pair, first then second",
         everything,
         {gamepadCapture(stickX, extra, stickY)},
         std::vector{fromWord(stickX, extra), fromWord(stickY, extra)}},
        {"not a gamepad word", everything, {gamepadCapture(noteWord, extra)}, controlText},
        {"stick paired with itself", everything, {gamepadCapture(stickX, extra, stickX)}, pairText},
        {"stick paired with a button",
         everything,
         {gamepadCapture(stickX, extra, button)},
         pairText},
        {"button with a second word",
         everything,
         {gamepadCapture(button, extra, stickY)},
         pairText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(feedAll(c.settings, c.batches).outcome), describe(c.expected)) << c.name;
    }
}

// The filter depends on progress: it starts with the general learn filter and narrows to the notes
// of one source once a note from it is held. A caller therefore has to ask for it again after
// feeding a batch.
TEST(CvLearnRecogniser, AskForTheNotesOfTheLearnedSourceOnceANoteIsDown)
{
    CvLearnRecogniser recogniser(everything);
    EXPECT_EQ(recogniser.filter(), MidiMonitorFilter::cvLearn);
    // The note is not released, so the learn is still open and the filter read below is the one
    // used while waiting for the release.
    recogniser.feed(batchOf({{0, noteOn(trs, 1, 60)}}));
    EXPECT_EQ(recogniser.noteSource(), trs);
    EXPECT_EQ(recogniser.filter(), MidiMonitorFilter::trsNotes);
}
