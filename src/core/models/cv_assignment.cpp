/*
 * Translates CV output assignments between CvAssignment records and the words the module
 * exchanges, and plans where new assignments go. fromWord holds the rules for a word, and
 * encodeWord runs its packed MIDI words back through it before they are sent. A support record
 * steers the commands: nextCvReadCommand picks the richest read not yet refused, the two note
 * functions record the outcome, and buildCvWriteRequest chooses the write from what was learned.
 * planCvPlacement only computes a placement from the current outputs and sends nothing.
 */
#include "core/models/cv_assignment.h"

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"
#include "core/protocol/control_frame.h"
#include "platform/vesk_error.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vesk {

namespace {

constexpr int64_t word32Max = 0xFFFFFFFFLL;
// The largest range word: a min and max of 50 give 100 * 128 + 100 + 1 = 12901.
constexpr int64_t maxVoltageRangeWord = 12901;

[[noreturn]] void fail(const char* reason)
{
    throwProtocolError(QString::fromLatin1(reason));
}

// Rows are found by the event's numeric value, so they must keep the order of the enumeration;
// cvEventLabel and toString index them without a bounds check.
struct EventRow {
    const char* member;
    const char* label;
};

// Labels carry a middle dot; kept as UTF-8 and decoded once.
constexpr std::array<EventRow, cvEventCount> eventRows = {{
    {"unassigned", "Unassigned"},
    {"notePitch", "Note Pitch \u00b7 1 V/oct"},
    {"controlChange", "Control Change (CC)"},
    {"velocity", "Velocity"},
    {"pitchBend", "Pitch Bend"},
    {"noteGate", "Note On/Off \u00b7 Gate"},
    {"channelAftertouch", "Channel Aftertouch"},
    {"polyAftertouch", "Poly Aftertouch"},
    {"start", "Start"},
    {"stop", "Stop"},
    {"hidStick", "Gamepad stick"},
    {"hidTrigger", "Gamepad trigger"},
    {"hidButton", "Gamepad gate"},
    {"clock", "Clock"},
}};

constexpr std::array<const char*, cvSmoothCount> smoothMembers = {"off",  "ms5",  "ms15",
                                                                  "ms30", "ms60", "ms120"};
constexpr std::array<int, cvSmoothCount> smoothMs = {0, 5, 15, 30, 60, 120};

constexpr std::array<const char*, cvAllocationCount> allocationMembers = {"standard", "lowest",
                                                                          "highest"};
constexpr std::array<const char*, cvAllocationCount> allocationLabels = {"Standard", "Lowest First",
                                                                         "Highest First"};

bool oneBitSet(int64_t mask)
{
    // Masking with the value less one clears the lowest set bit: 4 & 3 is 0, but 6 & 5 leaves 4.
    // The sign test is there for 0, which would otherwise pass.
    return mask > 0 && (mask & (mask - 1)) == 0;
}

// A gamepad binding travels as hidWord and hidExtra alone, so the MIDI fields must be at their
// neutral values; a setting there would be lost on sending. The word's kind field must agree with
// the event: hidStick, index 10, expects 8 and hidButton, index 12, expects 10.
void checkHidBinding(const CvAssignment& a)
{
    const int64_t kindBits = cvEventIndex(a.event) - 2; // 8, 9, 10
    const bool ok = a.hidWord >= 0 && a.hidWord <= word32Max &&
                    cvWordField(CvWordField::hidKind).get(a.hidWord) == kindBits &&
                    (a.hidWord & 0xFF) != 0 && a.hidExtra > 0 && a.hidExtra <= word32Max &&
                    a.inputs == 0 && a.channel == 0 && a.parameter == 0 && a.voice == 0 &&
                    a.allocation == CvAllocation::standard && a.smoothing == CvSmooth::off &&
                    !a.voltageRange;
    if (!ok) {
        fail("HID binding");
    }
}

// The event index is split over two fields: clock, index 13, is 5 in the low three bits and 1
// above them. No range is checked here, which is why encodeWord does so first.
int64_t packWord(const CvAssignment& a)
{
    const int64_t index = cvEventIndex(a.event);
    const auto put = [](CvWordField field, int64_t value) { return cvWordField(field).put(value); };
    return put(CvWordField::eventLow, index) | put(CvWordField::eventHigh, index >> 3) |
           put(CvWordField::inputs, a.inputs) | put(CvWordField::channel, a.channel) |
           put(CvWordField::parameter, a.parameter) |
           put(CvWordField::smoothing, static_cast<int64_t>(a.smoothing)) |
           put(CvWordField::voice, a.voice) |
           put(CvWordField::allocation, static_cast<int64_t>(a.allocation));
}

} // namespace

