/*
 * Tests how the assignment of a CV output is packed into a 32-bit word with a second word beside
 * it, and how commands and outputs are picked for it. Expected words are written as sums of
 * shifted fields, so an encoder and a decoder that are wrong in the same way still fail. After the
 * word tests comes the negotiation, which steps down through the read commands for older modules
 * and records the result in support flags. Those flags decide the write command and its keys, and
 * the last tests cover the search for free outputs.
 */
#include "core/models/cv_assignment.h"

#include "platform/vesk_error.h"
#include "support/cv_assignments.h"
#include "support/failure_text.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::cvAssignment;
using vesk::test::errorOf;
using vesk::test::gamepadExtraWord;
using vesk::test::intMap;
using vesk::test::notePitchAssignment;
using vesk::test::reasonOf;
using vesk::test::stickAssignment;

namespace {

// Outputs in `taken` get a note gate, which stands for an occupied output; the rest stay
// unassigned.
std::vector<CvAssignment> withTaken(std::initializer_list<int> taken)
{
    std::vector<CvAssignment> list(cvOutputCount, unassignedCvAssignment);
    for (int o : taken) {
        list[static_cast<size_t>(o)] = cvAssignment(CvEvent::noteGate, 1);
    }
    return list;
}

} // namespace

// Fields from bit 0 upwards: event (3 bits), inputs (3), channel (5), parameter (7), the fourth
// bit of the event at 18, smoothing (3), voice (4) and allocation (2). USB note 60 is thus 1 + (2
// << 3) + (60 << 11) = 122897, and clock, event 13, is 5 plus bit 18.
TEST(CvAssignmentWord, EncodesAndDecodesTheTable)
{
    CvAssignment cc = cvAssignment(CvEvent::controlChange, 1, 1, 74);
    cc.smoothing = CvSmooth::ms30;
    CvAssignment poly = cvAssignment(CvEvent::polyAftertouch, 4, 3);
    poly.voice = 2;
    poly.allocation = CvAllocation::lowest;
    // The clock parameter is the ratio plus 8: 9 is x1, and 6 is -2, meaning /2. 7 and 8 would be
    // -1 and 0, which the decoder refuses.
    CvAssignment clockDiv2 = cvAssignment(CvEvent::clock, 7, 0, 6);
    struct Case {
        const char* name;
        CvAssignment assignment;
        int64_t word;
    };
    const std::vector<Case> cases = {
        {"unassigned", unassignedCvAssignment, 0},
        {"note pitch USB note 60", notePitchAssignment(2, 60), 122897},
        {"clock x1 uses bit 18 for event 13", cvAssignment(CvEvent::clock, 7, 0, 9),
         5 + 56 + (9 << 11) + (1 << 18)},
        {"clock /2", clockDiv2, 5 + 56 + (6 << 11) + (1 << 18)},
        {"CC 74 channel 1 smoothed", cc, 2 + 8 + 64 + (74 << 11) + (3 << 19)},
        {"poly aftertouch voice 2 lowest", poly, 7 + 32 + 192 + (2 << 22) + (1 << 26)},
        {"stop", cvAssignment(CvEvent::stop, 1), 1 + 8 + (1 << 18)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeWord(c.assignment), c.word) << c.name;
        EXPECT_EQ(fromWord(c.word), c.assignment) << c.name;
    }
}

