#pragma once
// Recognises the first usable gesture in the module's MIDI monitor batches during a CV learn
// (a note or chord, a controller movement, start or stop, a gamepad control) and proposes the
// CV assignments that reproduce it. Pure: time comes only from the events' module stamps.

#include "core/models/cv_assignment.h"
#include "core/models/midi_monitor.h"

#include <QSet>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

// A continuous control is proposed once it has been moving this long.
inline constexpr int64_t cvLearnSettleMs = 140;

// What the learn needs to know of the connection.
struct CvLearnSettings {
    int64_t clockSource = 0; // the configuration's clock source
    int64_t midiInputs = 0;  // enabled MIDI inputs; 0 when no configuration is held
    bool voiceAllocationSupported = false;
    // The simulated module, or a module that reports voices for polyphonic aftertouch.
    bool polyAftertouchAllowed = false;
};

// The fields of a monitor message word the learn reads.
struct CvLearnMessage {
    int64_t source = 0; // 0 BLE, 1 USB, 2 TRS, 3 Ableton Link
    bool flagged = false;
    int64_t dataCount = 0;
    int64_t status = 0;
    int64_t data1 = 0;
    int64_t data2 = 0;
    int64_t channel() const { return status & 0x0F; } // 0-based
    static CvLearnMessage fromWord(int64_t message);
};

// The proposal of one event while no note is held, before the input and firmware checks:
// start/stop, one continuous assignment, or a single pitch/gate pair that starts note
// learning. None for everything that is not learned.
std::optional<std::vector<CvAssignment>> classifyCvLearnEvent(int64_t message, int64_t clockSource);

// The pitch and gate pairs of a chord of `notes` notes (clamped to 1..4 voices).
std::vector<CvAssignment> cvLearnNotePairs(int64_t source, int64_t channel, int64_t notes,
                                           bool withVoices);

// What one batch did to the learn.
struct CvLearnStep {
    std::optional<std::vector<CvAssignment>> result; // the learn ends with these
    bool noteStarted = false;                        // the first note of a chord went down
    bool candidateStarted = false; // a continuous candidate was taken: its settle time starts
};

class CvLearnRecogniser {
public:
    explicit CvLearnRecogniser(CvLearnSettings settings);

    // State errors for missed events and bad gamepad captures, an unsupported-operation error
    // for a chord on a module without voice allocation.
    CvLearnStep feed(const MidiMonitorBatch& batch);

    // The source whose notes are being learned, from the first note of a chord on (also when
    // the batch that brought it ended in an error).
    std::optional<int64_t> noteSource() const { return _noteSource; }
    const std::optional<std::vector<CvAssignment>>& candidate() const { return _candidate; }
    // The monitor filter the next read asks for.
    MidiMonitorFilter filter() const;

private:
    std::optional<std::vector<CvAssignment>> noteEvent(const CvLearnMessage& m);
    std::vector<CvAssignment> finishChord() const;

    CvLearnSettings _settings;
    QSet<int64_t> _held; // channel (0-based) * 128 + note
    int64_t _largestChord = 0;
    int64_t _chordChannel = 0; // 1-based, 0 when the chord spans channels
    std::optional<int64_t> _noteSource;
    std::optional<std::vector<CvAssignment>> _candidate;
    int64_t _candidateStamp = 0;
};

} // namespace vesk