std::optional<CvEvent> cvEventFromIndex(int64_t index)
{
    if (index < 0 || index >= cvEventCount) {
        return std::nullopt;
    }
    return static_cast<CvEvent>(index);
}

QString cvEventLabel(CvEvent event)
{
    return QString::fromUtf8(eventRows[static_cast<size_t>(event)].label);
}

QString toString(CvEvent event)
{
    return QStringLiteral("CvEvent.") +
           QString::fromLatin1(eventRows[static_cast<size_t>(event)].member);
}

int cvSmoothMs(CvSmooth smooth)
{
    return smoothMs[static_cast<size_t>(smooth)];
}

QString toString(CvSmooth smooth)
{
    return QStringLiteral("CvSmooth.") +
           QString::fromLatin1(smoothMembers[static_cast<size_t>(smooth)]);
}

QString cvAllocationLabel(CvAllocation allocation)
{
    return QString::fromLatin1(allocationLabels[static_cast<size_t>(allocation)]);
}

QString toString(CvAllocation allocation)
{
    return QStringLiteral("CvAllocation.") +
           QString::fromLatin1(allocationMembers[static_cast<size_t>(allocation)]);
}

bool isGamepadEvent(CvEvent event)
{
    return event == CvEvent::hidStick || event == CvEvent::hidTrigger ||
           event == CvEvent::hidButton;
}

bool supportsVoltageRange(CvEvent event)
{
    switch (event) {
    case CvEvent::pitchBend:
    case CvEvent::channelAftertouch:
    case CvEvent::polyAftertouch:
    case CvEvent::controlChange:
    case CvEvent::notePitch:
    case CvEvent::velocity:
        return true;
    default:
        return false;
    }
}

bool usesMidiChannel(CvEvent event)
{
    return !(event == CvEvent::start || event == CvEvent::stop || event == CvEvent::clock ||
             isGamepadEvent(event));
}

// Events that need a source must name exactly one input, and an enabled one: inputs 2 with enabled
// 6 passes, inputs 3 fails even when both are enabled.
bool usesOneEnabledInput(const CvAssignment& assignment, int64_t enabledInputs)
{
    const CvEvent e = assignment.event;
    if (e == CvEvent::unassigned || isGamepadEvent(e) || e == CvEvent::start ||
        e == CvEvent::stop || e == CvEvent::clock) {
        return true;
    }
    return oneBitSet(assignment.inputs) && (assignment.inputs & enabledInputs) != 0;
}

int64_t encodeWord(const CvAssignment& a)
{
    if (isGamepadEvent(a.event)) {
        checkHidBinding(a);
        return a.hidWord;
    }
    // Poly aftertouch without a voice is refused here because fromWord would accept it as the
    // older form; its conversion to voice 1 would not reach the word being sent.
    if (a.inputs < 0 || a.inputs > 7 || a.channel < 0 || a.channel > 16 || a.parameter < 0 ||
        a.parameter > 127 || a.voice < 0 || a.voice > 8 ||
        (a.event == CvEvent::polyAftertouch && a.voice == 0)) {
        fail("cv assignment");
    }
    const int64_t word = packWord(a);
    // What is sent must also pass every rule the module's reply is read with.
    fromWord(word);
    return word;
}

int64_t voltageRangeWord(const CvAssignment& a)
{
    if (!a.voltageRange) {
        return 0;
    }
    const auto& r = *a.voltageRange;
    if (!supportsVoltageRange(a.event) || r.min < -50 || r.max > 50 || r.min > r.max) {
        fail("cv voltage range");
    }
    // The added 1 keeps 0 free to mean no range: a min and max of -50 give 1. A range of 0 to 50
    // gives 50 * 128 + 100 + 1 = 6501.
    return (r.min + 50) * 128 + (r.max + 50) + 1;
}

int64_t secondWord(const CvAssignment& a)
{
    return isGamepadEvent(a.event) ? a.hidExtra : voltageRangeWord(a);
}