TEST(CvAssignmentWord, DecoderRefusesBrokenWords)
{
    struct Case {
        const char* name;
        int64_t word;
        int64_t second;
        const char* reason;
    };
    // Valid by itself, so the cases built on it are refused for the fields they add.
    const int64_t note = 1 + 8; // note pitch on BLE
    // Bit 31 marks a gamepad word, with its kind in bits 28 to 30: 0xB at the top is kind 3 and
    // 0xF is kind 7, both refused. The low byte of such a word must not be 0, and its second word
    // must be nonzero and fit 32 bits. In an ordinary word bits 28 to 30 must be 0. 0x100000009 is
    // the valid word 9 plus bit 32, so cutting it to 32 bits before the checks would let it pass.
    const std::vector<Case> cases = {
        {"unassigned with other bits", 8, 0, "cv assignment"},
        {"no inputs", 1, 0, "cv assignment"},
        {"channel 17", note + (17 << 6), 0, "cv assignment"},
        {"start on a channel", 8 + 64 + (1 << 18), 0, "cv assignment"},
        {"velocity with a parameter", 3 + 8 + (5 << 11), 0, "cv assignment"},
        {"clock ratio 0", 5 + 56 + (8 << 11) + (1 << 18), 0, "cv assignment"},
        {"clock ratio -1", 5 + 56 + (7 << 11) + (1 << 18), 0, "cv assignment"},
        {"clock not on all inputs", 5 + 24 + (9 << 11) + (1 << 18), 0, "cv assignment"},
        {"smoothing on note pitch", note + (1 << 19), 0, "cv assignment"},
        {"smoothing index 6", 2 + 8 + (6 << 19), 0, "cv assignment"},
        {"voice on a controller", 2 + 8 + (1 << 22), 0, "cv assignment"},
        {"voice on two inputs", 1 + 24 + (1 << 22), 0, "cv assignment"},
        {"voice 9", note + (9 << 22), 0, "cv assignment"},
        {"allocation without voice", note + (1 << 26), 0, "cv assignment"},
        {"allocation 3", note + (1 << 22) + (3 << 26), 0, "cv assignment"},
        {"event 14", 6 + 8 + (1 << 18), 0, "cv assignment"},
        {"gamepad event in an ordinary word", 2 + 8 + (1 << 18), 0, "cv assignment"},
        {"bits 28-30", note + (1 << 28), 0, "cv assignment"},
        {"negative", -1, 0, "cv assignment"},
        {"above 32 bits", 0x100000009LL, 0, "cv assignment"},
        {"HID kind 3", 0xB0000001LL, 1, "HID kind"},
        {"HID kind 7", 0xF0000001LL, 1, "HID kind"},
        {"HID low byte zero", 0x80000100LL, 1, "HID binding"},
        {"HID extra zero", 0x80000001LL, 0, "HID binding"},
        {"HID extra above 32 bits", 0x80000001LL, 0x100000000LL, "HID binding"},
        {"range on a gate", 5 + 8, 101, "cv voltage range"},
        {"range on unassigned", 0, 101, "cv voltage range"},
        {"range word above 12901", note, 12902, "cv voltage range"},
        {"negative range word", note, -5, "cv voltage range"},
        {"range min above max", note, 60 * 128 + 50 + 1, "cv voltage range"},
        {"range max beyond +5 V", note, 128, "cv voltage range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonOf([&] { fromWord(c.word, c.second); }), QString::fromLatin1(c.reason))
            << c.name;
    }
}

// This form is converted, not refused: the voice becomes 1, the parameter is dropped and a single
// input is kept, 2 if present, otherwise 4, otherwise 1. Inputs 7 and 6 therefore become 2, and 5
// becomes 4.
TEST(CvAssignmentWord, SingleVoicePolyAftertouchIsReadAsVoiceOne)
{
    struct Case {
        int64_t inputs;
        int64_t expectedInputs;
    };
    for (const Case c : {Case{7, 2}, Case{5, 4}, Case{1, 1}, Case{6, 2}}) {
        const int64_t word = 7 + (c.inputs << 3) + (5 << 11); // voice 0, parameter 5
        const CvAssignment a = fromWord(word);
        EXPECT_EQ(a.voice, 1) << c.inputs;
        EXPECT_EQ(a.inputs, c.expectedInputs) << c.inputs;
        EXPECT_EQ(a.parameter, 0) << c.inputs;
        // The conversion changes the assignment, so encoding it does not give back the word that
        // was read.
        EXPECT_NE(encodeWord(a), word) << c.inputs;
    }
}

// An out-of-range field would run into its neighbour if it were simply shifted into place: inputs
// 8 would set bit 6 and read as channel 1, and parameter 128 would set bit 18, which belongs to
// the event.
TEST(CvAssignmentWord, EncoderRefusesOutOfRangeFields)
{
    // The decoder accepts a poly aftertouch word without a voice by changing it; the encoder
    // refuses such an assignment.
    CvAssignment polyNoVoice = cvAssignment(CvEvent::polyAftertouch, 2);
    CvAssignment gateSmoothed = cvAssignment(CvEvent::noteGate, 1);
    gateSmoothed.smoothing = CvSmooth::ms5;
    // A gamepad word has no field for MIDI inputs, so setting them is refused and not silently
    // lost.
    CvAssignment stickWithInputs = stickAssignment(0x80000012LL, gamepadExtraWord);
    stickWithInputs.inputs = 1;
    struct Case {
        const char* name;
        CvAssignment assignment;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"inputs 8", cvAssignment(CvEvent::notePitch, 8), "cv assignment"},
        {"channel -1", cvAssignment(CvEvent::notePitch, 1, -1), "cv assignment"},
        {"parameter 128", cvAssignment(CvEvent::notePitch, 1, 0, 128), "cv assignment"},
        {"poly aftertouch without voice", polyNoVoice, "cv assignment"},
        {"decoder rule: smoothing on a gate", gateSmoothed, "cv assignment"},
        {"stick word of trigger kind", stickAssignment(0x90000012LL, gamepadExtraWord),
         "HID binding"},
        {"stick with MIDI inputs", stickWithInputs, "HID binding"},
        {"stick word negative", stickAssignment(-1, gamepadExtraWord), "HID binding"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonOf([&] { encodeWord(c.assignment); }), QString::fromLatin1(c.reason))
            << c.name;
    }
}

