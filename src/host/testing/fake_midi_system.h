#pragma once
// A scripted MIDI system for tests: devices and entities as given, peers that answer what is sent
// to their destination, delivery of their answers on a thread of its own, and virtual time that
// the link's waits run on. Virtual time only moves when the waiting side has nothing left to
// receive, so a 3 s limit passes in an instant and replies land in a repeatable order.

#include "host/link_clock.h"
#include "host/midi_system.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::host {

// The far side of a destination: gets each sent message, answers with messages from its source.
class MidiPeer {
public:
    virtual ~MidiPeer() = default;
    virtual std::vector<QByteArray> receive(const QByteArray& message) = 0;
};

class FakeMidiSystem final : public MidiSystem, public LinkClock {
public:
    enum class Chunking { whole, chunks256, singleBytes };

    struct Sent {
        MidiRef destination;
        QByteArray message;
        double at; // virtual time of the send
    };

    struct Attached {
        MidiRef source;
        MidiRef destination;
    };

    FakeMidiSystem();
    ~FakeMidiSystem() override;

    // --- scripting ---
    // An unavailable system gives `reason` as the platform's words for it.
    void setAvailable(bool available, QString reason = QStringLiteral("no MIDI service here"));
    MidiRef newRef();
    void addDevice(MidiDevice device);
    // A device named "Vesk USB" with one entity of one source and one destination, whose
    // destination is answered by the peer.
    Attached attachModule(std::shared_ptr<MidiPeer> peer, const QString& name = "Vesk USB");
    void attachPeer(MidiRef source, MidiRef destination, std::shared_ptr<MidiPeer> peer);
    // The device goes away: it leaves the list, its destinations refuse sends and nothing more
    // arrives from its sources.
    void unplug(const QString& name);
    void setReplyDelay(double seconds);
    void setChunking(Chunking chunking);
    // Puts a clock byte and a note message inside every message the peers answer with.
    void setStrayBytes(bool stray);
    void setSendFails(bool fails);
    // The backend refuses to connect a port to any source.
    void setConnectFails(bool fails);
    // Bytes arriving from a source after `delay` seconds of virtual time.
    void emitFrom(MidiRef source, const QByteArray& bytes, double delay = 0);
    // A peer's answer given later than its receive() (with the reply delay, chunking and stray
    // bytes of a peer's answer).
    void answerFrom(MidiRef source, const QByteArray& message);
    // While held, virtual time stands still: a peer is still working out an answer elsewhere.
    void holdTime();
    void releaseTime();

    // --- observation ---
    std::vector<Sent> sent() const;
    void clearSent();
    size_t openPorts() const;
    std::set<MidiRef> connectedSources() const;

    // --- virtual time ---
    void advance(double seconds);
    // Returns once everything due by now has been delivered.
    void waitIdle();

    // MidiSystem
    bool available() const override;
    QString unavailableReason() const override;
    std::vector<MidiDevice> devices() override;
    MidiRef createInputPort(const QString& name, MidiReadHandler handler) override;
    bool connectSource(MidiRef port, MidiRef source) override;
    void disposePort(MidiRef port) override;
    bool send(MidiRef destination, const QByteArray& message) override;

    // LinkClock
    double now() override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   double deadline, const std::function<bool()>& ready) override;

private:
    struct Port {
        MidiReadHandler handler;
        std::set<MidiRef> sources;
    };
    struct Pending {
        MidiRef source;
        MidiPacketList packets;
    };

    void scheduleLocked(MidiRef source, const QByteArray& bytes, double due, bool fromPeer);
    bool busyLocked() const;
    void deliveryLoop();

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    // Held while a handler runs, so disposePort can wait for it.
    std::mutex _dispatchMutex;

    bool _available = true;
    QString _unavailableReason;
    bool _sendFails = false;
    bool _connectFails = false;
    bool _stray = false;
    Chunking _chunking = Chunking::whole;
    double _replyDelay = 0.001;
    double _now = 1000.0;
    MidiRef _nextRef = 100;
    uint64_t _order = 0;
    int _inFlight = 0;
    int _holds = 0;
    bool _stop = false;

    std::vector<MidiDevice> _devices;
    std::map<MidiRef, std::pair<MidiRef, std::shared_ptr<MidiPeer>>> _peers; // destination
    std::set<MidiRef> _deadRefs;
    std::map<MidiRef, Port> _ports;
    std::map<std::pair<double, uint64_t>, Pending> _pending;
    std::vector<Sent> _sent;
    std::thread _thread;
};

} // namespace vesk::host
