#include "host/midi_control.h"

#include "core/protocol/commands.h"

#include <algorithm>
#include <random>

namespace vesk::host {

HostError makeMidiError(const QString& text)
{
    return HostError(QString::fromLatin1(usbMidiErrorDomain), 1, text);
}

namespace {

uint32_t drawTokenValue()
{
    std::random_device source;
    std::uniform_int_distribution<uint32_t> draw(0, maxTokenValue - 1);
    return draw(source) + 1;
}

} // namespace

void MIDIControl::Receiver::handlePacketList(const MidiPacketList& list)
{
    std::lock_guard lock(mutex);
    for (const QByteArray& packet : list) {
        for (char b : packet) {
            if (parser.receiveByte(uint8_t(b))) {
                condition.notify_all();
            }
        }
    }
}

MIDIControl::MIDIControl(std::shared_ptr<MidiSystem> system, std::shared_ptr<LinkClock> clock)
    : _system(std::move(system)), _clock(std::move(clock)), _receiver(std::make_shared<Receiver>())
{}

MIDIControl::~MIDIControl()
{
    closeEndpoint();
}

SessionToken MIDIControl::token() const
{
    std::lock_guard lock(_receiver->mutex);
    return _receiver->parser.token;
}

std::vector<EndpointPair> MIDIControl::findEndpoints() const
{
    std::vector<EndpointPair> pairs;
    for (const MidiDevice& device : _system->devices()) {
        if (device.name != QLatin1String(moduleDeviceName) || device.offline) {
            continue;
        }
        for (const MidiEntity& entity : device.entities) {
            if (entity.sources.size() != 1 || entity.destinations.size() != 1) {
                continue;
            }
            const MidiRef source = entity.sources.front();
            const MidiRef destination = entity.destinations.front();
            pairs.push_back(
                {QString::number(source) + QLatin1Char('/') + QString::number(destination), source,
                 destination});
        }
    }
    return pairs;
}

std::optional<QString> MIDIControl::unavailableText() const
{
    if (_system->available()) {
        return std::nullopt;
    }
    const QString reason = _system->unavailableReason();
    return reason.isEmpty() ? QStringLiteral("USB MIDI unavailable.")
                            : QStringLiteral("USB MIDI unavailable: %1.").arg(reason);
}

void MIDIControl::openEndpoint(const QString& path)
{
    closeEndpoint();
    if (!_system->available()) {
        throw makeMidiError(QStringLiteral("Could not open MIDI endpoints."));
    }
    const auto pairs = findEndpoints();
    const auto found = std::find_if(pairs.begin(), pairs.end(),
                                    [&](const EndpointPair& pair) { return pair.path == path; });
    if (found == pairs.end()) {
        throw makeMidiError(QStringLiteral("USB MIDI device disconnected."));
    }
    {
        // No input port exists here, so the receive side cannot be reading the token.
        std::lock_guard lock(_receiver->mutex);
        _receiver->parser.token = tokenBytes(drawTokenValue());
    }
    std::weak_ptr<Receiver> weak = _receiver;
    _input = _system->createInputPort(QString::fromLatin1(inputPortName),
                                      [weak](const MidiPacketList& list) {
                                          if (auto receiver = weak.lock()) {
                                              receiver->handlePacketList(list);
                                          }
                                      });
    if (_input == 0) {
        throw makeMidiError(QStringLiteral("Could not open MIDI endpoints."));
    }
    if (!_system->connectSource(_input, found->source)) {
        // No half-open link: the port would outlive the failed open.
        _system->disposePort(_input);
        _input = 0;
        throw makeMidiError(QStringLiteral("Could not open MIDI endpoints."));
    }
    _destination = found->destination;
}

void MIDIControl::sendMessage(uint8_t kind, QByteArrayView payload)
{
    // Without an open pair there is nowhere to send; never address reference 0.
    if (_destination == 0) {
        throw makeMidiError(QStringLiteral("USB MIDI send failed."));
    }
    SessionToken token;
    {
        std::lock_guard lock(_receiver->mutex);
        token = _receiver->parser.token;
    }
    if (!_system->send(_destination, buildMessage(kind, token, payload))) {
        throw makeMidiError(QStringLiteral("USB MIDI send failed."));
    }
}

QByteArray MIDIControl::exchangeFrame(const QByteArray& frame)
{
    if (frame.size() < minFrameLength || frame.size() > maxFrameLength) {
        throw makeMidiError(QStringLiteral("Invalid Control frame."));
    }
    Receiver& rx = *_receiver;
    {
        std::lock_guard lock(rx.mutex);
        rx.parser.partial.clear();
        rx.parser.expected = frame;
        rx.parser.response.reset();
    }
    // A failed send leaves nothing awaited behind.
    const auto send = [this, &rx, &frame] {
        try {
            sendMessage(uint8_t(MessageKind::data), frame);
        } catch (...) {
            std::lock_guard lock(rx.mutex);
            rx.parser.expected.clear();
            throw;
        }
    };
    send();
    const double deadline = _clock->now() + exchangeLimitSeconds;
    const auto replied = [&rx] { return rx.parser.response.has_value(); };

    std::unique_lock lock(rx.mutex);
    if (peekFrameHeader(frame)->command == commandNumber(Command::deviceInfo) && !replied()) {
        // The module may miss the first message of a session; only this harmless read is
        // ever repeated.
        if (!_clock->waitUntil(lock, rx.condition, _clock->now() + deviceInfoResendSeconds,
                               replied)) {
            lock.unlock();
            send();
            lock.lock();
        }
    }
    if (_clock->waitUntil(lock, rx.condition, deadline, replied)) {
        _lastReplyTime = _clock->now();
        rx.parser.expected.clear();
        return *rx.parser.response;
    }
    rx.parser.expected.clear();
    throw makeMidiError(QStringLiteral("USB MIDI request timed out."));
}

bool MIDIControl::probeConnection()
{
    if (_destination == 0) {
        return false;
    }
    if (_clock->now() - _lastReplyTime < recentReplySeconds) {
        return true;
    }
    Receiver& rx = *_receiver;
    {
        std::lock_guard lock(rx.mutex);
        rx.parser.acknowledged.reset();
    }
    try {
        sendMessage(uint8_t(MessageKind::probe), {});
    } catch (const HostError&) {
        return false;
    }
    std::unique_lock lock(rx.mutex);
    return _clock->waitUntil(lock, rx.condition, _clock->now() + acknowledgementSeconds, [&rx] {
        return rx.parser.acknowledged == uint8_t(MessageKind::probe);
    });
}

void MIDIControl::closeEndpoint()
{
    Receiver& rx = *_receiver;
    if (_destination != 0) {
        {
            std::lock_guard lock(rx.mutex);
            rx.parser.acknowledged.reset();
        }
        bool sent = true;
        try {
            sendMessage(uint8_t(MessageKind::close), {});
        } catch (const HostError&) {
            sent = false;
        }
        if (sent) {
            std::unique_lock lock(rx.mutex);
            _clock->waitUntil(lock, rx.condition, _clock->now() + acknowledgementSeconds, [&rx] {
                return rx.parser.acknowledged == uint8_t(MessageKind::close);
            });
        }
    }
    if (_input != 0) {
        _system->disposePort(_input);
        _input = 0;
    }
    _destination = 0;
    _lastReplyTime = -std::numeric_limits<double>::infinity();
    std::lock_guard lock(rx.mutex);
    rx.parser.partial.clear();
    rx.parser.shortBytesRemaining = 0;
    rx.parser.expected.clear();
}

} // namespace vesk::host
