#pragma once
// The simulated module's side of the CV assignment wire form: the record it stores per output,
// and the word codec it uses to check what it is sent and to answer reads.

#include <cstdint>
#include <optional>

namespace vesk::mock {

// Index = wire value of the event.
enum class CvEvent : int64_t {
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

struct CvVoltageRange {
    int64_t max = 0; // tenths of a volt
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
    int64_t smoothing = 0; // CvSmooth index
    std::optional<CvVoltageRange> voltageRange;
    int64_t voice = 0;
    int64_t allocation = 0; // CvAllocation index

    bool operator==(const CvAssignment&) const = default;
};

bool isGamepadEvent(CvEvent event);

// Each raises ProtocolException with the codec's reason word ("cv assignment",
// "cv voltage range", "HID binding", "HID kind") when the value breaks a rule.
int64_t encodeWord(const CvAssignment& assignment);
int64_t voltageRangeWord(const CvAssignment& assignment);
// The word that travels beside the assignment word: the range word, or the gamepad extra word.
int64_t secondWord(const CvAssignment& assignment);
CvAssignment fromWord(int64_t word, int64_t secondWord = 0);

} // namespace vesk::mock
