/*
 * Works in two phases on the events it is fed. Until a note goes down, each event is classified
 * alone: start or stop ends the learn, and a continuous control becomes a candidate that must
 * settle. The first accepted note switches to tracking keys on its source, and when the last key
 * is released the largest number held decides the voices. Gamepad bindings bypass both phases.
 * State carries over from batch to batch and is not reset, so one recogniser serves one learn.
 */
#include "connection/cv_learn/cv_learn_recogniser.h"

#include "core/models/config_snapshot.h"
#include "platform/vesk_error.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr int64_t startStatus = 0xFA;
constexpr int64_t stopStatus = 0xFC;
// Start and stop that Ableton Link drives arrive from this source.
constexpr int64_t linkMessageSource = 3;

// Assigns the single input the message came on. Source 1 gives the mask 1 << 1 = 2, and status
// 0xB3 has channel 3, stored as 4 because assignments count channels from 1.
CvAssignment channelAssignment(CvEvent event, const CvLearnMessage& m, int64_t parameter,
                               CvSmooth smoothing, int64_t voice)
{
    CvAssignment a;
    a.event = event;
    a.inputs = int64_t{1} << m.source;
    a.channel = m.channel() + 1;
    a.parameter = parameter;
    a.smoothing = smoothing;
    a.voice = voice;
    return a;
}

// The source that carries the clock, whose start and stop are learned; none for Clock IN and
// the internal clock.
std::optional<int64_t> clockMessageSource(int64_t clockSource)
{
    switch (static_cast<ClockSource>(clockSource)) {
    case ClockSource::bleMidi:
    case ClockSource::usbMidi:
    case ClockSource::trsMidi:
        return clockSource; // the message's source number is the clock source's
    case ClockSource::abletonLink:
        return linkMessageSource;
    default:
        return std::nullopt;
    }
}

// Module times are milliseconds modulo 2^32.
bool settled(int64_t stamp, int64_t since)
{
    // Unsigned subtraction carries across the wrap: from 0xFFFFFFF0 to 0x90 is 0xA0, or 160 ms,
    // which counts as settled.
    const uint32_t elapsed = static_cast<uint32_t>(stamp) - static_cast<uint32_t>(since);
    // A difference above half the range means the stamp lies before the start, so an event out of
    // order settles nothing.
    return elapsed >= cvLearnSettleMs && elapsed <= 0x7FFFFFFFu;
}

} // namespace

// Fields from the lowest bit: source 2 bits, flag 1, data count 2, status 8, then 7 for each data
// byte. Source 1, two data bytes, status 0x90, note 60 and velocity 100 make 1 + 16 + 4608 +
// 491520 + 104857600 = 105353745.
CvLearnMessage CvLearnMessage::fromWord(int64_t message)
{
    CvLearnMessage m;
    m.source = message & 0x3;
    m.flagged = ((message >> 2) & 1) != 0;
    m.dataCount = (message >> 3) & 0x3;
    m.status = (message >> 5) & 0xFF;
    m.data1 = (message >> 13) & 0x7F;
    m.data2 = (message >> 20) & 0x7F;
    return m;
}

std::vector<CvAssignment> cvLearnNotePairs(int64_t source, int64_t channel, int64_t notes,
                                           bool withVoices)
{
    // A chord of six notes yields eight assignments, a pitch and a gate for each of voices 1 to 4,
    // and a count of 0 still yields one pair.
    const int64_t voices = std::clamp<int64_t>(notes, 1, 4);
    std::vector<CvAssignment> pairs;
    for (int64_t voice = 1; voice <= voices; ++voice) {
        CvAssignment pitch;
        pitch.event = CvEvent::notePitch;
        pitch.inputs = int64_t{1} << source;
        pitch.channel = channel;
        pitch.parameter = 60;
        pitch.smoothing = CvSmooth::off;
        // Without voices both halves carry voice 0. finishChord refuses larger chords in that
        // case, so just one such pair is made.
        pitch.voice = withVoices ? voice : 0;
        CvAssignment gate = pitch;
        gate.event = CvEvent::noteGate;
        gate.parameter = 0;
        pairs.push_back(pitch);
        pairs.push_back(gate);
    }
    return pairs;
}