// Limits are in tenths of a volt, from -50 to 50. The word is (min + 50) * 128 + (max + 50) + 1,
// so a range of -50 to 50 gives 101 and 0 to 50 gives 6501. The added 1 keeps the value 0 free to
// mean that no range is set.
TEST(CvAssignmentWord, VoltageRangeWords)
{
    auto ranged = [](CvEvent event, int64_t max, int64_t min) {
        CvAssignment a = cvAssignment(event, 1);
        a.voltageRange = CvVoltageRange{max, min};
        return a;
    };
    EXPECT_EQ(voltageRangeWord(ranged(CvEvent::notePitch, 50, -50)), 101);
    EXPECT_EQ(voltageRangeWord(ranged(CvEvent::notePitch, 50, 0)), 6501);
    EXPECT_EQ(voltageRangeWord(ranged(CvEvent::notePitch, 50, 50)), 12901);
    EXPECT_EQ(voltageRangeWord(ranged(CvEvent::velocity, 10, -20)), 30 * 128 + 60 + 1);
    EXPECT_EQ(voltageRangeWord(cvAssignment(CvEvent::noteGate, 1)), 0);
    // The refusals cover an event that takes no range, a minimum above the maximum, and a limit
    // one step past either end.
    EXPECT_EQ(reasonOf([&] { voltageRangeWord(ranged(CvEvent::noteGate, 50, 0)); }),
              "cv voltage range");
    EXPECT_EQ(reasonOf([&] { voltageRangeWord(ranged(CvEvent::notePitch, 0, 10)); }),
              "cv voltage range");
    EXPECT_EQ(reasonOf([&] { voltageRangeWord(ranged(CvEvent::notePitch, 51, 0)); }),
              "cv voltage range");
    EXPECT_EQ(reasonOf([&] { voltageRangeWord(ranged(CvEvent::notePitch, 0, -51)); }),
              "cv voltage range");

    // A range read from the second word is written back as the same word.
    const CvAssignment decoded = fromWord(1 + 8, 6501);
    ASSERT_TRUE(decoded.voltageRange.has_value());
    EXPECT_EQ(*decoded.voltageRange, (CvVoltageRange{50, 0}));
    EXPECT_EQ(secondWord(decoded), 6501);
}

