#pragma once
// What drives each of the module's eight CV outputs: the assignment record, its packed 32-bit
// wire word and second word (voltage range or gamepad extra), and the pure halves of the CV
// assignment operations (command negotiation, request maps, reply decoding, output placement).

#include "core/protocol/commands.h"
#include "core/protocol/payload_map.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

inline constexpr int cvOutputCount = 8;

// The index is the wire value.
enum class CvEvent {
    unassigned = 0,
    notePitch = 1,
    controlChange = 2,
    velocity = 3,
    pitchBend = 4,
    noteGate = 5,
    channelAftertouch = 6,
    polyAftertouch = 7,
    start = 8,
    stop = 9,
    hidStick = 10,
    hidTrigger = 11,
    hidButton = 12,
    clock = 13,
};
inline constexpr int cvEventCount = 14;

enum class CvSmooth { off = 0, ms5, ms15, ms30, ms60, ms120 };
inline constexpr int cvSmoothCount = 6;

enum class CvAllocation { standard = 0, lowest, highest };
inline constexpr int cvAllocationCount = 3;

// The assignment word's bit fields. Gamepad words hold 8 + their kind in bits 28-31 and carry
// the rest of the device's binding unchanged; every other word keeps bits 28-31 clear.
enum class CvWordField {
    eventLow, // event index bits 0-2
    inputs,
    channel,
    parameter,
    eventHigh, // event index bit 3
    smoothing,
    voice,
    allocation,
    hidKind,
};

struct CvBitField {
    CvWordField field;
    int shift;
    int width;

    constexpr int64_t mask() const { return (int64_t{1} << width) - 1; }
    constexpr int64_t get(int64_t word) const { return (word >> shift) & mask(); }
    constexpr int64_t put(int64_t value) const { return (value & mask()) << shift; }
};

inline constexpr std::array<CvBitField, 9> cvWordLayout{{
    {CvWordField::eventLow, 0, 3},
    {CvWordField::inputs, 3, 3},
    {CvWordField::channel, 6, 5},
    {CvWordField::parameter, 11, 7},
    {CvWordField::eventHigh, 18, 1},
    {CvWordField::smoothing, 19, 3},
    {CvWordField::voice, 22, 4},
    {CvWordField::allocation, 26, 2},
    {CvWordField::hidKind, 28, 4},
}};

constexpr const CvBitField& cvWordField(CvWordField field)
{
    return cvWordLayout[static_cast<size_t>(field)];
}

// In field order, no two fields overlap, and they end at bit 31.
static_assert([] {
    int next = 0;
    for (size_t i = 0; i < cvWordLayout.size(); ++i) {
        if (static_cast<size_t>(cvWordLayout[i].field) != i || cvWordLayout[i].shift < next) {
            return false;
        }
        next = cvWordLayout[i].shift + cvWordLayout[i].width;
    }
    return next == 32;
}());

inline constexpr int64_t cvEventIndex(CvEvent e)
{
    return static_cast<int64_t>(e);
}
std::optional<CvEvent> cvEventFromIndex(int64_t index);
// The label a user sees, e.g. "Note Pitch · 1 V/oct".
QString cvEventLabel(CvEvent event);
// "CvEvent.notePitch".
QString toString(CvEvent event);

int cvSmoothMs(CvSmooth smooth);
QString toString(CvSmooth smooth);

// "Standard", "Lowest First", "Highest First".
QString cvAllocationLabel(CvAllocation allocation);
QString toString(CvAllocation allocation);

bool isGamepadEvent(CvEvent event);
bool supportsVoltageRange(CvEvent event);
bool usesMidiChannel(CvEvent event);

// In tenths of a volt, -50..+50, min <= max.
struct CvVoltageRange {
    int64_t max = 0;
    int64_t min = 0;
    bool operator==(const CvVoltageRange&) const = default;
};

struct CvAssignment {
    CvEvent event = CvEvent::unassigned;
    int64_t hidWord = 0;
    int64_t hidExtra = 0;
    int64_t inputs = 0;
    int64_t channel = 0;
    int64_t parameter = 0;
    CvSmooth smoothing = CvSmooth::off;
    std::optional<CvVoltageRange> voltageRange;
    int64_t voice = 0;
    CvAllocation allocation = CvAllocation::standard;

    bool operator==(const CvAssignment&) const = default;

    // The module's list of eight from a reply of eight words, or of sixteen (words, then second
    // words) with `withVoltage`. Raises ProtocolException on any breach.
    static std::vector<CvAssignment> decode(const PayloadMap& map, bool withVoltage = false);
};

