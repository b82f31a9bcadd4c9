/*
 * Runs a sequencer client that lists devices, sends messages straight to their ports and hands
 * incoming bytes to port handlers on a thread of its own. The constructor either sets up
 * everything or leaves the handle null, and the public calls then return empty or refusing
 * results. An input port is created first and then connected to one source; receiveLoop() turns
 * events into bytes and dispatch() drops what comes from elsewhere. One mutex guards the handle
 * and another is held while a handler runs; code that needs both takes the dispatch mutex first.
 */
#include "host/alsa_midi_system.h"

#include <QtDebug>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vesk::host {

namespace {

// Client 20, port 1 gives 20 × 256 + 1 = 5121, and clientOf() and portOf() give back 20 and 1.
// Sequencer port numbers fit in a byte, so references do not collide. The value 0 serves as "no
// reference".
MidiRef refOf(int client, int port)
{
    return MidiRef(client) * 256 + MidiRef(port);
}

int clientOf(MidiRef ref)
{
    return int(ref / 256);
}

int portOf(MidiRef ref)
{
    return int(ref % 256);
}

bool hasAll(unsigned caps, unsigned wanted)
{
    return (caps & wanted) == wanted;
}

// Machines without sound devices are normal for this program; the library's own complaint about
// the missing sequencer device would only be noise on the console.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

AlsaMidiSystem::AlsaMidiSystem(const QString& clientName, const QString& outputPortName)
{
    snd_seq_t* seq = nullptr;
    // The error handler is global to the library, so it is replaced only around the open; nullptr
    // brings the default one back.
    snd_lib_error_set_handler(&quietAlsaError);
    // Non-blocking mode makes an empty input queue or a full output pool return -EAGAIN. The
    // receive loop and send() both depend on that.
    const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (opened < 0 || !seq) {
        _unavailableReason =
            QStringLiteral("the ALSA sequencer could not be opened (%1)")
                .arg(QString::fromLocal8Bit(snd_strerror(opened < 0 ? opened : -ENODEV)));
        qInfo().noquote() << "USB MIDI is off:" << _unavailableReason;
        return;
    }
    const QByteArray name = clientName.toUtf8();
    const QByteArray portName = outputPortName.toUtf8();
    // Our output can be read by nobody: sends go directly to the module's port.
    const int output = snd_seq_create_simple_port(
        seq, portName.constData(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_t* decoder = nullptr;
    // Holds the first negative result, and each later step is skipped once it is negative. The
    // pipe comes last, so a failure leaves no descriptors to close; closing the sequencer also
    // removes the port.
    int failed = snd_seq_set_client_name(seq, name.constData());
    if (failed >= 0) {
        failed = output;
    }
    if (failed >= 0) {
        failed = snd_midi_event_new(16, &decoder);
    }
    if (failed >= 0 && ::pipe2(_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Negated to match the library's error codes, which snd_strerror() expects.
        failed = -errno;
    }
    if (failed < 0) {
        _unavailableReason = QStringLiteral("the ALSA sequencer client could not be set up (%1)")
                                 .arg(QString::fromLocal8Bit(snd_strerror(failed)));
        qWarning().noquote() << "USB MIDI is off:" << _unavailableReason;
        if (decoder) {
            snd_midi_event_free(decoder);
        }
        snd_seq_close(seq);
        return;
    }
    // Every message is decoded whole: no running status.
    snd_midi_event_no_status(decoder, 1);
    // The members are set only after every step succeeded, because a non-null handle means
    // available. The thread starts last, since it reads the handle, the decoder and the pipe.
    _seq = seq;
    _client = snd_seq_client_id(seq);
    _outputPort = output;
    _decoder = decoder;
    _receiver = std::thread([this] { receiveLoop(); });
}

AlsaMidiSystem::~AlsaMidiSystem()
{
    // Without a handle neither the thread nor the pipe was created.
    if (!_seq) {
        return;
    }
    // The byte makes the pipe readable and so ends the receive thread's unlimited poll. The join
    // must come before the pipe, decoder and handle are released, as the thread uses all three.
    // The object must not be destroyed from a handler: the thread would then join itself.
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(_wake[1], &stop, 1);
    _receiver.join();
    ::close(_wake[0]);
    ::close(_wake[1]);
    snd_midi_event_free(_decoder);
    snd_seq_close(_seq);
}

bool AlsaMidiSystem::available() const
{
    return _seq != nullptr;
}

MidiRef AlsaMidiSystem::outputPort() const
{
    return _seq ? refOf(_client, _outputPort) : 0;
}

std::vector<MidiDevice> AlsaMidiSystem::devices()
{
    std::vector<MidiDevice> devices;
    if (!_seq) {
        return devices;
    }
    std::lock_guard lock(_mutex);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    // Both records lie on this function's stack and need no free. They are allocated once, outside
    // the loops, because alloca memory is released only on return.
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Starting at -1 makes the first query return the lowest client; the ports below are walked in
    // the same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(_seq, client) >= 0) {
        if (snd_seq_client_info_get_type(client) != SND_SEQ_KERNEL_CLIENT) {
            continue;
        }
        const int id = snd_seq_client_info_get_client(client);
        // A kernel client leaves the list when its device is unplugged: all listed are online.
        MidiDevice device{QString::fromUtf8(snd_seq_client_info_get_name(client)), false, {}};
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(_seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const MidiRef ref = refOf(id, snd_seq_port_info_get_port(port));
            MidiEntity entity;
            // Both bits are needed: a port that can be read but not subscribed to is no source,
            // since connectSource() works by subscription.
            if (hasAll(caps, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) {
                entity.sources.push_back(ref);
            }
            if (hasAll(caps, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)) {
                entity.destinations.push_back(ref);
            }
            // A port usable in neither direction is left out, while a device without usable ports
            // is still listed.
            if (!entity.sources.empty() || !entity.destinations.empty()) {
                device.entities.push_back(std::move(entity));
            }
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

MidiRef AlsaMidiSystem::createInputPort(const QString& name, MidiReadHandler handler)
{
    if (!_seq) {
        return 0;
    }
    // Waits for a running handler to finish. This method, connectSource() and disposePort() must
    // not be called from a handler, whose thread already holds this mutex. Keep the order of the
    // two locks the same everywhere, or threads can deadlock.
    std::lock_guard dispatch(_dispatchMutex);
    std::lock_guard lock(_mutex);
    const QByteArray portName = name.toUtf8();
    // Writable, but not by subscription and not routable by others: only the source we connect
    // ourselves feeds it (and direct sends from others are filtered by their source).
    const int port = snd_seq_create_simple_port(
        _seq, portName.constData(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        return 0;
    }
    // With no source yet, dispatch() drops whatever reaches the port until connectSource()
    // succeeds.
    _ports[port] = {std::move(handler), std::nullopt};
    return refOf(_client, port);
}

bool AlsaMidiSystem::connectSource(MidiRef port, MidiRef source)
{
    if (!_seq || clientOf(port) != _client) {
        return false;
    }
    std::lock_guard dispatch(_dispatchMutex);
    std::lock_guard lock(_mutex);
    auto found = _ports.find(portOf(port));
    // A port takes one source for its lifetime; a second connect is refused, even to the same
    // source.
    if (found == _ports.end() || found->second.source) {
        return false;
    }
    if (snd_seq_connect_from(_seq, portOf(port), clientOf(source), portOf(source)) < 0) {
        return false;
    }
    // Recorded only after the subscription worked. The dispatch lock has been held since before
    // it, so an event arriving at once waits in dispatch() and is not dropped for lack of a
    // source.
    found->second.source = source;
    return true;
}

void AlsaMidiSystem::disposePort(MidiRef port)
{
    if (!_seq || clientOf(port) != _client) {
        return;
    }
    // Once this returns, the port's handler is not running and will not run again.
    std::lock_guard dispatch(_dispatchMutex);
    std::lock_guard lock(_mutex);
    // Only ports made by createInputPort() are in the map, so the output port cannot be deleted
    // here and a second dispose does nothing.
    if (_ports.erase(portOf(port)) > 0) {
        snd_seq_delete_simple_port(_seq, portOf(port));
    }
}

bool AlsaMidiSystem::send(MidiRef destination, const QByteArray& message)
{
    if (!_seq || destination == 0 || message.isEmpty()) {
        return false;
    }
    std::lock_guard lock(_mutex);
    QByteArray data = message; // the event points at mutable bytes
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, _outputPort);
    snd_seq_ev_set_dest(&event, clientOf(destination), portOf(destination));
    // Direct delivery skips the sequencer's queues, and the output call below skips the library's
    // buffer, so its result tells at once whether the event was accepted.
    snd_seq_ev_set_direct(&event);
    snd_seq_ev_set_sysex(&event, unsigned(data.size()), data.data());
    // When the output pool is full, waits for room up to 20 times 50 ms, about one second in all.
    // The handle's mutex stays held meanwhile, so other calls that need it wait too.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int result = snd_seq_event_output_direct(_seq, &event);
        if (result >= 0) {
            return true;
        }
        if (result != -EAGAIN) {
            return false; // for example the module's client is gone
        }
        pollfd out{};
        if (snd_seq_poll_descriptors(_seq, &out, 1, POLLOUT) == 1) {
            ::poll(&out, 1, 50);
        }
    }
    return false;
}

// Runs on the receive thread. The handler is called with only the dispatch mutex held, so it may
// call send() or devices().
void AlsaMidiSystem::dispatch(int port, MidiRef source, QByteArray bytes)
{
    std::lock_guard dispatch(_dispatchMutex);
    auto found = _ports.find(port);
    // Only what comes from the connected source counts; anyone may address our port directly.
    if (found == _ports.end() || found->second.source != source) {
        return;
    }
    found->second.handler(MidiPacketList{std::move(bytes)});
}

void AlsaMidiSystem::receiveLoop()
{
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(_mutex);
        const int count = snd_seq_poll_descriptors_count(_seq, POLLIN);
        // One extra place: index 0 is the wake pipe and the sequencer's descriptors follow from
        // index 1.
        fds.resize(size_t(std::max(count, 0)) + 1);
        snd_seq_poll_descriptors(_seq, fds.data() + 1, unsigned(count), POLLIN);
    }
    fds[0] = {_wake[0], POLLIN, 0};
    while (true) {
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            qWarning() << "MIDI receive stopped:" << strerror(errno);
            return;
        }
        // Checked before the input is read, so events still queued at shutdown are discarded.
        if (fds[0].revents != 0) {
            return;
        }
        snd_seq_event_t* event = nullptr;
        int result;
        // Reads until the queue is empty, which shows as -EAGAIN, and only then goes back to poll.
        // An overrun, -ENOSPC, does not end the loop.
        while ((result = snd_seq_event_input(_seq, &event)) >= 0 || result == -ENOSPC) {
            if (result < 0 || !event) {
                continue; // input overrun: events were lost, keep reading
            }
            const MidiRef source = refOf(event->source.client, event->source.port);
            QByteArray bytes;
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                // The event's data lies in the library's input buffer and lasts only until the
                // next read, so the bytes are copied. A long SysEx may arrive as several events,
                // and each is passed on separately.
                bytes = QByteArray(static_cast<const char*>(event->data.ext.ptr),
                                   qsizetype(event->data.ext.len));
            } else {
                unsigned char buffer[16];
                const long n = snd_midi_event_decode(_decoder, buffer, sizeof buffer, event);
                // Events with no MIDI form, such as subscription notices, decode to no bytes and
                // are skipped below.
                if (n > 0) {
                    bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(n));
                }
            }
            if (!bytes.isEmpty()) {
                dispatch(event->dest.port, source, std::move(bytes));
            }
        }
    }
}

} // namespace vesk::host