TEST(CvAssignmentWord, GamepadWordsAreCarriedUnchanged)
{
    struct Case {
        int64_t word;
        CvEvent event;
    };
    // The top four bits choose the event: 8 for stick, 9 for trigger, 0xA for button. The other 28
    // bits differ between the cases to show that they pass through untouched, as the second word
    // does.
    for (const Case c :
         {Case{0x8ABCDE12LL, CvEvent::hidStick}, Case{0x90000005LL, CvEvent::hidTrigger},
          Case{0xAFFFFF01LL, CvEvent::hidButton}}) {
        const CvAssignment a = fromWord(c.word, gamepadExtraWord);
        EXPECT_EQ(a.event, c.event);
        EXPECT_EQ(a.hidWord, c.word);
        EXPECT_EQ(encodeWord(a), c.word);
        EXPECT_EQ(secondWord(a), gamepadExtraWord);
    }
}

TEST(CvAssignment, EventPredicates)
{
    // An event missing from both lists is expected to use a channel and to have no voltage range.
    // A new event for which that is not true must be added here.
    const std::vector<CvEvent> ranged = {CvEvent::pitchBend,      CvEvent::channelAftertouch,
                                         CvEvent::polyAftertouch, CvEvent::controlChange,
                                         CvEvent::notePitch,      CvEvent::velocity};
    const std::vector<CvEvent> noChannel = {CvEvent::start,      CvEvent::stop,
                                            CvEvent::clock,      CvEvent::hidStick,
                                            CvEvent::hidTrigger, CvEvent::hidButton};
    for (int i = 0; i < cvEventCount; ++i) {
        const auto e = static_cast<CvEvent>(i);
        EXPECT_EQ(supportsVoltageRange(e), std::count(ranged.begin(), ranged.end(), e) == 1) << i;
        EXPECT_EQ(usesMidiChannel(e), std::count(noChannel.begin(), noChannel.end(), e) == 0) << i;
    }

    // The second argument is the mask of enabled inputs. Exactly one input must be chosen and it
    // must be enabled: 2 is part of mask 3 but 4 is not, and neither 3 nor 0 is a single input.
    // Clock, unassigned and gamepad assignments pass even with nothing enabled.
    EXPECT_TRUE(usesOneEnabledInput(cvAssignment(CvEvent::notePitch, 2), 3));
    EXPECT_FALSE(usesOneEnabledInput(cvAssignment(CvEvent::notePitch, 4), 3));
    EXPECT_FALSE(usesOneEnabledInput(cvAssignment(CvEvent::notePitch, 3), 7));
    EXPECT_FALSE(usesOneEnabledInput(cvAssignment(CvEvent::notePitch, 0), 7));
    EXPECT_TRUE(usesOneEnabledInput(cvAssignment(CvEvent::clock, 7), 0));
    EXPECT_TRUE(usesOneEnabledInput(unassignedCvAssignment, 0));
    EXPECT_TRUE(usesOneEnabledInput(stickAssignment(0x80000012LL, gamepadExtraWord), 0));
}

TEST(CvAssignment, LabelsAndPrintedNames)
{
    // The middle dot lies outside ASCII, so the expected text is decoded as UTF-8.
    EXPECT_EQ(cvEventLabel(CvEvent::notePitch), QString::fromUtf8("Note Pitch \u00b7 1 V/oct"));
    EXPECT_EQ(cvEventLabel(CvEvent::hidButton), "Gamepad gate");
    EXPECT_EQ(toString(CvEvent::channelAftertouch), "CvEvent.channelAftertouch");
    EXPECT_EQ(toString(CvSmooth::ms120), "CvSmooth.ms120");
    EXPECT_EQ(cvSmoothMs(CvSmooth::ms15), 15);
    EXPECT_EQ(cvAllocationLabel(CvAllocation::highest), "Highest First");
    EXPECT_EQ(toString(CvAllocation::lowest), "CvAllocation.lowest");
    EXPECT_EQ(cvEventFromIndex(13), CvEvent::clock);
    // The first index past the events gives an empty result, in line with the refused event 14 in
    // the word tests.
    EXPECT_EQ(cvEventFromIndex(14), std::nullopt);
}