// A kind field of 8 or more marks a gamepad word, which is handled first because the MIDI fields
// do not apply to it. For other words the plain limits are checked before the enum casts, then the
// combinations of fields, and last the second word, whose rules depend on the event. A bad value
// raises; nothing is clamped.
CvAssignment fromWord(int64_t word, int64_t rangeWord)
{
    if (word < 0 || word > word32Max) {
        fail("cv assignment");
    }
    CvAssignment a;
    const auto get = [word](CvWordField field) { return cvWordField(field).get(word); };
    if (get(CvWordField::hidKind) >= 8) {
        // Kinds 8, 9 and 10 become offsets 0, 1 and 2 from hidStick; higher ones are refused.
        const int64_t kind = get(CvWordField::hidKind) - 8;
        if (kind > 2) {
            fail("HID kind");
        }
        a.event = static_cast<CvEvent>(cvEventIndex(CvEvent::hidStick) + kind);
        a.hidWord = word;
        a.hidExtra = rangeWord;
        checkHidBinding(a);
        return a;
    }
    if (word > 0x0FFFFFFF) {
        fail("cv assignment");
    }
    const int64_t index = get(CvWordField::eventLow) | get(CvWordField::eventHigh) << 3;
    a.inputs = get(CvWordField::inputs);
    a.channel = get(CvWordField::channel);
    a.parameter = get(CvWordField::parameter);
    const int64_t smoothing = get(CvWordField::smoothing);
    a.voice = get(CvWordField::voice);
    const int64_t allocation = get(CvWordField::allocation);

    // A gamepad index is refused in a MIDI word, since those events are only valid with the
    // binding words set in the branch above.
    if (a.voice > 8 || allocation > 2 || (a.voice == 0 && allocation != 0) ||
        index >= cvEventCount || isGamepadEvent(static_cast<CvEvent>(index)) ||
        smoothing >= cvSmoothCount) {
        fail("cv assignment");
    }
    a.event = static_cast<CvEvent>(index);
    a.smoothing = static_cast<CvSmooth>(smoothing);
    a.allocation = static_cast<CvAllocation>(allocation);

    // An unassigned output has a single form, the word 0, so leftover fields are an error. The
    // other events here need at least one input.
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
    // Determined before the parameter rule because this older form may carry a parameter, which
    // the conversion below drops.
    const bool singleVoicePoly = a.event == CvEvent::polyAftertouch && a.voice == 0;
    if (a.parameter != 0 && a.event != CvEvent::notePitch && a.event != CvEvent::controlChange &&
        a.event != CvEvent::clock && !singleVoicePoly) {
        fail("cv assignment");
    }
    // The parameter is the clock ratio plus 8: 0 to 6 stand for -8 to -2 and 9 to 16 for 1 to 8,
    // while 7 and 8 would be -1 and 0 and are refused.
    if (a.event == CvEvent::clock && (a.inputs != 7 || !isClockRatio(a.parameter - 8))) {
        fail("cv assignment");
    }
    if (a.smoothing != CvSmooth::off && a.event != CvEvent::pitchBend &&
        a.event != CvEvent::channelAftertouch && a.event != CvEvent::polyAftertouch &&
        a.event != CvEvent::controlChange) {
        fail("cv assignment");
    }
    // A voice ties the output to one input. The test runs before the conversion below, whose words
    // still have voice 0 and may name several inputs.
    if (a.voice != 0) {
        const bool voiced = a.event == CvEvent::notePitch || a.event == CvEvent::noteGate ||
                            a.event == CvEvent::velocity || a.event == CvEvent::polyAftertouch;
        if (!voiced || !oneBitSet(a.inputs)) {
            fail("cv assignment");
        }
    }
    if (singleVoicePoly) {
        // Older firmware stored poly aftertouch without a voice: it is voice 1 on one input.
        a.voice = 1;
        // Bit 2 is preferred, then 4, then 1: inputs 7 becomes 2 and inputs 5 becomes 4.
        a.inputs = (a.inputs & 2) ? 2 : (a.inputs & 4) ? 4 : (a.inputs & 1);
        a.parameter = 0;
    }
    if (rangeWord != 0) {
        if (rangeWord < 0 || rangeWord > maxVoltageRangeWord) {
            fail("cv voltage range");
        }
        // For 6501 the value less one is 6500: its low seven bits are 100, a max of 50, and 6500
        // >> 7 is 50, a min of 0.
        a.voltageRange = CvVoltageRange{((rangeWord - 1) & 127) - 50, ((rangeWord - 1) >> 7) - 50};
    }
    // Encoding again applies the encoder's rules to the decoded range. Word 121 is below the
    // limit, but its low part of 120 exceeds the 100 of the highest max, so voltageRangeWord
    // raises; so does a range on an event that takes none.
    if (voltageRangeWord(a) != rangeWord) {
        fail("cv voltage range");
    }
    return a;
}

