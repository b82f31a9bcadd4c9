/*
 * Builds the packed event words, monitor batches and expected assignments that the learn tests
 * feed in and compare with.
 */
#pragma once
// Monitor message words and batches for the CV learn tests.

#include "core/models/cv_assignment.h"
#include "core/models/midi_monitor.h"
#include "support/cv_assignments.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace vesk::test {

enum : int64_t { ble = 0, usb = 1, trs = 2, linkSource = 3 };

// Packs from the low end: source in bits 0-1, the flag in bit 2, the data byte count in 3-4,
// status from 5, d1 from 13 and d2 from 20. noteOn(usb, 2, 60) has status 0x91 and count 2.
// Nothing is masked, so a data value above 127 would spill into the next field.
inline int64_t monitorWord(int64_t source, int64_t status, std::optional<int64_t> d1 = {},
                           std::optional<int64_t> d2 = {}, bool flagged = false)
{
    // A given d2 means two data bytes, even if d1 is absent and packed as 0.
    const int64_t count = d2 ? 2 : d1 ? 1 : 0;
    return source | (int64_t{flagged} << 2) | (count << 3) | (status << 5) |
           (d1.value_or(0) << 13) | (d2.value_or(0) << 20);
}

// Channels count from 1 here, as a user reads them.
inline int64_t noteOn(int64_t source, int64_t channel, int64_t note, int64_t velocity = 100)
{
    // Channel 1 gives 0x90 and channel 16 gives 0x9F; 17 would turn into a different kind of
    // message.
    return monitorWord(source, 0x90 + channel - 1, note, velocity);
}
inline int64_t noteOff(int64_t source, int64_t channel, int64_t note)
{
    return monitorWord(source, 0x80 + channel - 1, note, 0);
}
inline int64_t controlChange(int64_t source, int64_t channel, int64_t number, int64_t value = 64)
{
    return monitorWord(source, 0xB0 + channel - 1, number, value);
}

// Equal cursor and latest describe a module with nothing more to read; a nonzero lost makes the
// learn fail.
inline MidiMonitorBatch batchOf(std::initializer_list<MidiMonitorEvent> events, int64_t cursor = 0,
                                int64_t latest = 0, int64_t lost = 0)
{
    MidiMonitorBatch batch;
    batch.cursor = cursor;
    batch.latest = latest;
    batch.lost = lost;
    batch.events = events;
    return batch;
}

// Carries a binding and no events.
inline MidiMonitorBatch gamepadCapture(int64_t word, int64_t extra,
                                       std::optional<int64_t> pairWord = std::nullopt)
{
    MidiMonitorBatch batch;
    batch.binding = GamepadBinding{word, extra};
    batch.pairWord = pairWord;
    return batch;
}

inline CvAssignment learned(CvEvent event, int64_t inputs, int64_t channel, int64_t parameter,
                            CvSmooth smoothing, int64_t voice)
{
    CvAssignment a = cvAssignment(event, inputs, channel, parameter, voice);
    // Set afterwards because the shared helper takes no smoothing.
    a.smoothing = smoothing;
    return a;
}

// Pitch then gate for voices 1..n (0 without voices).
inline std::vector<CvAssignment> notePairs(int64_t inputs, int64_t channel, int64_t n,
                                           bool voices = true)
{
    std::vector<CvAssignment> out;
    for (int64_t v = 1; v <= n; ++v) {
        out.push_back(
            learned(CvEvent::notePitch, inputs, channel, 60, CvSmooth::off, voices ? v : 0));
        out.push_back(
            learned(CvEvent::noteGate, inputs, channel, 0, CvSmooth::off, voices ? v : 0));
    }
    return out;
}

} // namespace vesk::test