TEST(CvAssignment, DecodesTheListOfEight)
{
    const auto plain = CvAssignment::decode(intMap({122897, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(plain.size(), 8u);
    EXPECT_EQ(plain[0], notePitchAssignment(2, 60));

    // With the flag set, keys 8 to 15 hold the second words of outputs 0 to 7, so the 101 at key 9
    // is the range of output 1.
    const auto ranged =
        CvAssignment::decode(intMap({0, 122897, 0, 0, 0, 0, 0, 0, 0, 101, 0, 0, 0, 0, 0, 0}), true);
    EXPECT_EQ(ranged[1].voltageRange, (CvVoltageRange{50, -50}));
    EXPECT_EQ(ranged[0], unassignedCvAssignment);

    // Eight entries are a complete reply without voltage ranges but half of one with them.
    EXPECT_EQ(reasonOf([] {
                  CvAssignment::decode(intMap({0, 0, 0, 0, 0, 0, 0, 0}), true);
              }),
              "schema");
    PayloadMap withBool = intMap({0, 0, 0, 0, 0, 0, 0});
    withBool.insert(7, PayloadValue::boolean(false));
    EXPECT_EQ(reasonOf([&] { CvAssignment::decode(withBool); }), "schema");
    // One broken word fails the whole list.
    EXPECT_EQ(reasonOf([] {
                  // Word 8 selects an input but no event, which the decoder refuses.
                  CvAssignment::decode(intMap({0, 0, 0, 8, 0, 0, 0, 0}));
              }),
              "cv assignment");
}

namespace {

// Walks the read negotiation against a module that knows `known`; returns the commands tried.
std::vector<int> negotiate(CvAssignmentSupport& support, const std::vector<Command>& known)
{
    std::vector<int> tried;
    for (;;) {
        const Command c = nextCvReadCommand(support);
        tried.push_back(static_cast<int>(c));
        if (std::count(known.begin(), known.end(), c) == 1) {
            noteCvReadAnswered(support, c);
            return tried;
        }
        // Nothing lies below the basic command, so the walk ends here even when it is unknown; the
        // loop would otherwise have no way out.
        if (c == Command::readCvBasic) {
            return tried;
        }
        noteCvReadUnknown(support, c);
    }
}

} // namespace

TEST(CvAssignmentNegotiation, StepsDownAndRemembers)
{
    struct Case {
        const char* name;
        std::vector<Command> known;
        std::vector<int> firstRead;
        std::vector<int> secondRead;
        CvAssignmentSupport settled;
    };
    // The settled flags are gamepad, voices and ranges, in that order. An answered command counts
    // for those below it too: when 31 is unknown and 21 answers, ranges are taken as supported
    // without sending 18. A module that knows none of the commands settles like a basic one, and
    // the next read tries 15 again.
    const std::vector<Case> cases = {
        {"newest firmware", {Command::readCvGamepad}, {31}, {31}, {true, true, true}},
        {"voice allocation",
         {Command::readCvVoices, Command::readCvRanges},
         {31, 21},
         {21},
         {false, true, true}},
        {"voltage ranges", {Command::readCvRanges}, {31, 21, 18}, {18}, {false, false, true}},
        {"basic only", {Command::readCvBasic}, {31, 21, 18, 15}, {15}, {false, false, false}},
        {"no assignment commands", {}, {31, 21, 18, 15}, {15}, {false, false, false}},
    };
    for (const auto& c : cases) {
        // Starts with nothing known. The same object goes into the second walk, which is why that
        // one begins at the command settled by the first.
        CvAssignmentSupport support;
        EXPECT_EQ(negotiate(support, c.known), c.firstRead) << c.name;
        EXPECT_EQ(support, c.settled) << c.name;
        EXPECT_EQ(negotiate(support, c.known), c.secondRead) << c.name;
    }
    EXPECT_FALSE(cvReadCarriesVoltage(Command::readCvBasic));
    EXPECT_TRUE(cvReadCarriesVoltage(Command::readCvRanges));
}

TEST(CvAssignmentWrite, PicksTheNewestCommandAndItsKeys)
{
    CvAssignment ranged = notePitchAssignment(2, 60);
    ranged.voltageRange = CvVoltageRange{50, 0};
    struct Case {
        const char* name;
        CvAssignmentSupport support;
        std::optional<CvAssignment> next;
        Command command;
        std::vector<int64_t> keys;
        bool withVoltage;
    };
    // Key 0 is the output and key 1 its word; key 3 is the word of the second output in a pair,
    // and keys 4 and 5 are the second words of the two. The basic command carries neither 4 nor 5,
    // and flags that were not settled lead to it as well.
    const std::vector<Case> cases = {
        {"gamepad", {true, true, true}, std::nullopt, Command::writeCvGamepad, {0, 1, 4}, true},
        {"voices pair",
         {false, true, true},
         notePitchAssignment(2, 60),
         Command::writeCvVoices,
         {0, 1, 3, 4, 5},
         true},
        {"ranges", {false, false, true}, std::nullopt, Command::writeCvRanges, {0, 1, 4}, true},
        {"basic pair",
         {false, false, false},
         notePitchAssignment(2, 60),
         Command::writeCvBasic,
         {0, 1, 3},
         false},
        {"unknown counts as unsupported", {}, std::nullopt, Command::writeCvBasic, {0, 1}, false},
    };
    for (const auto& c : cases) {
        // Without range support the plain assignment is used, because a range would be refused.
        // One branch is a temporary, so the conditional yields a temporary in both cases, and the
        // const reference keeps it alive for the loop body.
        const CvAssignment& a =
            c.support.voltageRange.value_or(false) ? ranged : notePitchAssignment(2, 60);
        // Output 6 is the highest that leaves room for a second assignment, at 7.
        const CvWriteRequest r = buildCvWriteRequest(c.support, 6, a, c.next);
        EXPECT_EQ(r.command, c.command) << c.name;
        EXPECT_EQ(r.replyWithVoltage, c.withVoltage) << c.name;
        std::vector<int64_t> keys;
        for (const auto& [key, value] : r.map) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(r.map.integer(0), 6) << c.name;
        EXPECT_EQ(r.map.integer(1), encodeWord(a)) << c.name;
        // 6501 is 50 * 128 + 100 + 1, the range of 0 to 5 V held by `ranged`.
        if (r.map.contains(4)) {
            EXPECT_EQ(r.map.integer(4), 6501) << c.name;
        }
    }
}

TEST(CvAssignmentWrite, RefusesBeforeSending)
{
    CvAssignment voiced = cvAssignment(CvEvent::notePitch, 1);
    voiced.voice = 1;
    CvAssignment ranged = notePitchAssignment(2, 60);
    ranged.voltageRange = CvVoltageRange{10, 0};
    const CvAssignment pad = stickAssignment(0x80000012LL, gamepadExtraWord);
    const CvAssignmentSupport rangesOnly{false, false, true};
    const CvAssignmentSupport basic{false, false, false};
    auto unsupported = [](const CvAssignmentSupport& s, const CvAssignment& a,
                          std::optional<CvAssignment> next) {
        return errorOf<UnsupportedOperationError>([&] { buildCvWriteRequest(s, 0, a, next); });
    };
    // Support that is not yet known refuses like missing support.
    EXPECT_EQ(unsupported(CvAssignmentSupport{}, pad, std::nullopt),
              "USB gamepad mapping requires newer firmware.");
    // The second assignment of a pair is checked as well; the first alone would be accepted here.
    EXPECT_EQ(unsupported(rangesOnly, notePitchAssignment(2, 60), pad),
              "USB gamepad mapping requires newer firmware.");
    EXPECT_EQ(unsupported(rangesOnly, voiced, std::nullopt),
              "CV voice allocation requires newer firmware.");
    EXPECT_EQ(unsupported(basic, notePitchAssignment(2, 60), ranged),
              "CV voltage range requires newer firmware.");

    // Support is complete in these calls, so the output number is the sole cause of a refusal.
    // Output 7 fails with a second assignment, because that one would need output 8, and passes
    // without it.
    auto outputError = [](int64_t output, bool withNext) {
        return errorOf<RangeError>([&] {
            buildCvWriteRequest({true, true, true}, output, notePitchAssignment(2, 60),
                                withNext ? std::optional(notePitchAssignment(2, 60))
                                         : std::nullopt);
        });
    };
    EXPECT_EQ(outputError(7, true), "Invalid value");
    EXPECT_EQ(outputError(8, false), "Invalid value");
    EXPECT_EQ(outputError(-1, false), "Invalid value");
    EXPECT_EQ(outputError(7, false), "ok");
}

TEST(CvAssignmentClear, WritesOnlyPairsThatHoldSomething)
{
    // Clearing works on the fixed pairs 0-1, 2-3, 4-5 and 6-7, named by their even output, so
    // taken output 1 gives 0. Outputs 2 and 3 share a pair, so 2 is listed once.
    EXPECT_EQ(cvOutputsToClear(withTaken({1, 6})), (std::vector<int64_t>{0, 6}));
    EXPECT_EQ(cvOutputsToClear(withTaken({})), std::vector<int64_t>{});
    EXPECT_EQ(cvOutputsToClear(withTaken({2, 3, 5})), (std::vector<int64_t>{2, 4}));
}

TEST(CvAssignmentPlacement, PlacesPairs)
{
    // Two assignments form one pair, so this set needs two free pairs and the next one needs one.
    const std::vector<CvAssignment> twoPairs(4, cvAssignment(CvEvent::notePitch, 1, 0, 48));
    const std::vector<CvAssignment> onePair(2, cvAssignment(CvEvent::noteGate, 1));
    struct Case {
        const char* name;
        int64_t requested;
        std::vector<CvAssignment> assignments;
        std::vector<CvAssignment> current;
        std::vector<int64_t> starts;
        std::vector<int64_t> outputs;
    };
    // A window is an unbroken run of free outputs for the whole set, and it may start at an odd
    // output. One starting at the requested output is preferred, then one containing it: a single
    // pair asked for at 7 cannot start there, so it goes to 6 and not to the lower free 0. Without
    // a window the pairs are placed separately: asked for at 2 with 1 and 5 taken, 2-3 is free,
    // 4-5 is not, and the second pair goes to 6-7.
    const std::vector<Case> cases = {
        {"empty module, window at the requested output",
         3,
         twoPairs,
         withTaken({}),
         {3, 5},
         {3, 4, 5, 6}},
        {"first window already holds the requested output",
         3,
         twoPairs,
         withTaken({6}),
         {0, 2},
         {0, 1, 2, 3}},
        {"lower window replaced by one holding the request",
         7,
         onePair,
         withTaken({}),
         {6},
         {6, 7}},
        {"no window: anchors 3 and 2 skipped, anchor 0",
         3,
         twoPairs,
         withTaken({3, 5}),
         {0, 6},
         {0, 1, 6, 7}},
        {"scattered from the requested output",
         2,
         twoPairs,
         withTaken({1, 5}),
         {2, 6},
         {2, 3, 6, 7}},
        {"scan wraps below the anchor", 4, twoPairs, withTaken({2, 6}), {4, 0}, {0, 1, 4, 5}},
        {"fewer pairs than asked", 0, twoPairs, withTaken({1, 2, 3, 4, 5}), {6}, {6, 7}},
        {"full module", 0, onePair, withTaken({0, 1, 2, 3, 4, 5, 6, 7}), {}, {}},
        {"odd element ignored", 0, {notePitchAssignment(2, 60)}, withTaken({}), {}, {}},
    };
    for (const auto& c : cases) {
        // Empty support flags are enough here, as no gamepad assignment is involved.
        const CvPlacement p = planCvPlacement(c.requested, c.assignments, c.current, {});
        EXPECT_FALSE(p.stickPair.has_value()) << c.name;
        // `starts` keeps the order of placement, while the expanded outputs are sorted: starts 4
        // and 0 give outputs 0, 1, 4 and 5. When fewer pairs fit than were asked for, those that
        // fit are returned.
        EXPECT_EQ(p.pairs.starts, c.starts) << c.name;
        EXPECT_EQ(placedOutputs(p.pairs.starts), c.outputs) << c.name;
    }
}

TEST(CvAssignmentPlacement, PlacesStickPairs)
{
    const CvAssignmentSupport gamepad{true, true, true};
    const std::vector<CvAssignment> pair = {stickAssignment(0x80000012LL, gamepadExtraWord),
                                            stickAssignment(0x80000013LL, gamepadExtraWord)};

    // The two outputs of a stick pair may lie apart: 0 and 1 are taken, so 7 gets 2, the lowest
    // free output, as its partner.
    const CvPlacement p = planCvPlacement(7, pair, withTaken({0, 1}), gamepad);
    ASSERT_TRUE(p.stickPair.has_value());
    EXPECT_EQ(p.stickPair->partner, 2);
    EXPECT_EQ(p.stickPair->outputs, (std::vector<int64_t>{7, 2}));
    // The extra word is sent once, at key 4, for both sticks. Key 5 holds the partner output here,
    // not a second word as in an ordinary pair write.
    EXPECT_EQ(p.stickPair->map, (PayloadMap{{0, PayloadValue::integer(7)},
                                            {1, PayloadValue::integer(0x80000012LL)},
                                            {3, PayloadValue::integer(0x80000013LL)},
                                            {4, PayloadValue::integer(gamepadExtraWord)},
                                            {5, PayloadValue::integer(2)}}));

    // Output 3 is the one free output. The stick result is still present but has no partner and no
    // outputs, so a caller can tell lack of room from an ordinary placement.
    const CvPlacement full = planCvPlacement(3, pair, withTaken({0, 1, 2, 4, 5, 6, 7}), gamepad);
    ASSERT_TRUE(full.stickPair.has_value());
    EXPECT_EQ(full.stickPair->partner, std::nullopt);
    EXPECT_TRUE(full.stickPair->outputs.empty());

    auto failure = [&](int64_t requested, std::vector<CvAssignment> assignments,
                       CvAssignmentSupport support) {
        return reasonOf([&] { planCvPlacement(requested, assignments, withTaken({}), support); });
    };
    // The prefix "other: " comes from reasonOf and marks errors that are not protocol errors.
    EXPECT_EQ(failure(8, pair, gamepad), "other: Invalid value");
    // A lone stick assignment is an error, while a lone ordinary one is ignored in the cases
    // above.
    EXPECT_EQ(failure(0, {pair[0]}, gamepad), "other: Bad state: Pattern matching error");
    // The two words must differ, use the same extra word, since just one is sent, and both be
    // gamepad words.
    EXPECT_EQ(failure(0, {pair[0], pair[0]}, gamepad), "stick pair");
    EXPECT_EQ(failure(0, {pair[0], stickAssignment(0x80000013LL, gamepadExtraWord + 1)}, gamepad),
              "stick pair");
    EXPECT_EQ(failure(0, {pair[0], notePitchAssignment(2, 60)}, gamepad), "stick pair");
    EXPECT_EQ(failure(0, pair, {false, true, true}),
              "other: USB gamepad mapping requires newer firmware.");
}
