/*
 * Runs a control session over a transport: opens and closes it, exchanges numbered request and
 * reply frames, and builds typed status and configuration calls on top. Typed reads and writes are
 * queued with runSerialized, then pass through sendCommand or sendSessionCommand to _transact,
 * which sends the frame and checks the reply. Methods with a leading underscore do not queue, so
 * they can run inside an operation that is already queued. A generation counter, raised on open,
 * close and loss, lets a coroutine notice after an await that its connection has gone. After a
 * loss, close() has to come before the next opening.
 */
#include "core/device_session/device_session.h"

#include "core/protocol/control_frame.h"

namespace vesk {

namespace {

constexpr int64_t confirmationPollMs = 500;
// In microseconds, to match nowMicros(): 30,000,000 is 30 seconds, while the poll pause above is
// in milliseconds.
constexpr int64_t confirmationLimitMicros = 30'000'000;
constexpr int64_t maxRevision = 0xFFFFFFFFLL;

[[noreturn]] void argumentError()
{
    throwProtocolError(QStringLiteral("argument"));
}

// The module's way of saying "not yet confirmed" while a connection opens.
bool isAwaitingConfirmation(const CommandException& error)
{
    if (error.code() != statusCode(ReplyStatus::rejected)) {
        return false;
    }
    // A rejection counts as waiting only if its details hold the boolean true under key 0. A
    // missing key, another type or false makes it an ordinary refusal, which ends the opening.
    const PayloadValue* pending = error.details().find(0);
    return pending != nullptr && pending->isBool() && pending->toBool();
}

} // namespace

std::shared_ptr<DeviceSession> DeviceSession::create(std::shared_ptr<ControlTransport> transport,
                                                     std::shared_ptr<Clock> clock)
{
    // The methods call shared_from_this(), which throws on an object that no shared_ptr owns, so a
    // session cannot be used as a plain local or member.
    return std::make_shared<DeviceSession>(std::move(transport), std::move(clock));
}

DeviceSession::DeviceSession(std::shared_ptr<ControlTransport> transport,
                             std::shared_ptr<Clock> clock)
    : _transport(std::move(transport)), _clock(std::move(clock))
{
    // Queued: a transport may report the loss from inside its own request or close, and the
    // session must not change under the operation that called it.
    connect(_transport.get(), &ControlTransport::events, this, &DeviceSession::onTransportEvent,
            Qt::QueuedConnection);
}

DeviceSession::~DeviceSession() = default;

void DeviceSession::onTransportEvent()
{
    // Set from beginSession() until a close starts; an event that arrives later leaves the
    // generation alone. The marker stays set here, so a lost session still needs close() before
    // beginSession() accepts a new one.
    if (_transportEvents) {
        ++_generation;
        _isConnected = false;
        _sessionId.reset();
    }
    emit connectionLost();
}

// --- Opening and closing ---

QCoro::Task<void> DeviceSession::beginSession()
{
    if (_transportEvents || _closing) {
        throw StateError(QStringLiteral("A device session is already open or closing"));
    }
    auto self = shared_from_this();
    // Remembers which connection this opening belongs to. A close during the await raises the
    // counter, say from 5 to 6, and the check after open() then fails.
    const int64_t generation = ++_generation;
    _sessionId.reset();
    _nextSequence = 1;
    // What was learned about the last module is forgotten, as the next one may run other firmware:
    // the plain flags start out true, the optional ones unknown.
    cvActivitySupported = true;
    monitorFilterSupported = true;
    gamepadAssignmentsSupported.reset();
    voltageRangeSupported.reset();
    voiceAllocationSupported.reset();
    _usbPortCountDevice.reset();
    _unsupportedCommands.clear();
    // Tells this opening apart from a later one: if 1 was closed and 2 opened meanwhile, the
    // failure path of 1 finds 2 in _transportEvents and does not close it.
    const uint64_t subscription = ++_subscriptionSerial;
    _transportEvents = subscription;

    std::exception_ptr failure;
    try {
        co_await _transport->open();
        if (_generation != generation) {
            throw StateError(QStringLiteral("Connection closed"));
        }
        _isConnected = true;
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the close has
        // to be awaited.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    if (_transportEvents == subscription) {
        try {
            co_await close();
        } catch (...) {
            // The open's own failure is the one to report.
        }
    }
    std::rethrow_exception(failure);
}

// Opens, then asks for the device information until the module answers, the wait runs out or
// something else fails. Without a callback there is no waiting: a not-yet-confirmed reply is then
// a failure like any other.
QCoro::Task<DeviceInfo>
DeviceSession::confirmDeviceSession(std::function<void(bool)> awaitingConfirmation)
{
    auto self = shared_from_this();
    const bool waitingEnabled = bool(awaitingConfirmation);
    // beginSession() raises the generation exactly once, so the value to expect is known
    // beforehand: from 4 it becomes 5. A close or loss while polling makes it 6 and ends the loop.
    const int64_t expectedGeneration = _generation + 1;
    co_await beginSession();
    const std::optional<uint64_t> subscription = _transportEvents;
    // Taken after the opening, so the time spent connecting does not count towards the limit.
    const int64_t started = _clock->nowMicros();
    bool toldWaiting = false;

    std::optional<DeviceInfo> info;
    std::exception_ptr failure;
    while (!info && !failure) {
        bool pollAgain = false;
        try {
            if (!_isConnected || _generation != expectedGeneration) {
                throw StateError(connectionLostText());
            }
            Operation<DeviceInfo> readInfo = [self] { return self->_info(); };
            // Each attempt is queued separately, which leaves the queue free for other operations
            // during the pause.
            info = co_await runSerialized<DeviceInfo>(std::move(readInfo));
        } catch (const CommandException& error) {
            if (waitingEnabled && isAwaitingConfirmation(error)) {
                // Tested only when a waiting reply arrives, so the total may exceed the limit: a
                // reply at 29.9 s earns another pause, and one at 30.5 s gives up.
                if (_clock->nowMicros() - started >= confirmationLimitMicros) {
                    failure = std::make_exception_ptr(StateError(
                        QStringLiteral("Module confirmation timed out. Connect again to retry.")));
                } else {
                    pollAgain = true;
                }
            } else {
                failure = std::current_exception();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (pollAgain) {
            if (!toldWaiting) {
                toldWaiting = true;
                awaitingConfirmation(true);
            }
            co_await _clock->sleep(confirmationPollMs);
        }
    }

    if (failure) {
        // Closes only the connection this call opened; if it was closed meanwhile and another one
        // opened, that one is left alone.
        if (_transportEvents == subscription) {
            try {
                co_await close();
            } catch (...) {
                // The confirmation's failure is the one to report.
            }
        }
        if (toldWaiting) {
            awaitingConfirmation(false);
        }
        std::rethrow_exception(failure);
    }
    if (toldWaiting) {
        awaitingConfirmation(false);
    }
    co_return *info;
}

QCoro::Task<void> DeviceSession::close()
{
    auto self = shared_from_this();
    // A close already running is joined, not repeated, and its failure reaches this caller too.
    // The local copy stays valid when runClose() resets _closing.
    if (_closing) {
        const SharedCompletion<void> running = *_closing;
        co_await running;
        co_return;
    }
    SharedCompletion<void> done;
    _closing = done;
    co_await runClose(done);
}

QCoro::Task<void> DeviceSession::runClose(SharedCompletion<void> done)
{
    auto self = shared_from_this();
    // The state changes before the transport is touched: a request still in flight then finds
    // another generation in _transact() and fails instead of returning its reply.
    ++_generation;
    _isConnected = false;
    _sessionId.reset();
    _transportEvents.reset();

    std::exception_ptr failure;
    try {
        co_await _transport->close();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before done completes, because a waiter resumed by it may call beginSession() at
    // once, which refuses while _closing is set.
    if (_closing && *_closing == done) {
        _closing.reset();
    }
    if (failure) {
        done.fail(failure);
        std::rethrow_exception(failure);
    }
    done.complete();
}

// --- Requests ---

void DeviceSession::requireCommandPath(int64_t command, CommandPath paths)
{
    if (!commandAllowsPath(command, paths)) {
        argumentError();
    }
}

QCoro::Task<PayloadMap> DeviceSession::transact(int64_t command, QByteArray payload)
{
    requireCommandPath(command, pathRaw);
    auto self = shared_from_this();
    co_return co_await _transact(command, std::move(payload));
}

QCoro::Task<PayloadMap> DeviceSession::_transact(int64_t command, QByteArray payload)
{
    if (!commandInfo(command)) {
        argumentError();
    }
    auto self = shared_from_this();
    const int64_t generation = _generation;
    const uint32_t sequence = _nextSequence;
    // Used up before sending, so a request that fails does not leave its number to the next one,
    // which could then mistake a late reply for its own.
    _nextSequence = nextSequenceNumber(sequence);

    const QByteArray frame = encodeControlFrame(
        ControlFrame{frameKindRequest, command, 0, int64_t(sequence), std::move(payload)});
    const QByteArray replyBytes = co_await _transport->request(frame);
    // The reply may arrive after a close and even a reopening. The flag alone would miss the
    // second case, as it is true again by then, but the generation differs.
    if (!_isConnected || _generation != generation) {
        throw StateError(QStringLiteral("Connection changed. Please reconnect"));
    }
    const ControlFrame reply = decodeControlFrame(replyBytes);
    if (reply.kind != frameKindResponse || reply.command != command ||
        reply.sequence != int64_t(sequence)) {
        throwProtocolError(QStringLiteral("correlation"));
    }
    // Decoded before the status is examined, as a failure reply carries its details in the same
    // map; they go into the CommandException, where isAwaitingConfirmation() reads key 0.
    PayloadMap map = decodePayloadMap(reply.payload);
    if (reply.status == statusCode(ReplyStatus::done)) {
        co_return map;
    }
    // Forgetting the id makes the next sendSessionCommand() fetch a new one through _info(). This
    // request is not repeated; its caller gets the exception.
    if (reply.status == statusCode(ReplyStatus::sessionInvalid)) {
        _sessionId.reset();
    }
    throw CommandException(int(reply.status), std::move(map));
}

QCoro::Task<PayloadMap> DeviceSession::sendCommand(int64_t command, PayloadMap request)
{
    // The models' probing reads (T) are built on this call too.
    requireCommandPath(command, CommandPath(pathPlain | pathTry));
    auto self = shared_from_this();
    co_return co_await _sendCommand(command, std::move(request));
}

QCoro::Task<PayloadMap> DeviceSession::_sendCommand(int64_t command, PayloadMap request)
{
    auto self = shared_from_this();
    co_return co_await _transact(command, encodePayloadMap(request));
}

QCoro::Task<PayloadMap> DeviceSession::sendSessionCommand(int64_t command, PayloadMap request)
{
    requireCommandPath(command, pathSession);
    auto self = shared_from_this();
    int64_t sessionId = 0;
    if (_sessionId) {
        sessionId = *_sessionId;
    } else {
        // Calls _info() and not readInfo(), which would queue another operation from inside the
        // running one. _info() also stores the id, so later session commands skip this request.
        const DeviceInfo info = co_await _info();
        sessionId = info.sessionId;
    }
    request.insert(sessionIdKey, PayloadValue::integer(sessionId));
    // Not sendCommand(), whose check demands the plain or try path, while this command was checked
    // for the session path.
    co_return co_await _sendCommand(command, std::move(request));
}

// --- Device information and status ---

QCoro::Task<DeviceInfo> DeviceSession::_info()
{
    auto self = shared_from_this();
    const PayloadMap reply = co_await sendCommand(commandNumber(Command::deviceInfo));
    DeviceInfo info = DeviceInfo::fromMap(reply);
    // Compared before the id is stored, so an unexpected USB MIDI device leaves no session id
    // behind. Other transports skip the test.
    if (_transport->kind() == TransportKind::usbMidi && info.model != QStringLiteral("QV Vesk")) {
        throw FormatError(QStringLiteral("Unexpected USB MIDI device."));
    }
    // Decides whether config requests carry the schema ceiling key; until this line has run for a
    // module, withSchemaCeiling() goes by the earlier value.
    _schemaCeilingSupported = firmwareAtLeast(info.firmwareVersion, schemaCeilingFirmware);
    _sessionId = info.sessionId;
    co_return info;
}

QCoro::Task<DeviceInfo> DeviceSession::readInfo()
{
    auto self = shared_from_this();
    return runSerialized<DeviceInfo>([self] { return self->_info(); });
}

namespace {
// A coroutine function copies its parameters into its frame, so the session stays alive across the
// await. A lambda that was itself a coroutine would lose its captures once the lambda object is
// destroyed.
QCoro::Task<DeviceCapabilities> capabilitiesBody(std::shared_ptr<DeviceSession> session)
{
    const PayloadMap reply = co_await session->sendCommand(commandNumber(Command::capabilities));
    co_return DeviceCapabilities::fromMap(reply);
}
} // namespace

QCoro::Task<DeviceCapabilities> DeviceSession::readCapabilities()
{
    auto self = shared_from_this();
    return runSerialized<DeviceCapabilities>([self] { return capabilitiesBody(self); });
}

QCoro::Task<std::optional<LinkStatus>> DeviceSession::readLinkStatus()
{
    return requestIfSupported<LinkStatus>(commandNumber(Command::linkStatus), &LinkStatus::fromMap);
}

QCoro::Task<std::optional<BleMidiStatus>> DeviceSession::readBleMidiStatus()
{
    return requestIfSupported<BleMidiStatus>(commandNumber(Command::bleMidiStatus),
                                             &bleMidiStatusFromMap);
}

QCoro::Task<std::optional<OtaStatus>> DeviceSession::readOtaStatus()
{
    return requestIfSupported<OtaStatus>(commandNumber(Command::otaStatus), &decodeOtaStatus);
}

QCoro::Task<std::optional<UsbStatus>> DeviceSession::readUsbStatus()
{
    auto self = shared_from_this();
    return runSerialized<std::optional<UsbStatus>>([self] { return self->_readUsbStatus(); });
}

QCoro::Task<std::optional<UsbStatus>> DeviceSession::_readUsbStatus()
{
    auto self = shared_from_this();
    std::optional<UsbStatus> status = co_await requestIfSupportedUnqueued<UsbStatus>(
        commandNumber(Command::usbStatus), &UsbStatus::fromMap);
    co_return co_await fillUsbPortCount(std::move(status));
}

QCoro::Task<std::optional<StatusSnapshot>> DeviceSession::readStatus()
{
    auto self = shared_from_this();
    return runSerialized<std::optional<StatusSnapshot>>([self] { return self->_readStatus(); });
}

QCoro::Task<std::optional<StatusSnapshot>> DeviceSession::_readStatus()
{
    auto self = shared_from_this();
    std::optional<StatusSnapshot> status = co_await requestIfSupportedUnqueued<StatusSnapshot>(
        commandNumber(Command::combinedStatus), &decodeStatusSnapshot);
    if (status) {
        std::optional<UsbStatus> usb = status->usb;
        usb = co_await fillUsbPortCount(std::move(usb));
        status->usb = *usb;
    }
    co_return status;
}

QCoro::Task<std::optional<UsbStatus>>
DeviceSession::fillUsbPortCount(std::optional<UsbStatus> status)
{
    auto self = shared_from_this();
    // Without a mounted device in host mode the cached count is dropped, so the next device is
    // asked afresh even if it has the same key.
    if (!status || !status->host() || !status->mounted) {
        _usbPortCountDevice.reset();
        co_return status;
    }
    const int64_t key = status->deviceKey();
    // One extra request per device, not per poll: while the key stays the same, the stored count
    // is used. A missing answer is stored as 0 and not asked for again either.
    if (_usbPortCountDevice != key) {
        const std::optional<int64_t> count = co_await requestIfSupportedUnqueued<int64_t>(
            commandNumber(Command::usbHostPorts), &decodeUsbPortCount);
        _usbPortCount = count.value_or(0);
        _usbPortCountDevice = key;
    }
    status->portCount = _usbPortCount;
    co_return status;
}

QCoro::Task<ActivityRecord> DeviceSession::readActivity()
{
    auto self = shared_from_this();
    return runSerialized<ActivityRecord>([self] { return self->_readActivity(); });
}

QCoro::Task<ActivityRecord> DeviceSession::_readActivity()
{
    auto self = shared_from_this();
    if (cvActivitySupported) {
        try {
            const PayloadMap reply = co_await sendCommand(commandNumber(Command::activity));
            co_return decodeActivity(reply);
        } catch (const CommandException& error) {
            // Only an unknown-command reply leads to the legacy command; any other error goes to
            // the caller and leaves the flag as it is.
            if (error.code() != statusCode(ReplyStatus::unknownCommand)) {
                throw;
            }
        }
        // Remembered until the next beginSession(): on a module without the command the first read
        // costs two requests, later ones one.
        cvActivitySupported = false;
    }
    const PayloadMap reply = co_await sendCommand(commandNumber(Command::midiActivityLegacy));
    co_return decodeLegacyActivity(reply);
}

// --- Configuration ---

PayloadMap DeviceSession::withSchemaCeiling(PayloadMap request) const
{
    if (_schemaCeilingSupported) {
        request.insert(configSchemaCeilingKey, PayloadValue::integer(configSchemaCeiling));
    }
    return request;
}

QCoro::Task<ConfigSnapshot> DeviceSession::readConfig()
{
    auto self = shared_from_this();
    return runSerialized<ConfigSnapshot>([self] { return self->_readConfig(); });
}

QCoro::Task<ConfigSnapshot> DeviceSession::_readConfig()
{
    auto self = shared_from_this();
    const PayloadMap reply =
        co_await sendCommand(commandNumber(Command::readConfig), withSchemaCeiling({}));
    co_return decodeConfigSnapshot(reply);
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeConfig(int64_t command, int64_t argument,
                                                       PayloadMap extra)
{
    // The argument travels under key 0, and the callers here pass the revision. 0 and
    // 4,294,967,295 are accepted; -1 and 4,294,967,296 fail before anything is sent. This method
    // does not queue, so its callers wrap it in runSerialized.
    if (argument < 0 || argument > maxRevision) {
        argumentError();
    }
    auto self = shared_from_this();
    PayloadMap request{{0, PayloadValue::integer(argument)}};
    for (const auto& [key, value] : extra) {
        request.insert(key, value);
    }
    const PayloadMap reply =
        co_await sendSessionCommand(command, withSchemaCeiling(std::move(request)));
    co_return decodeConfigSnapshot(reply);
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeConfigValue(int64_t key, int64_t value,
                                                            int64_t lowest, int64_t highest,
                                                            int64_t revision)
{
    // Both limits are inclusive and tested before queueing, so a value out of range sends nothing.
    if (value < lowest || value > highest) {
        argumentError();
    }
    auto self = shared_from_this();
    Operation<ConfigSnapshot> write = [self, key, value, revision] {
        return self->writeConfig(commandNumber(Command::writeConfig), revision,
                                 {{key, PayloadValue::integer(value)}});
    };
    co_return co_await runSerialized<ConfigSnapshot>(std::move(write));
}

namespace {
PayloadMap::Entry settingEntry(ConfigField field, PayloadValue value)
{
    return {configField(field).writeKey, std::move(value)};
}
} // namespace

QCoro::Task<ConfigSnapshot> DeviceSession::writeConfigField(ConfigField field, int64_t value,
                                                            int64_t revision)
{
    const ConfigFieldInfo& info = configField(field);
    return writeConfigValue(info.writeKey, value, info.lowest, info.highest, revision);
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeBleBufferMs(int64_t milliseconds, int64_t revision)
{
    return writeConfigField(ConfigField::bleBufferMs, milliseconds, revision);
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeUsbRole(int64_t role, int64_t revision)
{
    return writeConfigField(ConfigField::usbRole, role, revision);
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeInternalBpm(int64_t bpm, int64_t revision)
{
    return writeConfigField(ConfigField::internalBpm, bpm, revision);
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeMidiRouting(int64_t inputs, int64_t clockSource,
                                                            int64_t outputs, bool midiClockOut,
                                                            int64_t revision)
{
    if (!configWriteInRange(ConfigField::midiInputs, inputs) ||
        !configWriteInRange(ConfigField::clockSource, clockSource) ||
        !configWriteInRange(ConfigField::outputs, outputs)) {
        argumentError();
    }
    auto self = shared_from_this();
    // All four settings travel in one request under one revision, and one snapshot comes back.
    // Four separate writes would each need a revision of their own. The boolean has no range to
    // check.
    Operation<ConfigSnapshot> write = [self, inputs, clockSource, outputs, midiClockOut, revision] {
        return self->writeConfig(
            commandNumber(Command::writeConfig), revision,
            {settingEntry(ConfigField::midiInputs, PayloadValue::integer(inputs)),
             settingEntry(ConfigField::clockSource, PayloadValue::integer(clockSource)),
             settingEntry(ConfigField::outputs, PayloadValue::integer(outputs)),
             settingEntry(ConfigField::midiClockOut, PayloadValue::boolean(midiClockOut))});
    };
    co_return co_await runSerialized<ConfigSnapshot>(std::move(write));
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeClockRatio(int64_t ratio, int64_t revision)
{
    if (!configWriteInRange(ConfigField::clockRatio, ratio)) {
        argumentError();
    }
    auto self = shared_from_this();
    Operation<ConfigSnapshot> write = [self, ratio, revision] {
        return self->writeConfig(
            commandNumber(Command::writeConfig), revision,
            {settingEntry(ConfigField::clockRatio, PayloadValue::integer(ratio))});
    };
    co_return co_await runSerialized<ConfigSnapshot>(std::move(write));
}

QCoro::Task<ConfigSnapshot> DeviceSession::writeLinkSnap(bool snap, int64_t revision)
{
    auto self = shared_from_this();
    return runSerialized<ConfigSnapshot>([self, snap, revision] {
        return self->writeConfig(
            commandNumber(Command::writeConfig), revision,
            {settingEntry(ConfigField::linkSnap, PayloadValue::boolean(snap))});
    });
}

QCoro::Task<ConfigSnapshot> DeviceSession::saveConfig(int64_t revision)
{
    auto self = shared_from_this();
    return runSerialized<ConfigSnapshot>([self, revision] {
        return self->writeConfig(commandNumber(Command::saveConfig), revision);
    });
}

QCoro::Task<ConfigSnapshot> DeviceSession::restartModule(int64_t revision)
{
    auto self = shared_from_this();
    // A restart expects a config snapshot in reply like the other writes, so a connection that
    // drops before the reply arrives shows up as an error here, even if the module has begun to
    // restart.
    return runSerialized<ConfigSnapshot>(
        [self, revision] { return self->writeConfig(commandNumber(Command::restart), revision); });
}

} // namespace vesk
