#pragma once
// The single door to one opened module: runs device operations one after another, numbers and
// correlates request frames, keeps the module's session identifier, remembers which optional
// commands the module does not know, and drops work that belongs to an earlier connection.

#include "core/models/ble_midi_state.h"
#include "core/models/config_snapshot.h"
#include "core/models/cv_assignment.h"
#include "core/models/cv_calibration.h"
#include "core/models/cv_stream.h"
#include "core/models/device_info.h"
#include "core/models/device_preset.h"
#include "core/models/midi_monitor.h"
#include "core/models/wifi_scan.h"
#include "core/protocol/commands.h"
#include "core/protocol/payload_map.h"
#include "core/protocol/protocol_exception.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace vesk {

// Sequence numbers run 1, 2, ..., 4294967295, 1, ...: 0 is never used.
constexpr uint32_t nextSequenceNumber(uint32_t sequence)
{
    return sequence == 0xFFFFFFFFU ? 1 : sequence + 1;
}

// The configuration and the CV assignments read in one queued operation; no assignments when the
// module has no assignment commands.
struct ConfigAndAssignments {
    ConfigSnapshot config;
    std::optional<std::vector<CvAssignment>> assignments;
    bool operator==(const ConfigAndAssignments&) const = default;
};

// Owned by std::shared_ptr (build it with create()); every member coroutine keeps the session
// alive across its waits.
//
// g++ 12 destroys a lambda twice when it is converted to a std::function inside a co_await
// expression: name the Operation first (or return runSerialized's task without awaiting it).
class DeviceSession : public QObject,
                      public std::enable_shared_from_this<DeviceSession>,
                      public CvStreamSession {
    Q_OBJECT
public:
    template <typename T> using Operation = std::function<QCoro::Task<T>()>;
    template <typename T> using Decoder = std::function<T(const PayloadMap&)>;

    static std::shared_ptr<DeviceSession> create(std::shared_ptr<ControlTransport> transport,
                                                 std::shared_ptr<Clock> clock);
    DeviceSession(std::shared_ptr<ControlTransport> transport, std::shared_ptr<Clock> clock);
    ~DeviceSession() override;

    static QString connectionLostText()
    {
        return QStringLiteral("Connection lost. Please reconnect");
    }

    // --- Opening and closing ---

    // Opens the transport and reads the device information. With a callback, a module that has
    // not yet confirmed the connection is polled every 500 ms for up to 30 s; the callback sees
    // true once when the wait starts and false when it ends.
    QCoro::Task<DeviceInfo>
    confirmDeviceSession(std::function<void(bool)> awaitingConfirmation = {});
    QCoro::Task<void> beginSession();
    // Calls made while a close runs share that close.
    QCoro::Task<void> close();

    // --- The queue and its building blocks ---

    // Runs `operation` after every operation queued before it has finished; fails at once with
    // "Connection lost. Please reconnect" when not connected. A queued operation must never
    // wait for runSerialized itself: it would wait on itself.
    template <typename T> QCoro::Task<T> runSerialized(Operation<T> operation);

    // Each of these five refuses with ProtocolException "argument", nothing sent, a command
    // whose row in the command table does not list its path.

    // One request frame, one reply map. Only inside a queued operation.
    QCoro::Task<PayloadMap> transact(int64_t command, QByteArray payload);
    QCoro::Task<PayloadMap> sendCommand(int64_t command, PayloadMap request = {});
    // Sets key 2 to the module's session identifier, reading the device information first when
    // the identifier is not known.
    QCoro::Task<PayloadMap> sendSessionCommand(int64_t command, PayloadMap request = {});
    // Status 2 gives none; the caller keeps its own record of support. Inside a queued operation.
    template <typename T>
    QCoro::Task<std::optional<T>> tryCommand(int64_t command, Decoder<T> decode,
                                             PayloadMap request = {});
    // Queued; none when the module does not know the command, which is then not asked again in
    // this connection.
    template <typename T>
    QCoro::Task<std::optional<T>> requestIfSupported(int64_t command, Decoder<T> decode,
                                                     PayloadMap request = {});
    // The body of requestIfSupported, for operations that need it as one step of their own.
    template <typename T>
    QCoro::Task<std::optional<T>> requestIfSupportedUnqueued(int64_t command, Decoder<T> decode,
                                                             PayloadMap request = {});

    // --- Device information and status ---

    QCoro::Task<DeviceInfo> readInfo();
    // The body of readInfo; inside a queued operation.
    QCoro::Task<DeviceInfo> _info();
    QCoro::Task<DeviceCapabilities> readCapabilities();
    QCoro::Task<std::optional<LinkStatus>> readLinkStatus();
    QCoro::Task<std::optional<BleMidiStatus>> readBleMidiStatus();
    QCoro::Task<std::optional<OtaStatus>> readOtaStatus();
    QCoro::Task<std::optional<UsbStatus>> readUsbStatus();
    QCoro::Task<std::optional<StatusSnapshot>> readStatus();
    QCoro::Task<ActivityRecord> readActivity();
    // Sets the status's port count from command 29, cached per attached device and connection.
    // Inside a queued operation.
    QCoro::Task<std::optional<UsbStatus>> fillUsbPortCount(std::optional<UsbStatus> status);

    // --- Configuration ---

    QCoro::Task<ConfigSnapshot> readConfig();
    QCoro::Task<ConfigSnapshot> _readConfig();
    // Command 4, 5 or 8 based on `argument` (the revision), with `extra` setting entries.
    // Inside a queued operation.
    QCoro::Task<ConfigSnapshot> writeConfig(int64_t command, int64_t argument,
                                            PayloadMap extra = {});
    QCoro::Task<ConfigSnapshot> writeConfigValue(int64_t key, int64_t value, int64_t lowest,
                                                 int64_t highest, int64_t revision);
    // A one-key setting of the configuration field table, by its write key and value rule.
    QCoro::Task<ConfigSnapshot> writeConfigField(ConfigField field, int64_t value,
                                                 int64_t revision);
    QCoro::Task<ConfigSnapshot> writeBleBufferMs(int64_t milliseconds, int64_t revision);
    QCoro::Task<ConfigSnapshot> writeUsbRole(int64_t role, int64_t revision);
    QCoro::Task<ConfigSnapshot> writeInternalBpm(int64_t bpm, int64_t revision);
    QCoro::Task<ConfigSnapshot> writeMidiRouting(int64_t inputs, int64_t clockSource,
                                                 int64_t outputs, bool midiClockOut,
                                                 int64_t revision);
    QCoro::Task<ConfigSnapshot> writeClockRatio(int64_t ratio, int64_t revision);
    QCoro::Task<ConfigSnapshot> writeLinkSnap(bool snap, int64_t revision);
    QCoro::Task<ConfigSnapshot> saveConfig(int64_t revision);
    QCoro::Task<ConfigSnapshot> restartModule(int64_t revision);

    // ===== CV assignments, CV stream, presets and auxiliary operations =====
    // Each is one queued operation over the models' operation bodies (SessionCommands), except
    // the Wi-Fi scan and the BLE MIDI scan list, which queue every request on its own.

    // --- CV assignments ---

    // The newest assignment read the module knows (settling the support flags), or none when
    // it has no assignment commands.
    QCoro::Task<std::optional<std::vector<CvAssignment>>> readCvAssignments();
    // The body of readCvAssignments; inside a queued operation.
    QCoro::Task<std::optional<std::vector<CvAssignment>>> _readCvAssignments();
    // Writes `assignment` to `output` (and `next` to the output after it); the module's new list.
    QCoro::Task<std::vector<CvAssignment>>
    writeCvAssignment(int64_t output, CvAssignment assignment,
                      std::optional<CvAssignment> next = std::nullopt);
    // Every output unassigned; the module's list afterwards.
    QCoro::Task<std::vector<CvAssignment>> clearCvAssignments();
    // Places a stick pair or a list of pairs on free outputs near `requestedOutput`.
    QCoro::Task<CvPlacementResult> assignCvOutputs(int64_t requestedOutput,
                                                   std::vector<CvAssignment> assignments);
    QCoro::Task<ConfigAndAssignments> readConfigAndAssignments();

    // --- CV stream (CvStreamSession) ---

    QCoro::Task<std::optional<CvStreamStatus>> readCvStreamStatus() override;
    QCoro::Task<CvStreamRecord> leaseCvStream() override;
    using CvStreamSession::writeCvStreamSamples;
    // A bad frame list is refused before anything is queued or sent.
    QCoro::Task<CvStreamRecord> writeCvStreamSamples(int64_t lease,
                                                     std::vector<std::vector<int64_t>> frames,
                                                     int64_t startUs, int64_t intervalUs) override;
    QCoro::Task<void> releaseCvLease(int64_t lease) override;
    // A failed release closes the session instead; only a failed close reaches the caller.
    QCoro::Task<void> releaseCvStream(std::optional<int64_t> lease) override;
    ControlTransport& connectionEvents() override { return *_transport; }
    // Command 24 with the session identifier, the reply decoded as a stream record. Inside a
    // queued operation.
    QCoro::Task<CvStreamRecord> sendCvStreamCommand(PayloadMap request);

    // --- Presets ---

    // Every firmware gate is passed before the first write; the whole application holds the
    // queue, so each write is based on the revision of the reply before it.
    QCoro::Task<ConfigSnapshot> applyPresetToModule(DevicePreset preset);

    // --- MIDI monitor and gamepad learn ---

    QCoro::Task<MidiMonitorBatch> readMidiMonitor(int64_t cursor,
                                                  MidiMonitorFilter filter = MidiMonitorFilter::all,
                                                  int64_t limit = midiMonitorMaxEvents,
                                                  std::optional<int64_t> padToken = std::nullopt);
    // None on firmware without gamepad assignments.
    QCoro::Task<std::optional<int64_t>> startGamepadLearn();
    // Sent whatever the support flag says, so that a started learn always ends.
    QCoro::Task<void> stopGamepadLearn(int64_t token);

    // --- Wi-Fi and firmware updates ---

    // Inside a 7 s window; every attempt (start, busy retries, pages) is queued on its own.
    QCoro::Task<std::vector<WifiNetwork>> scanWifiNetworks(std::function<bool()> isCancelled = {});
    // These three fail with a CommandException of code 7, nothing sent, over an unpaired BLE
    // link. The password goes into the request map only.
    QCoro::Task<void> setWifiCredentials(QString ssid, QString password);
    QCoro::Task<void> disconnectWifi();
    QCoro::Task<void> startWifiUpdate(bool install, std::optional<QString> version = std::nullopt);
    QCoro::Task<void> confirmOtaRestart();
    // Holds the queue for the whole transfer; the pairing check comes first as above.
    QCoro::Task<void> writeFirmwareImage(QByteArray image, std::function<void(int)> onProgress);

    // --- Calibration and USB host port ---

    QCoro::Task<CvCalibrationProgress>
    runCalibrationStep(CvCalibrationAction action, std::optional<int64_t> measuredMv = std::nullopt,
                       std::optional<int64_t> step = std::nullopt,
                       std::optional<int64_t> token = std::nullopt);
    // `port` must lie below the status's port count.
    QCoro::Task<void> selectUsbHostPort(UsbStatus status, int64_t port);

    // --- The module's BLE MIDI link (command 34) ---

    QCoro::Task<std::optional<BleMidiState>> readBleMidiState();
    QCoro::Task<void> setBleMidiRole(BleMidiRole role);
    QCoro::Task<void> startBleMidiScan();
    QCoro::Task<void> stopBleMidiScan();
    QCoro::Task<void> disconnectBleMidi();
    QCoro::Task<void> connectBleMidi(BleMidiScanEntry entry);
    // Each page is queued on its own; a module restart between pages is noticed.
    QCoro::Task<std::vector<BleMidiScanEntry>> readBleMidiScanList(BleMidiState state);

    // ===== end of CV assignments, CV stream, presets and auxiliary operations =====

    // --- State other operations read ---

    const std::shared_ptr<ControlTransport>& transport() const { return _transport; }
    const std::shared_ptr<Clock>& clock() const { return _clock; }
    bool isConnected() const { return _isConnected; }
    int64_t generation() const { return _generation; }
    int64_t pendingRequests() const { return _pendingRequests; }
    std::optional<int64_t> sessionId() const { return _sessionId; }
    bool schemaCeilingSupported() const { return _schemaCeilingSupported; }
    const std::set<int64_t>& unsupportedCommands() const { return _unsupportedCommands; }

    // Support flags; the operations that probe a feature change them.
    bool cvActivitySupported = true;
    std::optional<bool> gamepadAssignmentsSupported;
    std::optional<bool> voltageRangeSupported;
    std::optional<bool> voiceAllocationSupported;
    bool monitorFilterSupported = true;

signals:
    // Every event of the transport, forwarded: the control connection dropped. That includes
    // the loss a transport reports while the session's own close runs, as the players see it
    // on connectionEvents(): to a player any event means this session is over, so it stops
    // without trying to release what the close already gave back. Such a late loss changes
    // nothing of the closed session.
    void connectionLost();

private:
    void onTransportEvent();
    QCoro::Task<void> runClose(SharedCompletion<void> done);
    QCoro::Task<ActivityRecord> _readActivity();
    QCoro::Task<std::optional<UsbStatus>> _readUsbStatus();
    QCoro::Task<std::optional<StatusSnapshot>> _readStatus();
    PayloadMap withSchemaCeiling(PayloadMap request) const;
    static void requireCommandPath(int64_t command, CommandPath paths);
    // The paths' shared steps, after each has checked its own path.
    QCoro::Task<PayloadMap> _transact(int64_t command, QByteArray payload);
    QCoro::Task<PayloadMap> _sendCommand(int64_t command, PayloadMap request);
    template <typename T>
    QCoro::Task<std::optional<T>> _tryCommand(int64_t command, Decoder<T> decode,
                                              PayloadMap request);

    std::shared_ptr<ControlTransport> _transport;
    std::shared_ptr<Clock> _clock;

    std::optional<int64_t> _sessionId;
    bool _schemaCeilingSupported = false;
    uint32_t _nextSequence = 1;
    int64_t _generation = 0;
    bool _isConnected = false;
    std::optional<int64_t> _usbPortCountDevice;
    int64_t _usbPortCount = 0;
    std::set<int64_t> _unsupportedCommands;
    SharedCompletion<void> _queueTail = SharedCompletion<void>::completed();
    int64_t _pendingRequests = 0;
    // The subscription to the transport's events, by serial number, so that "still the
    // subscription made here" can be asked after a wait.
    std::optional<uint64_t> _transportEvents;
    uint64_t _subscriptionSerial = 0;
    std::optional<SharedCompletion<void>> _closing;
};

