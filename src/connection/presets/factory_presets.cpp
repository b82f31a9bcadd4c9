/*
 * Builds the built-in presets from a few small generators of CV assignments. Each generator
 * returns a list, and the preset helper wraps it with the shared settings; factoryPresets supplies
 * name, clock source and the caller's BLE buffer.
 */
#include "connection/presets/factory_presets.h"

namespace vesk {

namespace {

constexpr int64_t usbMidiOnly = 2;
constexpr int64_t allInputs = 7;

// Channel, parameter and voice are all int64_t, so swapped arguments would still compile; keep to
// this order.
CvAssignment assignment(CvEvent event, int64_t inputs, int64_t channel = 0, int64_t parameter = 0,
                        int64_t voice = 0)
{
    CvAssignment a;
    a.event = event;
    a.inputs = inputs;
    a.channel = channel;
    a.parameter = parameter;
    a.voice = voice;
    return a;
}

// Pitch and gate alternate per voice: voice 1 fills entries 0 and 1, voice 4 entries 6 and 7.
std::vector<CvAssignment> fourPoly()
{
    std::vector<CvAssignment> list;
    for (int64_t voice = 1; voice <= 4; ++voice) {
        list.push_back(assignment(CvEvent::notePitch, usbMidiOnly, 0, 60, voice));
        list.push_back(assignment(CvEvent::noteGate, usbMidiOnly, 0, 0, voice));
    }
    return list;
}

std::vector<CvAssignment> fourMono()
{
    std::vector<CvAssignment> list;
    for (int64_t channel = 1; channel <= 4; ++channel) {
        list.push_back(assignment(CvEvent::notePitch, usbMidiOnly, channel, 60));
        list.push_back(assignment(CvEvent::noteGate, usbMidiOnly, channel, 0));
    }
    return list;
}

std::vector<CvAssignment> eightFader()
{
    std::vector<CvAssignment> list;
    for (int64_t controller = 0; controller < 8; ++controller) {
        CvAssignment a = assignment(CvEvent::controlChange, usbMidiOnly, 0, controller);
        // The helper does not set smoothing or range, so they are added to each entry here.
        a.smoothing = CvSmooth::ms15;
        a.voltageRange = CvVoltageRange{50, -50};
        list.push_back(a);
    }
    return list;
}

std::vector<CvAssignment> startStop()
{
    // Every entry starts unassigned; only the first two are then replaced.
    std::vector<CvAssignment> list(cvOutputCount, unassignedCvAssignment);
    list[0] = assignment(CvEvent::start, allInputs);
    list[1] = assignment(CvEvent::stop, allInputs);
    return list;
}

// The literal 14 is 2 | 4 | 8: USB, TRS and the clock output.
DevicePreset preset(QString name, std::vector<CvAssignment> cv, int64_t bleBufferMs,
                    int64_t clockSource)
{
    // USB, TRS and BLE MIDI in; USB and TRS MIDI out with the clock jack; MIDI clock out; x1.
    return DevicePreset(std::move(name), std::move(cv), allInputs, bleBufferMs, 14, clockSource, 1,
                        true, 120, true);
}

} // namespace

std::vector<DevicePreset> factoryPresets(int64_t bleBufferMs)
{
    // Clock source numbers are not input masks: USB is 1 here but 2 in usbMidiOnly.
    constexpr int64_t usbMidi = 1;
    constexpr int64_t abletonLink = 4;
    return {
        preset(QStringLiteral("4-Poly"), fourPoly(), bleBufferMs, usbMidi),
        preset(QStringLiteral("4-Mono"), fourMono(), bleBufferMs, usbMidi),
        preset(QStringLiteral("8-Fader"), eightFader(), bleBufferMs, usbMidi),
        preset(QStringLiteral("Ableton Link"), startStop(), bleBufferMs, abletonLink),
        preset(QStringLiteral("MIDI Sync"), startStop(), bleBufferMs, usbMidi),
    };
}

} // namespace vesk