std::optional<std::vector<CvAssignment>> classifyCvLearnEvent(int64_t message, int64_t clockSource)
{
    const CvLearnMessage m = CvLearnMessage::fromWord(message);
    if (m.flagged) {
        return std::nullopt;
    }
    if (m.dataCount == 0) {
        // Start and stop count only from the source that carries the configured clock. When the
        // lookup gives none, it equals no source and nothing is proposed.
        if ((m.status == startStatus || m.status == stopStatus) &&
            clockMessageSource(clockSource) == m.source) {
            CvAssignment a;
            a.event = m.status == startStatus ? CvEvent::start : CvEvent::stop;
            // The mask 7 covers sources 0 to 2, not just the input the message came on.
            a.inputs = 7;
            return std::vector<CvAssignment>{a};
        }
        return std::nullopt;
    }
    // Source 3 has no bit among the inputs, and a status from 0xF0 up carries no channel.
    if (m.source > 2 || m.status >= 0xF0) {
        return std::nullopt;
    }
    const int64_t kind = m.status & 0xF0;
    if (m.dataCount == 1) {
        if (kind == 0xD0) {
            return std::vector<CvAssignment>{
                channelAssignment(CvEvent::channelAftertouch, m, 0, CvSmooth::ms30, 0)};
        }
        return std::nullopt;
    }
    switch (kind) {
    case 0x90:
        // By MIDI convention a note-on with velocity 0 is a release, so it cannot begin a chord.
        if (m.data2 == 0) {
            return std::nullopt;
        }
        return cvLearnNotePairs(m.source, m.channel() + 1, 1, false);
    case 0xB0:
        // Controllers 120 to 127 are channel mode messages such as All Notes Off, not movements of
        // a control.
        if (m.data1 >= 120) {
            return std::nullopt;
        }
        return std::vector<CvAssignment>{
            channelAssignment(CvEvent::controlChange, m, m.data1, CvSmooth::ms30, 0)};
    case 0xE0:
        return std::vector<CvAssignment>{
            channelAssignment(CvEvent::pitchBend, m, 0, CvSmooth::ms30, 0)};
    case 0xA0:
        return std::vector<CvAssignment>{
            channelAssignment(CvEvent::polyAftertouch, m, 0, CvSmooth::ms30, 1)};
    default:
        return std::nullopt;
    }
}

CvLearnRecogniser::CvLearnRecogniser(CvLearnSettings settings) : _settings(settings) {}

// Depends on what feed has seen: as soon as a note is accepted, the next read narrows to the notes
// of its source. That source is 0, 1 or 2, since classifyCvLearnEvent turns down notes from source
// 3.
MidiMonitorFilter CvLearnRecogniser::filter() const
{
    if (!_noteSource) {
        return MidiMonitorFilter::cvLearn;
    }
    switch (*_noteSource) {
    case 0:
        return MidiMonitorFilter::bleNotes;
    case 1:
        return MidiMonitorFilter::usbNotes;
    default:
        return MidiMonitorFilter::trsNotes;
    }
}

