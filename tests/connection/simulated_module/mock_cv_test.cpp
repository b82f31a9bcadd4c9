// CV assignments on the simulated module: the four wire forms, the write checks and the stick
// pair rules, and the word codec the module validates with.

#include "connection/simulated_module/module_fixture.h"

#include "core/models/cv_assignment.h"
#include "core/protocol/protocol_exception.h"

namespace vesk::test {
namespace {

// Layout of a note word: event in bits 0 to 2, input mask from bit 3, channel from bit 6,
// parameter from bit 11. Here 1 + 7 * 8 + 60 * 2048 = 122937. A fourth event bit sits at bit 18,
// and the voice starts at bit 22.
constexpr int64_t initialPitch = 122937; // note pitch, all inputs, note 60
constexpr int64_t usbPitch = 122897;     // note pitch, USB only, note 60
// Note pitch on USB, voice 2, lowest-first allocation.
constexpr int64_t voicedPitch = 1 | 2 << 3 | 60 << 11 | 2 << 22 | 1 << 26;
constexpr int64_t pitchBend = 4 | 4 << 3 | 1 << 6; // TRS, channel 1
constexpr int64_t noteGate = 5 | 4 << 3;
// The top bit marks a gamepad word, and the two bits at 28 hold its kind: 0 for these sticks, 1
// for the trigger below. Kind 3 is refused.
constexpr int64_t stickX = 0x80000011;
constexpr int64_t stickY = 0x80000012;
constexpr int64_t trigger = 0x90000011;
// Gamepad words need a second word beside them that is not zero. It travels in the place where
// other assignments carry their voltage range.
constexpr int64_t padExtra = 0x1234;
// A range word is 1 + (max + 50) + 128 * (min + 50), with both ends in tenths of a volt: 50 and
// -50 give 1 + 100 + 0. Zero means that no range is set.
constexpr int64_t fullRange = 101; // -5 V .. +5 V

// Replies are keyed by position: the eight assignment words come first and, in the longer forms,
// output n has its range or extra word at key 8 + n.
PayloadMap cvMap(std::vector<int64_t> values)
{
    PayloadMap map;
    for (size_t i = 0; i < values.size(); ++i) {
        map.insert(static_cast<int64_t>(i), I(values[i]));
    }
    return map;
}

using ModuleCv = ModuleTest;

TEST_F(ModuleCv, ReadFormsMaskWhatOlderFirmwareCannotHold)
{
    ASSERT_EQ(
        askSession(33, {{0, I(2)}, {1, I(stickX)}, {3, I(stickY)}, {4, I(padExtra)}, {5, I(3)}})
            .status,
        0);
    // With the pair on outputs 2 and 3, voices on 4 and a range on 5, each read form below has
    // something it must leave out.
    ASSERT_EQ(askSession(32, {{0, I(4)}, {1, I(voicedPitch)}, {4, I(0)}}).status, 0);
    ASSERT_EQ(askSession(32, {{0, I(5)}, {1, I(pitchBend)}, {4, I(fullRange)}}).status, 0);

    // The basic form holds 22 bits. Gamepad words read as 0, and the voiced pitch loses its voice
    // and allocation bits, which leaves the same value as usbPitch.
    const std::vector<int64_t> basic{initialPitch,           0,         0, 0,
                                     voicedPitch & 0x3FFFFF, pitchBend, 0, 0};
    EXPECT_EQ(ask(15).map, cvMap(basic));
    std::vector<int64_t> ranges = basic;
    // Adds the ranges but still hides the gamepad outputs: their extra words at keys 10 and 11
    // read as 0 too, so an older reader does not take them for ranges.
    ranges.insert(ranges.end(), {0, 0, 0, 0, 0, fullRange, 0, 0});
    EXPECT_EQ(ask(18).map, cvMap(ranges));
    EXPECT_EQ(ask(21).map, cvMap({initialPitch, 0, 0, 0, voicedPitch, pitchBend, 0, 0, 0, 0, 0, 0,
                                  0, fullRange, 0, 0}));
    EXPECT_EQ(ask(31).map, cvMap({initialPitch, 0, stickX, stickY, voicedPitch, pitchBend, 0, 0, 0,
                                  0, padExtra, padExtra, 0, fullRange, 0, 0}));
}

TEST_F(ModuleCv, WriteChecks)
{
    struct Case {
        const char* name;
        int64_t command;
        PayloadMap request; // without session
        int64_t session;
        int64_t status;
        size_t replySize;
    };
    // The four write commands differ in which keys they take and how large a word may be. Command
    // 16 refuses a range key, the others require one even when it is 0. 0x400000 is the first
    // value above the 22 basic bits, and a pair at output 7 would need an output 8.
    const std::vector<Case> cases = {
        {"basic", 16, {{0, I(1)}, {1, I(usbPitch)}}, 1, 0, 8},
        {"basic pair", 16, {{0, I(6)}, {1, I(usbPitch)}, {3, I(noteGate)}}, 1, 0, 8},
        {"basic with a range key", 16, {{0, I(1)}, {1, I(usbPitch)}, {4, I(0)}}, 1, 1, 0},
        {"text word", 16, {{0, I(1)}, {1, T("1")}}, 1, 1, 0},
        {"wrong session", 16, {{0, I(1)}, {1, I(usbPitch)}}, 2, 8, 0},
        {"index 8", 16, {{0, I(8)}, {1, I(usbPitch)}}, 1, 1, 0},
        {"negative index", 16, {{0, I(-1)}, {1, I(usbPitch)}}, 1, 1, 0},
        {"pair at output 8", 16, {{0, I(7)}, {1, I(usbPitch)}, {3, I(usbPitch)}}, 1, 1, 0},
        {"above the basic limit", 16, {{0, I(1)}, {1, I(0x400000)}}, 1, 1, 0},
        {"event 14", 16, {{0, I(1)}, {1, I(6 | 1 << 3 | 1 << 18)}}, 1, 1, 0},
        {"unassigned with inputs", 16, {{0, I(1)}, {1, I(8)}}, 1, 1, 0},
        {"ranges", 19, {{0, I(1)}, {1, I(pitchBend)}, {4, I(fullRange)}}, 1, 0, 16},
        {"ranges without range key", 19, {{0, I(1)}, {1, I(pitchBend)}}, 1, 1, 0},
        {"range on a gate", 19, {{0, I(1)}, {1, I(noteGate)}, {4, I(fullRange)}}, 1, 1, 0},
        {"range word 12902", 19, {{0, I(1)}, {1, I(pitchBend)}, {4, I(12902)}}, 1, 1, 0},
        {"pair range for the partner",
         19,
         {{0, I(2)}, {1, I(usbPitch)}, {3, I(pitchBend)}, {4, I(0)}, {5, I(fullRange)}},
         1,
         0,
         16},
        {"voices", 22, {{0, I(1)}, {1, I(voicedPitch)}, {4, I(0)}}, 1, 0, 16},
        {"voices refuse gamepad words", 22, {{0, I(1)}, {1, I(stickX)}, {4, I(padExtra)}}, 1, 1, 0},
        {"gamepad trigger", 32, {{0, I(1)}, {1, I(trigger)}, {4, I(5)}}, 1, 0, 16},
        {"gamepad without extra word", 32, {{0, I(1)}, {1, I(trigger)}, {4, I(0)}}, 1, 1, 0},
        {"gamepad kind 3", 32, {{0, I(1)}, {1, I(0xB0000011)}, {4, I(5)}}, 1, 1, 0},
        {"negative word", 32, {{0, I(1)}, {1, I(-1)}, {4, I(0)}}, 1, 1, 0},
    };
    // Taken in the full form, so that a refused write is checked against ranges and extra words as
    // well.
    const PayloadMap fresh = ask(31).map;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new module per case: the comparison with fresh and the expected positions depend on no
        // earlier write being present.
        device = std::make_shared<MockDevice>(clock);
        const Answer a = askSession(c.command, c.request, c.session);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.map.size(), c.replySize);
        if (c.status != 0) {
            EXPECT_EQ(ask(31).map, fresh);
        } else {
            // The write landed where asked, partner included.
            const Answer full = ask(31);
            const int64_t at = c.request.integer(0);
            EXPECT_EQ(full.integer(at), c.request.integer(1));
            if (c.request.contains(3)) {
                // A plain pair write has no partner key, so the second word goes to the next
                // output.
                EXPECT_EQ(full.integer(at + 1), c.request.integer(3));
            }
        }
    }
}

