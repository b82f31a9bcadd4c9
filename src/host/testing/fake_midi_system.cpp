/*
 * Simulates a MIDI backend in virtual time. send() records a message, asks the destination's peer
 * for answers on the calling thread and queues them in _pending, sorted by due time. The delivery
 * thread takes entries that are due and calls the handlers of the ports connected to their source.
 * Time moves through advance(), or through waitUntil() once nothing is due, being handled or held.
 * _mutex guards the state; where _dispatchMutex is needed too, it is taken first, because handlers
 * run under it and may call methods that lock _mutex.
 */
#include "host/testing/fake_midi_system.h"

#include <algorithm>
#include <chrono>

namespace vesk::host {

// _thread is the last member declared, so the loop starts after the state it reads has been
// constructed.
FakeMidiSystem::FakeMidiSystem() : _thread([this] { deliveryLoop(); }) {}

FakeMidiSystem::~FakeMidiSystem()
{
    {
        // Set under the lock, so the delivery thread cannot check _stop, miss the change and then
        // sleep through the notification. Entries still pending are dropped.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _changed.notify_all();
    _thread.join();
}

void FakeMidiSystem::setAvailable(bool available, QString reason)
{
    std::lock_guard lock(_mutex);
    _available = available;
    _unavailableReason = available ? QString() : std::move(reason);
}

MidiRef FakeMidiSystem::newRef()
{
    std::lock_guard lock(_mutex);
    // Ports, sources and destinations draw from one counter that starts at 100, which leaves 0
    // free to mean "no port" or "no destination".
    return _nextRef++;
}

void FakeMidiSystem::addDevice(MidiDevice device)
{
    std::lock_guard lock(_mutex);
    _devices.push_back(std::move(device));
}

FakeMidiSystem::Attached FakeMidiSystem::attachModule(std::shared_ptr<MidiPeer> peer,
                                                      const QString& name)
{
    // _mutex is not recursive and each of these calls locks it, so it must not be held here.
    const MidiRef source = newRef();
    const MidiRef destination = newRef();
    addDevice({name, false, {{{source}, {destination}}}});
    attachPeer(source, destination, std::move(peer));
    return {source, destination};
}

void FakeMidiSystem::attachPeer(MidiRef source, MidiRef destination, std::shared_ptr<MidiPeer> peer)
{
    std::lock_guard lock(_mutex);
    _peers[destination] = {source, std::move(peer)};
}

void FakeMidiSystem::unplug(const QString& name)
{
    std::lock_guard lock(_mutex);
    // The refs are collected before the devices are erased, since they are read from the device
    // entries. Devices sharing the name all go.
    std::set<MidiRef> gone;
    for (const MidiDevice& device : _devices) {
        if (device.name != name) {
            continue;
        }
        for (const MidiEntity& entity : device.entities) {
            gone.insert(entity.sources.begin(), entity.sources.end());
            gone.insert(entity.destinations.begin(), entity.destinations.end());
        }
    }
    std::erase_if(_devices, [&](const MidiDevice& device) { return device.name == name; });
    _deadRefs.insert(gone.begin(), gone.end());
    // An entry the delivery thread has already taken out of _pending is still handed over.
    std::erase_if(_pending, [&](const auto& entry) { return gone.count(entry.second.source); });
}

void FakeMidiSystem::setReplyDelay(double seconds)
{
    std::lock_guard lock(_mutex);
    _replyDelay = seconds;
}

void FakeMidiSystem::setChunking(Chunking chunking)
{
    std::lock_guard lock(_mutex);
    _chunking = chunking;
}

void FakeMidiSystem::setStrayBytes(bool stray)
{
    std::lock_guard lock(_mutex);
    _stray = stray;
}

void FakeMidiSystem::setSendFails(bool fails)
{
    std::lock_guard lock(_mutex);
    _sendFails = fails;
}

void FakeMidiSystem::setConnectFails(bool fails)
{
    std::lock_guard lock(_mutex);
    _connectFails = fails;
}

void FakeMidiSystem::emitFrom(MidiRef source, const QByteArray& bytes, double delay)
{
    {
        std::lock_guard lock(_mutex);
        // Not marked as a peer's answer, so no stray bytes are put in. A delay of 0 is due at once
        // and arrives without time moving.
        scheduleLocked(source, bytes, _now + delay, false);
    }
    _changed.notify_all();
}

void FakeMidiSystem::answerFrom(MidiRef source, const QByteArray& message)
{
    {
        std::lock_guard lock(_mutex);
        // The delay counts from the virtual time of this call, not from that of the message being
        // answered.
        scheduleLocked(source, message, _now + _replyDelay, true);
    }
    _changed.notify_all();
}

void FakeMidiSystem::holdTime()
{
    std::lock_guard lock(_mutex);
    // A count, so that several answers can be worked out at once; each hold needs its own
    // releaseTime(). waitIdle() blocks as well until the count is back to 0.
    ++_holds;
}

void FakeMidiSystem::releaseTime()
{
    {
        std::lock_guard lock(_mutex);
        --_holds;
    }
    _changed.notify_all();
}

std::vector<FakeMidiSystem::Sent> FakeMidiSystem::sent() const
{
    std::lock_guard lock(_mutex);
    return _sent;
}

void FakeMidiSystem::clearSent()
{
    std::lock_guard lock(_mutex);
    _sent.clear();
}

size_t FakeMidiSystem::openPorts() const
{
    std::lock_guard lock(_mutex);
    return _ports.size();
}

std::set<MidiRef> FakeMidiSystem::connectedSources() const
{
    std::lock_guard lock(_mutex);
    std::set<MidiRef> sources;
    for (const auto& [ref, port] : _ports) {
        // unplug() leaves these sets alone, so a source that is gone stays listed until its port
        // is disposed.
        sources.insert(port.sources.begin(), port.sources.end());
    }
    return sources;
}

void FakeMidiSystem::advance(double seconds)
{
    {
        std::lock_guard lock(_mutex);
        // Time jumps in one step: from 1000, advance(5) delivers entries due at 1001 and 1003 in
        // that order, but both handlers read now() as 1005.
        _now += seconds;
    }
    _changed.notify_all();
    waitIdle();
}

void FakeMidiSystem::waitIdle()
{
    std::unique_lock lock(_mutex);
    // Must not be reached from a read handler: its own delivery counts as in flight, so the wait
    // would never end.
    _changed.wait(lock, [this] { return !busyLocked(); });
}

bool FakeMidiSystem::available() const
{
    std::lock_guard lock(_mutex);
    return _available;
}

QString FakeMidiSystem::unavailableReason() const
{
    std::lock_guard lock(_mutex);
    return _unavailableReason;
}

std::vector<MidiDevice> FakeMidiSystem::devices()
{
    std::lock_guard lock(_mutex);
    return _available ? _devices : std::vector<MidiDevice>{};
}

MidiRef FakeMidiSystem::createInputPort(const QString&, MidiReadHandler handler)
{
    // Taking the dispatch lock waits out a running handler, so the port map never changes while
    // the delivery thread walks it. For the same reason a handler must not create, connect or
    // dispose ports.
    std::lock_guard dispatch(_dispatchMutex);
    std::lock_guard lock(_mutex);
    if (!_available) {
        return 0;
    }
    const MidiRef ref = _nextRef++;
    _ports[ref] = {std::move(handler), {}};
    return ref;
}

bool FakeMidiSystem::connectSource(MidiRef port, MidiRef source)
{
    std::lock_guard dispatch(_dispatchMutex);
    std::lock_guard lock(_mutex);
    auto found = _ports.find(port);
    // The source is not looked up among the devices; it is refused only if it was unplugged.
    // Connecting it twice has no further effect, as the sources form a set.
    if (found == _ports.end() || _deadRefs.count(source) || _connectFails) {
        return false;
    }
    found->second.sources.insert(source);
    return true;
}

void FakeMidiSystem::disposePort(MidiRef port)
{
    std::lock_guard dispatch(_dispatchMutex);
    std::lock_guard lock(_mutex);
    // Once this returns, the port's handler is neither running nor called again.
    _ports.erase(port);
}

bool FakeMidiSystem::send(MidiRef destination, const QByteArray& message)
{
    std::shared_ptr<MidiPeer> peer;
    MidiRef source = 0;
    {
        std::lock_guard lock(_mutex);
        // A refused send leaves no trace in _sent. A destination without a peer accepts the
        // message and stays silent.
        if (!_available || _sendFails || destination == 0 || _deadRefs.count(destination)) {
            return false;
        }
        _sent.push_back({destination, message, _now});
        auto found = _peers.find(destination);
        if (found != _peers.end()) {
            source = found->second.first;
            peer = found->second.second;
        }
    }
    if (!peer) {
        return true;
    }
    // Called without _mutex, because a peer may call back into holdTime() or answerFrom(), which
    // lock it. The copied pointer keeps the peer alive meanwhile.
    const auto answers = peer->receive(message);
    if (answers.empty()) {
        // A module answering later (or never) changed nothing the delivery thread waits for.
        return true;
    }
    {
        std::lock_guard lock(_mutex);
        for (const QByteArray& answer : answers) {
            scheduleLocked(source, answer, _now + _replyDelay, true);
        }
    }
    _changed.notify_all();
    return true;
}

void FakeMidiSystem::scheduleLocked(MidiRef source, const QByteArray& bytes, double due,
                                    bool fromPeer)
{
    // Needs _mutex held; the callers notify afterwards. Checking here also covers a source
    // unplugged while its peer was working out the answer.
    if (_deadRefs.count(source)) {
        return;
    }
    QByteArray stream = bytes;
    if (fromPeer && _stray && stream.size() > 8) {
        // The later position goes first so that the earlier insert does not shift it. Ten bytes
        // b0..b9 become b0-b2, F8, b3-b6, 90 3C 64, b7-b9.
        stream.insert(7, "\x90\x3C\x64", 3);
        stream.insert(3, char(0xF8));
    }
    const auto schedule = [&](MidiPacketList packets) {
        // The running number keeps entries with equal due times in the order they were scheduled.
        _pending.emplace(std::pair{due, _order++}, Pending{source, std::move(packets)});
    };
    switch (_chunking) {
    case Chunking::whole:
        schedule({stream});
        break;
    case Chunking::chunks256: {
        // The pieces travel in one packet list and so in one handler call: 600 bytes give packets
        // of 256, 256 and 88.
        MidiPacketList packets;
        for (qsizetype i = 0; i < stream.size(); i += 256) {
            packets.push_back(stream.mid(i, 256));
        }
        schedule(std::move(packets));
        break;
    }
    case Chunking::singleBytes:
        // Each byte is an entry of its own, so 600 bytes mean 600 handler calls, all due at the
        // same time.
        for (char b : stream) {
            schedule({QByteArray(1, b)});
        }
        break;
    }
}

bool FakeMidiSystem::busyLocked() const
{
    // The map is sorted by due time, so looking at its first entry is enough.
    return _inFlight > 0 || _holds > 0 ||
           (!_pending.empty() && _pending.begin()->first.first <= _now);
}

void FakeMidiSystem::deliveryLoop()
{
    std::unique_lock lock(_mutex);
    while (!_stop) {
        if (_pending.empty() || _pending.begin()->first.first > _now) {
            // A wake-up proves nothing by itself; the loop checks _stop and the queue again.
            _changed.wait(lock);
            continue;
        }
        Pending item = std::move(_pending.begin()->second);
        _pending.erase(_pending.begin());
        // Raised under the same lock that removed the entry. Otherwise busyLocked() could see it
        // neither pending nor in flight, and time would move past an undelivered answer.
        ++_inFlight;
        lock.unlock();
        {
            // Ports change only with both locks held, so reading them under this one is safe.
            std::lock_guard dispatch(_dispatchMutex);
            for (auto& [ref, port] : _ports) {
                if (port.sources.count(item.source)) {
                    port.handler(item.packets);
                }
            }
        }
        lock.lock();
        --_inFlight;
        _changed.notify_all();
    }
}

double FakeMidiSystem::now()
{
    std::lock_guard lock(_mutex);
    return _now;
}

bool FakeMidiSystem::waitUntil(std::unique_lock<std::mutex>& lock,
                               std::condition_variable& condition, double deadline,
                               const std::function<bool()>& ready)
{
    while (!ready()) {
        {
            std::lock_guard guard(_mutex);
            // While something is due, in flight or held, the deadline is not even looked at, so an
            // answer due exactly at the deadline still arrives.
            if (!busyLocked()) {
                if (_now >= deadline) {
                    return false;
                }
                double next = deadline;
                if (!_pending.empty()) {
                    // With now at 1000, a deadline of 1003 and an answer due at 1000.001, time
                    // stops at 1000.001 first and goes on to 1003 only if that answer did not make
                    // ready() true.
                    next = std::min(next, _pending.begin()->first.first);
                }
                _now = std::max(_now, next);
                _changed.notify_all();
            }
        }
        // A short real wait: the delivery thread needs the link's lock to hand over bytes.
        condition.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace vesk::host
