#pragma once
// The MIDI system over the ALSA sequencer. A device is a kernel client (a driver: no user program
// can pose as the module); each of its ports is an entity, a source when it can be subscribed
// for reading and a destination when it can be subscribed for writing; a reference is
// client × 256 + port. Received events are turned back into MIDI bytes on a receive thread.

#include "host/midi_system.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <thread>

struct _snd_seq;
struct snd_midi_event;

namespace vesk::host {

class AlsaMidiSystem final : public MidiSystem {
public:
    // Opens the sequencer as a client of this name with one output port. When the sequencer
    // cannot be opened the system is unavailable: it lists nothing and refuses everything.
    AlsaMidiSystem(const QString& clientName, const QString& outputPortName);
    ~AlsaMidiSystem() override;
    AlsaMidiSystem(const AlsaMidiSystem&) = delete;
    AlsaMidiSystem& operator=(const AlsaMidiSystem&) = delete;

    bool available() const override;
    QString unavailableReason() const override { return _unavailableReason; }
    std::vector<MidiDevice> devices() override;
    MidiRef createInputPort(const QString& name, MidiReadHandler handler) override;
    bool connectSource(MidiRef port, MidiRef source) override;
    void disposePort(MidiRef port) override;
    bool send(MidiRef destination, const QByteArray& message) override;

    // This program's sequencer client, or -1.
    int clientId() const { return _client; }
    MidiRef outputPort() const;

private:
    struct Port {
        MidiReadHandler handler;
        std::optional<MidiRef> source;
    };

    void receiveLoop();
    void dispatch(int port, MidiRef source, QByteArray bytes);

    _snd_seq* _seq = nullptr;
    QString _unavailableReason;
    int _client = -1;
    int _outputPort = -1;
    // Guards the handle for everything but reading input, which only the receive thread does.
    mutable std::mutex _mutex;
    // Held while a handler runs; ports change only with both locks held.
    std::mutex _dispatchMutex;
    std::map<int, Port> _ports;
    snd_midi_event* _decoder = nullptr;
    int _wake[2] = {-1, -1};
    std::thread _receiver;
};

} // namespace vesk::host