TEST_F(ModuleCv, WriteAnswersInItsOwnForm)
{
    EXPECT_EQ(askSession(16, {{0, I(3)}, {1, I(usbPitch)}}).map,
              cvMap({initialPitch, 0, 0, usbPitch, 0, 0, 0, 0}));
    // The three writes build on each other, and each reply shows all outputs in the form of its
    // own command. The voices come back whole here and stripped in the next reply, although the
    // module still stores them.
    EXPECT_EQ(askSession(22, {{0, I(1)}, {1, I(voicedPitch)}, {4, I(0)}}).map,
              cvMap({initialPitch, voicedPitch, 0, usbPitch, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(askSession(19, {{0, I(2)}, {1, I(pitchBend)}, {4, I(fullRange)}}).map,
              cvMap({initialPitch, voicedPitch & 0x3FFFFF, pitchBend, usbPitch, 0, 0, 0, 0, 0, 0,
                     fullRange, 0, 0, 0, 0, 0}));
}

TEST_F(ModuleCv, StickPairs)
{
    const auto pair = [&](int64_t index, int64_t first, int64_t second, int64_t extra,
                          int64_t partner) {
        return askSession(
            33, {{0, I(index)}, {1, I(first)}, {3, I(second)}, {4, I(extra)}, {5, I(partner)}});
    };
    // The partner must be another output between 0 and 7, both words must be sticks and differ,
    // and the extra word must be present. These are refused with 1 before the module looks at what
    // the outputs hold.
    EXPECT_EQ(pair(2, stickX, stickY, padExtra, 2).status, 1);
    EXPECT_EQ(pair(2, stickX, stickY, padExtra, 8).status, 1);
    EXPECT_EQ(pair(2, stickX, stickY, padExtra, -1).status, 1);
    EXPECT_EQ(pair(8, stickX, stickY, padExtra, 3).status, 1);
    EXPECT_EQ(pair(2, stickX, trigger, padExtra, 3).status, 1);
    EXPECT_EQ(pair(2, stickX, stickX, padExtra, 3).status, 1);
    EXPECT_EQ(pair(2, stickX, stickY, 0, 3).status, 1);
    EXPECT_EQ(askSession(33, {{0, I(2)}, {1, I(stickX)}, {3, I(stickY)}, {4, I(padExtra)}}).status,
              1);
    EXPECT_EQ(
        askSession(33, {{0, I(2)}, {1, I(stickX)}, {3, I(stickY)}, {4, I(padExtra)}, {5, I(3)}}, 2)
            .status,
        8);
    // The partner output holds a note assignment: refused.
    EXPECT_EQ(pair(5, stickX, stickY, padExtra, 0).status, 3);

    // The partner need not be a neighbour. The first word goes to output 7 and the second to 2,
    // with the extra word at keys 15 and 10.
    const Answer placed = pair(7, stickX, stickY, padExtra, 2);
    EXPECT_EQ(placed.status, 0);
    EXPECT_EQ(placed.map, cvMap({initialPitch, 0, stickY, 0, 0, 0, 0, stickX, 0, 0, padExtra, 0, 0,
                                 0, 0, padExtra}));
    EXPECT_EQ(pair(7, stickX, stickY, padExtra, 2).status, 0); // a repeat of the same pair
    // Output 2 now belongs to the pair with 7. An exact repeat is accepted, but a different axis,
    // a different extra word or another first output is refused with 3, as an occupied output is.
    EXPECT_EQ(pair(7, stickX, 0x80000013, padExtra, 2).status, 3);
    EXPECT_EQ(pair(7, stickX, stickY, padExtra + 1, 2).status, 3);
    EXPECT_EQ(pair(4, stickX, stickY, padExtra, 2).status, 3);
    EXPECT_EQ(ask(31).map, placed.map);
}

// --- the word codec ---

int64_t clockWord(int64_t parameter)
{
    // Bit 18 adds 8 to the event, so 5 becomes 13. The parameter is the ratio plus 8: 9 is x1 and
    // 6 is /2, while 7 and 8 would mean -1 and 0, which are refused.
    return 5 | 7 << 3 | parameter << 11 | 1 << 18;
}

TEST(MockCvCodec, WordsAndRanges)
{
    CvAssignment pitch;
    pitch.event = CvEvent::notePitch;
    pitch.inputs = 2;
    pitch.parameter = 60;
    EXPECT_EQ(encodeWord(pitch), usbPitch);
    EXPECT_EQ(fromWord(usbPitch), pitch);

    struct Range {
        int64_t max, min, word;
    };
    // The three words follow the range formula: 50 and 0 give 1 + 100 + 128 * 50 = 6501. Equal
    // ends are allowed, min above max is not.
    for (const Range r : {Range{50, -50, 101}, Range{50, 0, 6501}, Range{50, 50, 12901}}) {
        CvAssignment velocity;
        velocity.event = CvEvent::velocity;
        velocity.inputs = 4;
        velocity.voltageRange = CvVoltageRange{r.max, r.min};
        EXPECT_EQ(voltageRangeWord(velocity), r.word);
        // Decoding needs both words, since the range is not part of the first one.
        EXPECT_EQ(fromWord(encodeWord(velocity), r.word), velocity);
    }
}

TEST(MockCvCodec, RefusedWords)
{
    struct Case {
        const char* name;
        int64_t word;
        int64_t second;
        const char* reason; // nullptr: accepted
    };
    // The second number is read as a range for ordinary events and as the extra word for gamepad
    // ones, which is why the reasons differ. 1 + 0 + 128 * 100 stands for a maximum of -5 V and a
    // minimum of +5 V.
    const std::vector<Case> cases = {
        {"clock x1", clockWord(9), 0, nullptr},
        {"clock /2", clockWord(6), 0, nullptr},
        {"clock ratio -1", clockWord(7), 0, "cv assignment"},
        {"clock ratio 0", clockWord(8), 0, "cv assignment"},
        {"clock on one input", 5 | 4 << 3 | 9 << 11 | 1 << 18, 0, "cv assignment"},
        {"range on a gate", noteGate, fullRange, "cv voltage range"},
        {"min above max", pitchBend, 1 + 0 + 128 * 100, "cv voltage range"},
        {"smoothing on a pitch", usbPitch | 1 << 19, 0, "cv assignment"},
        {"voice on two inputs", 1 | 3 << 3 | 1 << 22, 0, "cv assignment"},
        {"allocation without voice", usbPitch | 1 << 26, 0, "cv assignment"},
        {"channel on start", 0 | 7 << 3 | 1 << 6 | 1 << 18, 0, "cv assignment"},
        {"gamepad kind 3", 0xB0000011, 5, "HID kind"},
        {"gamepad without binding bits", 0x80000100, 5, "HID binding"},
        {"gamepad without extra", stickX, 0, "HID binding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted word has no reason to compare, so it takes its own path and skips the try
        // block, where getting through counts as a failure.
        if (c.reason == nullptr) {
            EXPECT_NO_THROW(fromWord(c.word, c.second));
            continue;
        }
        try {
            fromWord(c.word, c.second);
            ADD_FAILURE() << "accepted";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason));
        }
    }
}

TEST(MockCvCodec, SingleVoicePolyAftertouchIsReadAsVoiceOne)
{
    const int64_t word = 7 | 7 << 3; // poly aftertouch, all inputs, voice 0
    const CvAssignment a = fromWord(word);
    EXPECT_EQ(a.voice, 1);
    EXPECT_EQ(a.inputs, 2);
    EXPECT_EQ(a.parameter, 0);
    // Decoding turns voice 0 into 1 and all inputs into USB alone, so encoding the result gives
    // another word. Code that compares assignments must not expect the raw word back in this case.
    EXPECT_NE(encodeWord(a), word);
}

} // namespace
} // namespace vesk::test