// --- Templates ---

namespace detail {
// Ends one turn of the queue however the operation leaves: counts it out and lets the next
// operation start.
class QueueTurn {
public:
    QueueTurn(int64_t& pending, SharedCompletion<void> finished)
        : _pending(pending), _finished(std::move(finished))
    {}
    QueueTurn(const QueueTurn&) = delete;
    QueueTurn& operator=(const QueueTurn&) = delete;
    ~QueueTurn()
    {
        --_pending;
        _finished.complete();
    }

private:
    int64_t& _pending;
    SharedCompletion<void> _finished;
};
} // namespace detail

template <typename T> QCoro::Task<T> DeviceSession::runSerialized(Operation<T> operation)
{
    if (!_isConnected) {
        throw StateError(connectionLostText());
    }
    auto self = shared_from_this();
    const int64_t generation = _generation;
    ++_pendingRequests;
    SharedCompletion<void> previous = _queueTail;
    SharedCompletion<void> finished;
    _queueTail = finished;
    // Lives in this frame, which `self` keeps the session's counter alive for.
    detail::QueueTurn turn(_pendingRequests, finished);
    co_await previous;
    if (!_isConnected || _generation != generation) {
        throw StateError(connectionLostText());
    }
    if constexpr (std::is_void_v<T>) {
        co_await operation();
    } else {
        co_return co_await operation();
    }
}

