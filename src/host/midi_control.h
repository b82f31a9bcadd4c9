#pragma once
// The USB MIDI control link to the module: finds its control interfaces, opens one with a fresh
// session token, exchanges control frames as system-exclusive data messages, probes liveness and
// closes with a handshake. Every operation but the receive side runs on its owner's serial
// worker, one at a time; received bytes arrive on the MIDI backend's thread.

#include "host/host_error.h"
#include "host/link_clock.h"
#include "host/midi_system.h"
#include "host/sysex_receiver.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vesk::host {

inline constexpr const char* usbMidiErrorDomain = "USB MIDI";

HostError makeMidiError(const QString& text);

// One control interface of an attached module.
struct EndpointPair {
    QString path;
    MidiRef source = 0;
    MidiRef destination = 0;

    bool operator==(const EndpointPair&) const = default;
};

class MIDIControl {
public:
    static constexpr const char* clientName = "USB MIDI Control";
    static constexpr const char* outputPortName = "Control out";
    static constexpr const char* inputPortName = "Control in";
    static constexpr const char* moduleDeviceName = "Vesk USB";

    static constexpr double exchangeLimitSeconds = 3.0;
    static constexpr double deviceInfoResendSeconds = 0.5;
    static constexpr double recentReplySeconds = 0.5;
    static constexpr double acknowledgementSeconds = 0.8;

    explicit MIDIControl(std::shared_ptr<MidiSystem> system,
                         std::shared_ptr<LinkClock> clock = std::make_shared<SteadyLinkClock>());
    ~MIDIControl();
    MIDIControl(const MIDIControl&) = delete;
    MIDIControl& operator=(const MIDIControl&) = delete;

    std::vector<EndpointPair> findEndpoints() const;
    // What the application shows when the platform's MIDI service is out of reach, so that no
    // listing passes for "no module attached"; none while it is reachable.
    std::optional<QString> unavailableText() const;
    void openEndpoint(const QString& path);
    QByteArray exchangeFrame(const QByteArray& frame);
    bool probeConnection();
    void closeEndpoint();
    void sendMessage(uint8_t kind, QByteArrayView payload);

    bool isOpen() const { return _destination != 0; }
    // The token of the current or last session.
    SessionToken token() const;

private:
    // The receive fields under their lock; the input port's handler holds it weakly, so packets
    // that arrive after the link is gone are dropped.
    struct Receiver {
        std::mutex mutex;
        std::condition_variable condition;
        SysexReceiver parser;

        void handlePacketList(const MidiPacketList& list);
    };

    std::shared_ptr<MidiSystem> _system;
    std::shared_ptr<LinkClock> _clock;
    std::shared_ptr<Receiver> _receiver;
    MidiRef _input = 0;
    MidiRef _destination = 0;
    double _lastReplyTime = -std::numeric_limits<double>::infinity();
};

} // namespace vesk::host
