/*
 * Packs a CV assignment into a 32-bit word with a second word beside it, and unpacks it again,
 * throwing a protocol error when a rule is broken. encodeWord checks field ranges and passes its
 * word to fromWord for the rules between fields, while fromWord passes gamepad records to
 * encodeWord; each direction ends after one such call. The second word holds the voltage range, or
 * the extra word of a gamepad binding.
 */
#include "connection/data/transports/mock/mock_cv_assignment.h"

#include "core/protocol/control_codec.h"

#include <QString>

#include <bit>

namespace vesk::mock {

namespace {

constexpr int64_t maxWord = 0xFFFFFFFFLL;

[[noreturn]] void fail(const char* reason)
{
    throwProtocolError(QString::fromLatin1(reason));
}

bool supportsVoltageRange(CvEvent e)
{
    return e == CvEvent::pitchBend || e == CvEvent::channelAftertouch ||
           e == CvEvent::polyAftertouch || e == CvEvent::controlChange || e == CvEvent::notePitch ||
           e == CvEvent::velocity;
}

bool usesMidiChannel(CvEvent e)
{
    return !(e == CvEvent::start || e == CvEvent::stop || e == CvEvent::clock || isGamepadEvent(e));
}

bool isValidClockRatio(int64_t ratio)
{
    return (ratio >= -8 && ratio <= -2) || (ratio >= 1 && ratio <= 8);
}

int64_t eventIndex(CvEvent e)
{
    return static_cast<int64_t>(e);
}

} // namespace

bool isGamepadEvent(CvEvent event)
{
    return event == CvEvent::hidStick || event == CvEvent::hidTrigger ||
           event == CvEvent::hidButton;
}

int64_t encodeWord(const CvAssignment& a)
{
    if (isGamepadEvent(a.event)) {
        // The top four bits must equal the event index minus 2. For hidStick that is 8, which also
        // sets bit 31, the mark by which fromWord knows gamepad words. The plain fields must all
        // be zero, as the word has no room for them.
        const bool ok = a.hidWord >= 0 && a.hidWord <= maxWord &&
                        (a.hidWord >> 28) == eventIndex(a.event) - 2 && (a.hidWord & 0xFF) != 0 &&
                        a.hidExtra > 0 && a.hidExtra <= maxWord && a.inputs == 0 &&
                        a.channel == 0 && a.parameter == 0 && a.voice == 0 && a.allocation == 0 &&
                        a.smoothing == 0 && !a.voltageRange;
        if (!ok) {
            fail("HID binding");
        }
        return a.hidWord;
    }
    const bool ok = a.inputs >= 0 && a.inputs <= 7 && a.channel >= 0 && a.channel <= 16 &&
                    a.parameter >= 0 && a.parameter <= 127 && a.voice >= 0 && a.voice <= 8 &&
                    !(a.event == CvEvent::polyAftertouch && a.voice == 0) && a.smoothing >= 0 &&
                    a.smoothing <= 5 && a.allocation >= 0 && a.allocation <= 2;
    if (!ok) {
        fail("cv assignment");
    }
    const int64_t e = eventIndex(a.event);
    // The event index is split, with its low three bits at the bottom and the fourth at bit 18.
    // Control change 7 on channel 4 with input mask 2 is 2 + 16 + 256 + 14336 = 14610.
    const int64_t word = (e & 7) | a.inputs << 3 | a.channel << 6 | a.parameter << 11 |
                         ((e >> 3) & 1) << 18 | a.smoothing << 19 | a.voice << 22 |
                         a.allocation << 26;
    // Called for its checks alone, which refuse combinations such as a voice with two inputs.
    fromWord(word);
    return word;
}

int64_t voltageRangeWord(const CvAssignment& a)
{
    if (!a.voltageRange) {
        return 0;
    }
    const CvVoltageRange& r = *a.voltageRange;
    if (!supportsVoltageRange(a.event) || r.min < -50 || r.max > 50 || r.min > r.max) {
        fail("cv voltage range");
    }
    // The added 1 keeps 0 free for "no range". From -50 to 50 gives 0 * 128 + 100 + 1 = 101, and
    // the largest word is 100 * 128 + 100 + 1 = 12901.
    return (r.min + 50) * 128 + (r.max + 50) + 1;
}

int64_t secondWord(const CvAssignment& a)
{
    return isGamepadEvent(a.event) ? a.hidExtra : voltageRangeWord(a);
}

CvAssignment fromWord(int64_t word, int64_t second)
{
    if (word < 0 || word > maxWord) {
        fail("cv assignment");
    }
    CvAssignment a;
    if ((word >> 31) & 1) {
        const int64_t kind = (word >> 28) - 8;
        if (kind > 2) {
            fail("HID kind");
        }
        a.event = static_cast<CvEvent>(10 + kind);
        a.hidWord = word;
        a.hidExtra = second;
        // Checks the record just filled; both words are kept as they came.
        encodeWord(a);
        return a;
    }
    // Bits 28 to 30 belong to no field, so a word that sets one is refused.
    if (word > 0x0FFFFFFF) {
        fail("cv assignment");
    }
    const int64_t e = (word & 7) | ((word >> 18) & 1) << 3;
    a.inputs = (word >> 3) & 7;
    a.channel = (word >> 6) & 31;
    a.parameter = (word >> 11) & 127;
    a.smoothing = (word >> 19) & 7;
    a.voice = (word >> 22) & 15;
    a.allocation = (word >> 26) & 3;
    // Events 10 to 12 are gamepad events and are accepted only in words with bit 31 set.
    if (a.voice > 8 || a.allocation > 2 || (a.voice == 0 && a.allocation != 0) || e > 13 ||
        (e >= 10 && e <= 12) || a.smoothing > 5) {
        fail("cv assignment");
    }
    a.event = static_cast<CvEvent>(e);
    if (a.event == CvEvent::unassigned) {
        if (word != 0) {
            fail("cv assignment");
        }
    } else if (a.inputs == 0 || a.channel > 16) {
        fail("cv assignment");
    }
    if (!usesMidiChannel(a.event) && a.channel != 0) {
        fail("cv assignment");
    }
    // Polyphonic aftertouch with voice 0 is readable though encodeWord refuses it. It is rewritten
    // below to voice 1, so it does not encode back to the word it came from.
    const bool singleVoicePolyAt = a.event == CvEvent::polyAftertouch && a.voice == 0;
    if (a.parameter != 0 && !(a.event == CvEvent::notePitch || a.event == CvEvent::controlChange ||
                              a.event == CvEvent::clock || singleVoicePolyAt)) {
        fail("cv assignment");
    }
    // Parameters 0 to 6 stand for ratios -8 to -2 and 9 to 16 for 1 to 8; 7 and 8 are refused.
    if (a.event == CvEvent::clock && (a.inputs != 7 || !isValidClockRatio(a.parameter - 8))) {
        fail("cv assignment");
    }
    if (a.smoothing != 0 &&
        !(a.event == CvEvent::pitchBend || a.event == CvEvent::channelAftertouch ||
          a.event == CvEvent::polyAftertouch || a.event == CvEvent::controlChange)) {
        fail("cv assignment");
    }
    if (a.voice != 0) {
        const bool voiced = a.event == CvEvent::notePitch || a.event == CvEvent::noteGate ||
                            a.event == CvEvent::velocity || a.event == CvEvent::polyAftertouch;
        if (!voiced || std::popcount(static_cast<uint64_t>(a.inputs)) != 1) {
            fail("cv assignment");
        }
    }
    if (singleVoicePolyAt) {
        a.voice = 1;
        // Keeps one input, preferring bit 1, then bit 2, then bit 0: mask 7 becomes 2 and mask 5
        // becomes 4.
        a.inputs = (a.inputs & 2) ? 2 : (a.inputs & 4) ? 4 : (a.inputs & 1);
        a.parameter = 0;
    }
    if (second != 0) {
        // Outside 1..12901 no range can round-trip; refuse before any arithmetic on it.
        if (second < 1 || second > 12901) {
            fail("cv voltage range");
        }
        // Undoes voltageRangeWord: 101 - 1 = 100 gives a maximum of 100 - 50 = 50 and a minimum of
        // 0 - 50 = -50.
        a.voltageRange = CvVoltageRange{((second - 1) & 127) - 50, ((second - 1) >> 7) - 50};
    }
    // Encoding the range again catches what unpacking lets through: 102 gives a maximum of 51, and
    // an event without voltage range support may not carry one.
    if (voltageRangeWord(a) != second) {
        fail("cv voltage range");
    }
    return a;
}

} // namespace vesk::mock