// With voltage the map holds two runs of cvOutputCount integers, the second word of output i being
// under i + cvOutputCount. One bad word raises for the whole list.
std::vector<CvAssignment> CvAssignment::decode(const PayloadMap& map, bool withVoltage)
{
    const size_t count = withVoltage ? 2 * cvOutputCount : cvOutputCount;
    checkSchema(map, std::vector<PayloadValue::Kind>(count, PayloadValue::Kind::integer));
    std::vector<CvAssignment> list;
    list.reserve(cvOutputCount);
    for (int64_t i = 0; i < cvOutputCount; ++i) {
        list.push_back(fromWord(map.integer(i), withVoltage ? map.integer(i + cvOutputCount) : 0));
    }
    return list;
}

// Anything but a recorded false is worth trying, so reads step down from gamepad to voices to
// ranges as noteCvReadUnknown records refusals. The basic read has no flag and ends the chain.
Command nextCvReadCommand(const CvAssignmentSupport& support)
{
    if (support.gamepadAssignments != false) {
        return Command::readCvGamepad;
    }
    if (support.voiceAllocation != false) {
        return Command::readCvVoices;
    }
    if (support.voltageRange != false) {
        return Command::readCvRanges;
    }
    return Command::readCvBasic;
}

bool cvReadCarriesVoltage(Command readCommand)
{
    return readCommand != Command::readCvBasic;
}

// An answer also proves the abilities below it: readCvVoices sets voltageRange too, but says
// nothing about gamepadAssignments.
void noteCvReadAnswered(CvAssignmentSupport& support, Command readCommand)
{
    switch (readCommand) {
    case Command::readCvGamepad:
        support = {true, true, true};
        break;
    case Command::readCvVoices:
        support.voiceAllocation = true;
        support.voltageRange = true;
        break;
    case Command::readCvRanges:
        support.voltageRange = true;
        break;
    default:
        break;
    }
}

// A refusal clears one flag only, so the next simpler read is still tried.
void noteCvReadUnknown(CvAssignmentSupport& support, Command readCommand)
{
    switch (readCommand) {
    case Command::readCvGamepad:
        support.gamepadAssignments = false;
        break;
    case Command::readCvVoices:
        support.voiceAllocation = false;
        break;
    case Command::readCvRanges:
        support.voltageRange = false;
        break;
    default:
        break;
    }
}

void checkCvWriteOutput(int64_t output, bool withNext)
{
    // A write with a second assignment also needs the output after this one, so its last start is
    // cvOutputCount - 2.
    if (output < 0 || output > (withNext ? cvOutputCount - 2 : cvOutputCount - 1)) {
        throw RangeError(QStringLiteral("Invalid value"));
    }
}