template <typename T>
QCoro::Task<std::optional<T>> DeviceSession::tryCommand(int64_t command, Decoder<T> decode,
                                                        PayloadMap request)
{
    requireCommandPath(command, pathTry);
    auto self = shared_from_this();
    co_return co_await _tryCommand<T>(command, std::move(decode), std::move(request));
}

template <typename T>
QCoro::Task<std::optional<T>> DeviceSession::_tryCommand(int64_t command, Decoder<T> decode,
                                                         PayloadMap request)
{
    auto self = shared_from_this();
    try {
        const PayloadMap reply = co_await _sendCommand(command, std::move(request));
        co_return decode(reply);
    } catch (const CommandException& error) {
        if (error.code() != statusCode(ReplyStatus::unknownCommand)) {
            throw;
        }
    }
    co_return std::nullopt;
}

template <typename T>
QCoro::Task<std::optional<T>>
DeviceSession::requestIfSupportedUnqueued(int64_t command, Decoder<T> decode, PayloadMap request)
{
    requireCommandPath(command, pathOptional);
    auto self = shared_from_this();
    if (_unsupportedCommands.contains(command)) {
        co_return std::nullopt;
    }
    std::optional<T> result =
        co_await _tryCommand<T>(command, std::move(decode), std::move(request));
    if (!result) {
        _unsupportedCommands.insert(command);
    }
    co_return result;
}

template <typename T>
QCoro::Task<std::optional<T>> DeviceSession::requestIfSupported(int64_t command, Decoder<T> decode,
                                                                PayloadMap request)
{
    auto self = shared_from_this();
    return runSerialized<std::optional<T>>(
        [self, command, decode = std::move(decode), request = std::move(request)] {
            return self->requestIfSupportedUnqueued<T>(command, decode, request);
        });
}

} // namespace vesk
