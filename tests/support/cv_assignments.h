#pragma once
// CV assignments for tests, built from the fields a test cares about; the rest keep the
// defaults of an assignment.

#include "core/models/cv_assignment.h"

#include <cstdint>
#include <optional>

namespace vesk::test {

// The extra word the tests' gamepad reports next to its stick words.
inline constexpr int64_t gamepadExtraWord = 0x045E028E;

// `event` from the MIDI inputs `inputs`, on `channel`, with `parameter` (note or controller)
// and `voice`.
inline CvAssignment cvAssignment(CvEvent event, int64_t inputs, int64_t channel = 0,
                                 int64_t parameter = 0, int64_t voice = 0)
{
    CvAssignment a;
    a.event = event;
    a.inputs = inputs;
    a.channel = channel;
    a.parameter = parameter;
    a.voice = voice;
    return a;
}

// A gamepad stick: the stick's word and the pad's extra word.
inline CvAssignment stickAssignment(int64_t word, int64_t extra = gamepadExtraWord)
{
    CvAssignment a;
    a.event = CvEvent::hidStick;
    a.hidWord = word;
    a.hidExtra = extra;
    return a;
}

// Note pitch of `note` from `inputs`, within `range` when one is given.
inline CvAssignment notePitchAssignment(int64_t inputs, int64_t note,
                                        std::optional<CvVoltageRange> range = std::nullopt)
{
    CvAssignment a = cvAssignment(CvEvent::notePitch, inputs, 0, note);
    a.voltageRange = range;
    return a;
}

} // namespace vesk::test