CvWriteRequest buildCvWriteRequest(const CvAssignmentSupport& support, int64_t output,
                                   const CvAssignment& assignment,
                                   const std::optional<CvAssignment>& next)
{
    checkCvWriteOutput(output, next.has_value());
    const bool gamepad = isSupported(support.gamepadAssignments);
    const bool voices = isSupported(support.voiceAllocation);
    const bool ranges = isSupported(support.voltageRange);

    auto any = [&](auto predicate) { return predicate(assignment) || (next && predicate(*next)); };
    // The gamepad test must come before the range test: a valid gamepad binding has a nonzero
    // second word and would otherwise be reported as a voltage range.
    if (!gamepad && any([](const CvAssignment& a) { return isGamepadEvent(a.event); })) {
        throw UnsupportedOperationError(
            QStringLiteral("USB gamepad mapping requires newer firmware."));
    }
    if (!voices && any([](const CvAssignment& a) { return a.voice != 0; })) {
        throw UnsupportedOperationError(
            QStringLiteral("CV voice allocation requires newer firmware."));
    }
    if (!ranges && any([](const CvAssignment& a) { return secondWord(a) != 0; })) {
        throw UnsupportedOperationError(
            QStringLiteral("CV voltage range requires newer firmware."));
    }

    CvWriteRequest request;
    // The command follows what the firmware supports, not the content: a plain MIDI assignment
    // also goes out as writeCvGamepad where that is supported.
    request.command = gamepad  ? Command::writeCvGamepad
                      : voices ? Command::writeCvVoices
                      : ranges ? Command::writeCvRanges
                               : Command::writeCvBasic;
    request.replyWithVoltage = ranges;
    request.map.insert(0, PayloadValue::integer(output));
    request.map.insert(1, PayloadValue::integer(encodeWord(assignment)));
    if (next) {
        request.map.insert(3, PayloadValue::integer(encodeWord(*next)));
    }
    if (ranges) {
        request.map.insert(4, PayloadValue::integer(secondWord(assignment)));
        if (next) {
            request.map.insert(5, PayloadValue::integer(secondWord(*next)));
        }
    }
    return request;
}

std::vector<int64_t> cvOutputsToClear(const std::vector<CvAssignment>& current)
{
    std::vector<int64_t> starts;
    // One filled output is enough to list its pair: with only output 3 in use the result is 2.
    // Comparing start + 1 with the size avoids the unsigned wrap that size() - 1 would have on an
    // empty list.
    for (size_t start = 0; start + 1 < current.size(); start += 2) {
        if (current[start].event != CvEvent::unassigned ||
            current[start + 1].event != CvEvent::unassigned) {
            starts.push_back(static_cast<int64_t>(start));
        }
    }
    return starts;
}

