#pragma once
// The platform's MIDI services as the USB MIDI link needs them: the device list, input ports that
// deliver received bytes on the backend's own thread, and sends to a destination. The ALSA
// sequencer implements it here; a CoreMIDI backend fits the same shape.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk::host {

// A source or destination endpoint, or a port; 0 is never a valid reference.
using MidiRef = uint32_t;

struct MidiEntity {
    std::vector<MidiRef> sources;
    std::vector<MidiRef> destinations;

    bool operator==(const MidiEntity&) const = default;
};

struct MidiDevice {
    QString name;
    bool offline = false;
    std::vector<MidiEntity> entities;

    bool operator==(const MidiDevice&) const = default;
};

// One delivery of received MIDI bytes: packets in arrival order.
using MidiPacketList = std::vector<QByteArray>;
using MidiReadHandler = std::function<void(const MidiPacketList&)>;

class MidiSystem {
public:
    virtual ~MidiSystem() = default;

    // False when the platform's MIDI service could not be reached; every call then fails or
    // answers nothing.
    virtual bool available() const = 0;
    // Why the service could not be reached, in the platform's words; empty while available.
    virtual QString unavailableReason() const = 0;
    virtual std::vector<MidiDevice> devices() = 0;
    // A new input port whose handler runs on the backend's receive thread; 0 on failure.
    virtual MidiRef createInputPort(const QString& name, MidiReadHandler handler) = 0;
    virtual bool connectSource(MidiRef port, MidiRef source) = 0;
    // After this returns the port's handler is not running and never runs again.
    virtual void disposePort(MidiRef port) = 0;
    // Sends one complete message from the output port; false when the backend refuses it.
    virtual bool send(MidiRef destination, const QByteArray& message) = 0;
};

} // namespace vesk::host