// Returns at the first event that ends the learn and leaves the rest of the batch unused. A step
// without a result means reading goes on.
CvLearnStep CvLearnRecogniser::feed(const MidiMonitorBatch& batch)
{
    CvLearnStep step;
    // A gamepad binding is taken ahead of the loss count and the events of its batch. With a pair
    // word, both words must be sticks and differ, and they share the one extra word.
    if (batch.binding) {
        const CvAssignment first = fromWord(batch.binding->word, batch.binding->extra);
        if (!isGamepadEvent(first.event)) {
            throw StateError(QStringLiteral("Invalid gamepad control."));
        }
        if (!batch.pairWord) {
            step.result = std::vector<CvAssignment>{first};
            return step;
        }
        const CvAssignment second = fromWord(*batch.pairWord, batch.binding->extra);
        if (first.event != CvEvent::hidStick || second.event != CvEvent::hidStick ||
            batch.binding->word == *batch.pairWord) {
            throw StateError(QStringLiteral("Invalid gamepad stick pair."));
        }
        step.result = std::vector<CvAssignment>{first, second};
        return step;
    }
    // A missed message may have been a release, which would leave its key in the held set and the
    // chord without an end.
    if (batch.lost > 0) {
        throw StateError(
            QStringLiteral("MIDI messages were missed. Release all keys and try again."));
    }
    for (const MidiMonitorEvent& event : batch.events) {
        const CvLearnMessage m = CvLearnMessage::fromWord(event.message);
        if (!_noteSource) {
            // Tested before the event is classified, so an event that is not learned can also show
            // that the time is up. A candidate stamped 1000 is returned at the first event from
            // 1140 on, even if that event is a note.
            if (_candidate && settled(event.stamp, _candidateStamp)) {
                step.result = _candidate;
                return step;
            }
            auto proposal = classifyCvLearnEvent(event.message, _settings.clockSource);
            if (!proposal) {
                continue;
            }
            // A proposal holds one assignment or a pitch and gate with the same input, so the
            // first stands for all.
            const CvAssignment& first = proposal->front();
            if ((first.event == CvEvent::polyAftertouch && !_settings.polyAftertouchAllowed) ||
                !usesOneEnabledInput(first, _settings.midiInputs)) {
                continue;
            }
            if (first.event == CvEvent::start || first.event == CvEvent::stop) {
                step.result = std::move(proposal);
                return step;
            }
            if (first.event != CvEvent::notePitch) {
                // The first candidate stays: another control that moves later neither replaces it
                // nor restarts its time.
                if (!_candidate) {
                    _candidate = std::move(proposal);
                    _candidateStamp = event.stamp;
                    step.candidateStarted = true;
                }
                continue;
            }
            // There is no continue after this: the same message goes on to noteEvent, which puts
            // its key into the held set.
            _chordChannel = first.channel;
            _noteSource = m.source;
        }
        if (auto result = noteEvent(m)) {
            step.result = std::move(result);
            return step;
        }
    }
    return step;
}

// Follows the held keys and returns a proposal when the last one comes up. Pressing 60, 64 and 67
// raises the largest chord to 3; the first two releases return none and the third finishes with
// three voices.
std::optional<std::vector<CvAssignment>> CvLearnRecogniser::noteEvent(const CvLearnMessage& m)
{
    if (m.flagged || m.source != *_noteSource || m.status >= 0xF0 || m.dataCount != 2) {
        return std::nullopt;
    }
    const int64_t kind = m.status & 0xF0;
    const int64_t channel = m.channel();
    // The channel is part of the key, so one note on two channels counts twice: note 60 on channel
    // index 2 is 2 * 128 + 60 = 316.
    const int64_t key = channel * 128 + m.data1;
    if (kind == 0x90 && m.data2 != 0) {
        _held.insert(key);
        _largestChord = std::max<int64_t>(_largestChord, _held.size());
        // The chord channel counts from 1, the message's channel from 0.
        if (channel + 1 != _chordChannel) {
            // Stays 0 from here on, since channel + 1 is at least 1 and never matches it.
            _chordChannel = 0;
        }
        return std::nullopt;
    }
    if (kind == 0x80 || kind == 0x90) {
        // The release of a key whose press was not seen, such as one held before the learn,
        // changes nothing.
        if (!_held.remove(key)) {
            return std::nullopt;
        }
    } else if (kind == 0xB0 && (m.data1 == 120 || m.data1 == 123)) {
        // All Sound Off and All Notes Off release the keys of their own channel; those held on
        // other channels remain.
        for (int64_t note = 0; note < 128; ++note) {
            _held.remove(channel * 128 + note);
        }
    } else {
        return std::nullopt;
    }
    if (!_held.isEmpty()) {
        return std::nullopt;
    }
    return finishChord();
}

std::vector<CvAssignment> CvLearnRecogniser::finishChord() const
{
    if (_largestChord > 1 && !_settings.voiceAllocationSupported) {
        throw UnsupportedOperationError(
            QStringLiteral("Update the module firmware to learn chords."));
    }
    return cvLearnNotePairs(*_noteSource, _chordChannel, _largestChord,
                            _settings.voiceAllocationSupported);
}

} // namespace vesk