namespace {

// The first stick takes the requested output, whatever is on it, and the second the next
// unassigned one, wrapping round: with 8 outputs and 6 requested, 7, 0, 1 and so on up to 5 are
// tried. If none is free, the placement returns without partner, map or outputs.
CvStickPairPlacement planStickPair(int64_t requested, const std::vector<CvAssignment>& pair,
                                   const std::vector<CvAssignment>& current,
                                   const CvAssignmentSupport& support)
{
    const auto size = static_cast<int64_t>(current.size());
    if (requested < 0 || requested >= size) {
        throw RangeError(QStringLiteral("Invalid value"));
    }
    if (pair.size() != 2) {
        throw StateError(QStringLiteral("Pattern matching error"));
    }
    const CvAssignment& first = pair[0];
    const CvAssignment& second = pair[1];
    // The request carries one hidExtra for both sticks, so they must share it. The first event was
    // already checked by planCvPlacement.
    if (second.event != CvEvent::hidStick || first.hidExtra != second.hidExtra) {
        fail("stick pair");
    }
    const int64_t firstWord = encodeWord(first);
    const int64_t secondStickWord = encodeWord(second);
    if (firstWord == secondStickWord) {
        fail("stick pair");
    }
    if (!isSupported(support.gamepadAssignments)) {
        throw UnsupportedOperationError(
            QStringLiteral("USB gamepad mapping requires newer firmware."));
    }
    CvStickPairPlacement placement;
    for (int64_t step = 1; step < size; ++step) {
        const int64_t candidate = (requested + step) % size;
        if (current[static_cast<size_t>(candidate)].event == CvEvent::unassigned) {
            placement.partner = candidate;
            break;
        }
    }
    if (!placement.partner) {
        return placement;
    }
    placement.map = PayloadMap{{0, PayloadValue::integer(requested)},
                               {1, PayloadValue::integer(firstWord)},
                               {3, PayloadValue::integer(secondStickWord)},
                               {4, PayloadValue::integer(first.hidExtra)},
                               {5, PayloadValue::integer(*placement.partner)}};
    placement.outputs = {requested, *placement.partner};
    return placement;
}

// Finds 2 * n adjacent free outputs. A window starting at the requested output wins at once;
// failing that, the first window containing it, and failing that, the lowest free one. With 8 free
// outputs, n = 2 and 6 requested, window 0 is held at first, then 3 replaces it because 3 to 6
// covers 6, giving starts 3 and 5. The result is empty if no window fits.
std::vector<int64_t> blockStarts(int64_t requested, int64_t n, const std::vector<bool>& free)
{
    const auto size = static_cast<int64_t>(free.size());
    const int64_t span = 2 * n;
    std::optional<int64_t> chosen;
    for (int64_t s = 0; s + span <= size; ++s) {
        bool usable = true;
        for (int64_t o = s; o < s + span; ++o) {
            usable = usable && free[static_cast<size_t>(o)];
        }
        if (!usable) {
            continue;
        }
        if (s == requested) {
            chosen = s;
            break;
        }
        if (!chosen) {
            chosen = s;
        } else if (*chosen + span - 1 < requested && s <= requested && requested < s + span) {
            chosen = s;
        }
    }
    std::vector<int64_t> starts;
    if (chosen) {
        for (int64_t k = 0; k < n; ++k) {
            starts.push_back(*chosen + 2 * k);
        }
    }
    return starts;
}

// Collects free pairs that need not adjoin each other, for when blockStarts finds no run. From an
// anchor it scans to the end and then the outputs below the anchor. With 1, 2, 5 and 6 free out of
// 8, n = 2 and 5 requested, it yields 5 and then 1.
std::vector<int64_t> scatteredStarts(int64_t requested, int64_t n, const std::vector<bool>& free)
{
    const auto size = static_cast<int64_t>(free.size());
    auto isFree = [&](int64_t o) { return free[static_cast<size_t>(o)]; };
    std::vector<int64_t> anchors;
    for (int64_t anchor : {requested, requested - 1, int64_t{0}}) {
        if (std::find(anchors.begin(), anchors.end(), anchor) == anchors.end()) {
            anchors.push_back(anchor);
        }
    }
    std::vector<int64_t> best;
    for (int64_t anchor : anchors) {
        if (static_cast<int64_t>(best.size()) >= n) {
            break;
        }
        // An anchor other than 0 must itself begin a free pair; this also drops the -1 that comes
        // from a request of 0.
        if (anchor != 0 &&
            !(anchor >= 0 && anchor + 1 < size && isFree(anchor) && isFree(anchor + 1))) {
            continue;
        }
        std::vector<int64_t> starts;
        auto scan = [&](int64_t from, int64_t last) {
            int64_t p = from;
            while (p + 1 <= last && static_cast<int64_t>(starts.size()) < n) {
                if (isFree(p) && isFree(p + 1)) {
                    starts.push_back(p);
                    p += 2;
                } else {
                    p += 1;
                }
            }
        };
        scan(anchor, size - 1);
        scan(0, anchor - 1);
        // Only a longer result replaces the best, so on a tie the anchor tried earlier stays.
        // Fewer than n starts may remain at the end.
        if (starts.size() > best.size()) {
            best = std::move(starts);
        }
    }
    return best;
}

} // namespace

CvPlacement planCvPlacement(int64_t requestedOutput, const std::vector<CvAssignment>& assignments,
                            const std::vector<CvAssignment>& current,
                            const CvAssignmentSupport& support)
{
    CvPlacement placement;
    if (!assignments.empty() && assignments.front().event == CvEvent::hidStick) {
        placement.stickPair = planStickPair(requestedOutput, assignments, current, support);
        return placement;
    }
    // A start serves two assignments, so a single one makes n 0 and returns an empty placement.
    const auto n = static_cast<int64_t>(assignments.size() / 2);
    if (n == 0) {
        return placement;
    }
    std::vector<bool> free;
    free.reserve(current.size());
    for (const auto& a : current) {
        free.push_back(a.event == CvEvent::unassigned);
    }
    placement.pairs.starts = blockStarts(requestedOutput, n, free);
    if (static_cast<int64_t>(placement.pairs.starts.size()) < n) {
        placement.pairs.starts = scatteredStarts(requestedOutput, n, free);
    }
    return placement;
}

std::vector<int64_t> placedOutputs(const std::vector<int64_t>& starts)
{
    std::vector<int64_t> outputs;
    for (int64_t s : starts) {
        outputs.push_back(s);
        outputs.push_back(s + 1);
    }
    // Starts can arrive out of order, such as 5 and 1 from scatteredStarts, which become 1, 2, 5,
    // 6.
    std::sort(outputs.begin(), outputs.end());
    return outputs;
}

} // namespace vesk