// The value of an output that nothing drives.
inline const CvAssignment unassignedCvAssignment{};

// One output of the list as the CV screens walk it.
struct CvOutputAssignment {
    int64_t output = 0;
    CvAssignment assignment;
    bool operator==(const CvOutputAssignment&) const = default;
};

// One event choice of the CV editor.
struct CvEventChoice {
    QString label;
    CvEvent event = CvEvent::unassigned;
    bool operator==(const CvEventChoice&) const = default;
};

bool usesOneEnabledInput(const CvAssignment& assignment, int64_t enabledInputs);

// The assignment word; raises ProtocolException "HID binding" or "cv assignment".
int64_t encodeWord(const CvAssignment& assignment);
// 0 without a range; raises ProtocolException "cv voltage range".
int64_t voltageRangeWord(const CvAssignment& assignment);
// The word that travels next to the assignment word: the voltage-range word, or `hidExtra`
// for gamepad events.
int64_t secondWord(const CvAssignment& assignment);
// Decodes one output, applying the legacy rules; raises ProtocolException.
CvAssignment fromWord(int64_t word, int64_t voltageRangeWord = 0);

// --- Command negotiation ---

// The session's per-connection knowledge of the assignment commands: none = not yet known.
struct CvAssignmentSupport {
    std::optional<bool> gamepadAssignments;
    std::optional<bool> voiceAllocation;
    std::optional<bool> voltageRange;
    bool operator==(const CvAssignmentSupport&) const = default;
};

inline bool isSupported(const std::optional<bool>& flag)
{
    return flag.value_or(false);
}

// The read command to try next: 31, 21, 18, then 15. When 15 answers status 2 the module has
// no assignments to offer.
Command nextCvReadCommand(const CvAssignmentSupport& support);
// Whether the reply of this read command carries the sixteen-word form.
bool cvReadCarriesVoltage(Command readCommand);
// Record that `readCommand` answered (status 0) or was unknown (status 2).
void noteCvReadAnswered(CvAssignmentSupport& support, Command readCommand);
void noteCvReadUnknown(CvAssignmentSupport& support, Command readCommand);

// --- Writes ---

// Range error "Invalid value" unless `output` is 0..7, or 0..6 when a next output is written.
void checkCvWriteOutput(int64_t output, bool withNext);

struct CvWriteRequest {
    Command command = Command::writeCvBasic;
    // Without the session identifier, which the session adds under key 2.
    PayloadMap map;
    // How the reply is to be decoded.
    bool replyWithVoltage = false;
};

// Checks the output and the firmware gates (unsupported-operation errors, nothing sent) and
// builds the request of one write with the newest command generation the module knows.
CvWriteRequest buildCvWriteRequest(const CvAssignmentSupport& support, int64_t output,
                                   const CvAssignment& assignment,
                                   const std::optional<CvAssignment>& next = std::nullopt);

// Pair starts (0, 2, 4, 6 in order) that clearing has to write, for the list read.
std::vector<int64_t> cvOutputsToClear(const std::vector<CvAssignment>& current);

// --- Placement ---

// A stick pair goes out in one command-33 request.
struct CvStickPairPlacement {
    // None when no output is free for the partner: nothing is written.
    std::optional<int64_t> partner;
    // Without the session identifier.
    PayloadMap map;
    // The written outputs, [requested, partner], or empty.
    std::vector<int64_t> outputs;
};

// Pairs go out as one write per pair start; assignment 2k to start k, 2k + 1 to the one after.
struct CvPairPlacement {
    std::vector<int64_t> starts;
};

struct CvPlacement {
    std::optional<CvStickPairPlacement> stickPair;
    CvPairPlacement pairs;
};

// Where `assignments` go, given the list read from the module. Raises the errors of a stick
// pair (range error, state error "Pattern matching error", ProtocolException "stick pair", the
// gamepad firmware gate) before anything is written.
CvPlacement planCvPlacement(int64_t requestedOutput, const std::vector<CvAssignment>& assignments,
                            const std::vector<CvAssignment>& current,
                            const CvAssignmentSupport& support);

// Every written output (start and start + 1), ascending.
std::vector<int64_t> placedOutputs(const std::vector<int64_t>& starts);

// Result of `assignCvOutputs`.
struct CvPlacementResult {
    std::vector<CvAssignment> assignments;
    std::vector<int64_t> outputs;
};

} // namespace vesk
