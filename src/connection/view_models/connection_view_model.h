#pragma once
// The application's single source of truth about the module: finds modules (BLE scan, USB
// listing, the simulated module), connects to one, keeps its DeviceSnapshot current by polling,
// notices a lost connection, and reconnects on return to the foreground after a loss in the
// background. C++ observers rebuild on `changed`; QML bindings follow the signal of their
// property group.

#include "connection/cv_learn/cv_learn.h"
#include "connection/repositories/device_repository.h"
#include "connection/update/update_service.h"
#include "connection/view_models/active_connection.h"
#include "connection/view_models/ble_midi_setup.h"
#include "connection/view_models/device_config_model.h"
#include "connection/view_models/midi_monitor_view_model.h"
#include "connection/view_models/wifi_setup.h"
#include "core/ble/discovered_device.h"
#include "core/models/device_preset.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "platform/vesk_error.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vesk {

enum class ConnectionMethod { usb, bluetooth };

// "ConnectionMethod.usb", "ConnectionMethod.bluetooth".
QString toString(ConnectionMethod method);

inline constexpr int64_t kBleScanMs = 8000;

// Everything the view model is given; the application's wiring fills it once.
struct ConnectionDependencies {
    using TransportFactory = std::function<std::shared_ptr<ControlTransport>(const QString&)>;
    using DeviceCallback = std::function<void(const DiscoveredDevice&)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;
    // Subscribes to the BLE discovery's results: the callbacks run for every result and for a
    // stream error until the returned subscription is destroyed.
    using DiscoveryResults =
        std::function<std::unique_ptr<QObject>(DeviceCallback onDevice, ErrorCallback onError)>;

    std::shared_ptr<Clock> clock;
    DiscoveryResults discoveryResults;
    std::function<QCoro::Task<void>()> startBleScan;
    std::function<QCoro::Task<void>()> stopBleScan;
    TransportFactory bleTransportFactory;
    std::function<QCoro::Task<std::vector<DiscoveredDevice>>()> usbDevices;
    TransportFactory usbTransportFactory;
    // A new transport over the one simulated module of the application run.
    std::function<std::shared_ptr<ControlTransport>()> mockTransportFactory;
    // Module firmware version -> the version of a built-in image newer than it, if any.
    std::function<QCoro::Task<std::optional<QString>>(QString)> newerBundledFirmware;
    // Module firmware version -> the bytes of that built-in image, if any.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString)> findFirmware;
    std::shared_ptr<UpdateService> updateService;
    // The BLE MIDI and Wi-Fi operations the setup flows of a connection use; when not given,
    // those of the connection's session.
    std::function<std::shared_ptr<BleMidiOperations>(std::shared_ptr<DeviceSession>)>
        bleMidiOperations;
    std::function<std::shared_ptr<WifiOperations>(std::shared_ptr<DeviceSession>)> wifiOperations;
};

// Owned by the application root for its whole lifetime. Its coroutines check a QPointer to it
// after every wait, so destroying it while they are suspended is safe.
class ConnectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(QString method READ methodName NOTIFY discoveryChanged)
    Q_PROPERTY(QStringList deviceIds READ deviceIds NOTIFY discoveryChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY discoveryChanged)
    Q_PROPERTY(bool refreshingUsb READ refreshingUsb NOTIFY discoveryChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY activityChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY activityChanged)
    Q_PROPERTY(bool awaitingConfirmation READ awaitingConfirmation NOTIFY activityChanged)
    Q_PROPERTY(bool working READ working NOTIFY activityChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectionChanged)
    Q_PROPERTY(QString connectionLabel READ connectionLabel NOTIFY connectionChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY connectionChanged)
    Q_PROPERTY(
        vesk::MidiMonitorViewModel* midiMonitor READ midiMonitorObject NOTIFY connectionChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool updateRequired READ hasUpdateRequired NOTIFY updateChanged)
    Q_PROPERTY(bool hasUpdatePrompt READ hasUpdatePrompt NOTIFY updateChanged)
    Q_PROPERTY(bool appUpdateOffered READ appUpdateOffered NOTIFY updateChanged)
    Q_PROPERTY(QString latestRelease READ latestReleaseText NOTIFY updateChanged)
    // "" while no firmware offer is pending.
    Q_PROPERTY(QString pendingFirmwareOffer READ pendingFirmwareOfferText NOTIFY updateChanged)
    // -1 while no image is being written.
    Q_PROPERTY(int firmwareProgress READ firmwareProgressValue NOTIFY updateChanged)
    // The module's update status: phase "" while none is known, else "idle", "checking",
    // "ready", "writing", "rebooting", "failed" or "current".
    Q_PROPERTY(QString updatePhase READ updatePhaseName NOTIFY updateChanged)
    Q_PROPERTY(qint64 updateBytes READ updateBytes NOTIFY updateChanged)
    Q_PROPERTY(qint64 updateSize READ updateSize NOTIFY updateChanged)
    Q_PROPERTY(qint64 updateError READ updateError NOTIFY updateChanged)
    Q_PROPERTY(QString updateVersion READ updateVersion NOTIFY updateChanged)
    Q_PROPERTY(bool foreground READ foreground NOTIFY foregroundChanged)
    Q_PROPERTY(vesk::DeviceConfigModel* deviceConfig READ deviceConfig CONSTANT)
public:
    explicit ConnectionViewModel(ConnectionDependencies dependencies, QObject* parent = nullptr);
    ~ConnectionViewModel() override;

    // --- Discovery (connection_view_model_discovery.cpp) ---

    // Chooses the method (none clears it); lists USB devices at once for `usb`.
    QCoro::Task<void> selectMethod(std::optional<ConnectionMethod> method);
    // An 8 s BLE scan.
    QCoro::Task<void> scan();
    // Completes when the scan has stopped.
    SharedCompletion<void> stopScan();
    QCoro::Task<void> refreshUsb();

    // --- Connection (connection_view_model_connect.cpp) ---

    QCoro::Task<void> connectBluetooth(DiscoveredDevice device);
    QCoro::Task<void> connectUsb(DiscoveredDevice device);
    QCoro::Task<void> connectMock();
    QCoro::Task<void> disconnect();
    void dispose();

    // --- Foreground and background (connection_view_model_foreground.cpp) ---

    QCoro::Task<void> setForeground(bool foreground);

    // --- Updates (connection_view_model_updates.cpp) ---

    QCoro::Task<bool> checkForUpdates(bool manual = false);
    QCoro::Task<void> offerBundledFirmware(bool manual = false);
    // Hides the shown update prompt; `remember` declines the offered release, so automatic
    // checks no longer offer it.
    Q_INVOKABLE void dismissUpdatePrompt(bool remember = true);
    // Waits for the running update check, then for the running firmware offer check.
    QCoro::Task<void> awaitUpdateChecks();

    // --- Firmware installs (connection_view_model_firmware.cpp) ---

    // The image test of this release's firmware (size, magic bytes, version, project name).
    bool isFirmwareImageAcceptable(const QByteArray& image) const;
    // `install` false without an image: the module looks for the release over Wi-Fi; true
    // without an image: it installs the release it found; true with an image: the image is
    // written over the control connection. Follows the update and returns the firmware version
    // the module restarted with, when that confirms the update. A guarded operation.
    QCoro::Task<std::optional<QString>> installFirmware(bool install,
                                                        std::optional<QByteArray> image = {});
    // Installs an image file the user chose; a file too large to be an image is refused from
    // its size, before it is read.
    QCoro::Task<std::optional<QString>> installFirmwareFile(QString path);
    // The host's built-in image for a module with firmware `version`; none without a lookup.
    QCoro::Task<std::optional<QByteArray>> findFirmware(QString version) const;
    // Percent of the image written while a USB install writes it.
    const std::optional<int>& firmwareProgress() const { return _firmwareProgress; }

    // --- Guarded operations (connection_view_model_operations.cpp) ---

    using GuardedOperation = std::function<QCoro::Task<void>()>;
    // Runs one module operation at a time while connected: shows `working`, turns a failure
    // into `message`, adopts the module's configuration after a refused write (code 3) and ends
    // the connection when the failure means it is gone. Does nothing while busy or not
    // connected. Fails only when handling the failure itself fails.
    QCoro::Task<void> runGuarded(GuardedOperation operation);

    // The guarded operations below each do nothing while the runner refuses to start; the
    // others are not guarded: their failures reach the caller, which shows them itself.

    // --- Configuration (connection_view_model_config.cpp) ---

    // Guarded. Every configuration write is based on the snapshot's revision and saved at once
    // when the module reports it dirty.
    QCoro::Task<void> refresh();
    // An absent value keeps the current one.
    QCoro::Task<void> setMidiRouting(std::optional<int64_t> inputs,
                                     std::optional<int64_t> clockSource,
                                     std::optional<int64_t> outputs,
                                     std::optional<bool> midiClockOut);
    QCoro::Task<void> setBleBufferMs(int64_t milliseconds);
    QCoro::Task<void> setClockRatio(int64_t ratio);
    QCoro::Task<void> setLinkSnap(bool snap);
    QCoro::Task<void> setInternalBpm(int64_t bpm);
    // Saves the new role and restarts the module, which ends the connection.
    QCoro::Task<void> setUsbRole(int64_t role);
    QCoro::Task<void> setUsbHostPort(UsbStatus status, int64_t port);

    // --- Link and Wi-Fi (connection_view_model_wifi.cpp) ---

    // Guarded.
    QCoro::Task<void> refreshLinkStatus();
    QCoro::Task<void> disconnectWifi();
    // True when the join request completed.
    QCoro::Task<bool> connectWifi(QString ssid, QString password);
    // Not guarded.
    QCoro::Task<std::vector<WifiNetwork>> scanWifi();
    void cancelWifiScan();

    // --- Presets (connection_view_model_presets.cpp) ---

    // Guarded; true when the preset was applied.
    QCoro::Task<bool> applyPreset(DevicePreset preset);
    // Not guarded: what a new preset is built from.
    QCoro::Task<ConfigAndAssignments> readPresetSource();

    // --- CV outputs (connection_view_model_cv.cpp); not guarded ---

    // None when the module has no CV assignment commands.
    QCoro::Task<std::optional<std::vector<CvAssignment>>> getCvAssignments();
    // The module's eight assignments after the write.
    QCoro::Task<std::vector<CvAssignment>>
    setCvAssignment(int64_t output, CvAssignment assignment,
                    std::optional<CvAssignment> next = std::nullopt);
    // The module's eight assignments after clearing every output.
    QCoro::Task<std::vector<CvAssignment>> clearCvAssignments();
    // The proposals of the first gesture played, or none when cancelled or the connection
    // changed. Writes nothing; the MIDI activity poll pauses meanwhile.
    QCoro::Task<std::optional<std::vector<CvAssignment>>> learnCv(CvLearnCallbacks callbacks);
    // Places a learned group at or near `output`.
    QCoro::Task<CvPlacementResult> applyLearnedCvGroup(int64_t output,
                                                       std::vector<CvAssignment> assignments);

    bool supportsCvClock() const;
    bool supportsPolyAftertouchVoices() const;
    // True only when the session knows them to be true.
    bool voiceAllocationSupported() const;
    bool voltageRangeSupported() const;

    // --- The same operations for screens; they never fail to the caller ---
    // (connection_view_model.cpp, as is the state below)

    // "usb", "bluetooth", or anything else for none.
    Q_INVOKABLE void chooseMethod(const QString& method);
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void startRefreshUsb();
    // Connects to a listed device by the chosen method.
    Q_INVOKABLE void startConnect(const QString& deviceId);
    Q_INVOKABLE void startConnectMock();
    Q_INVOKABLE void startDisconnect();

    // --- State ---

    const std::optional<ConnectionMethod>& method() const { return _method; }
    QString methodName() const;
    // Discovered devices in the order they were first seen.
    const std::vector<DiscoveredDevice>& devices() const { return _devices; }
    QStringList deviceIds() const;
    bool scanning() const { return _scanning; }
    bool refreshingUsb() const { return _refreshingUsb; }
    bool busy() const { return _busy; }
    bool connecting() const { return _connecting; }
    bool awaitingConfirmation() const { return _awaitingConfirmation; }
    bool connected() const { return _connection != nullptr; }
    // The current connection, none while not connected.
    const std::shared_ptr<ActiveConnection>& connection() const { return _connection; }
    const std::optional<DeviceSnapshot>& snapshot() const;
    const QString& connectionLabel() const { return _connectionLabel; }
    bool demo() const { return _demo; }
    const std::optional<QString>& message() const { return _message; }
    QString messageText() const { return _message.value_or(QString()); }
    bool foreground() const { return _foreground; }
    // The clock the view model's timers run on; screens time their own messages by it.
    const std::shared_ptr<Clock>& clock() const { return _deps.clock; }
    bool working() const { return _working; }
    bool resumeRefreshing() const { return _resumeRefreshing; }
    bool refreshAfterOperation() const { return _refreshAfterOperation; }
    bool canReconnect() const { return _reconnect.has_value(); }
    bool disposed() const { return _disposed; }
    int64_t discoveryGeneration() const { return _discoveryGeneration; }
    int64_t connectionGeneration() const { return _connectionGeneration; }
    // The repository of the connection, or of the attempt while it opens.
    std::shared_ptr<DeviceRepository> repository() const;
    std::shared_ptr<DeviceSession> session() const;
    std::shared_ptr<MidiMonitorViewModel> midiMonitorModel() const;
    MidiMonitorViewModel* midiMonitorObject() const { return midiMonitorModel().get(); }
    DeviceConfigModel* deviceConfig() const { return _deviceConfig; }
    const std::optional<BleMidiStatus>& bleMidiStatus() const;
    const std::optional<OtaStatus>& otaStatus() const;
    bool hasUpdateRequired() const { return _updateRequired.has_value(); }
    const std::optional<UpdateRequired>& updateRequired() const { return _updateRequired; }
    bool appUpdateOffered() const { return _appUpdateOffered; }
    const std::optional<QString>& firmwareOffer() const { return _firmwareOffer; }
    // The firmware offer while no application update is offered or required and no update
    // check runs.
    std::optional<QString> pendingFirmwareOffer() const;
    bool hasUpdatePrompt() const
    {
        return _updateRequired || _appUpdateOffered || pendingFirmwareOffer();
    }
    QString pendingFirmwareOfferText() const { return pendingFirmwareOffer().value_or(QString()); }
    QString latestReleaseText() const;
    int firmwareProgressValue() const { return _firmwareProgress.value_or(-1); }
    QString updatePhaseName() const;
    qint64 updateBytes() const { return otaStatus() ? otaStatus()->bytes : 0; }
    qint64 updateSize() const { return otaStatus() ? otaStatus()->size : 0; }
    qint64 updateError() const { return otaStatus() ? otaStatus()->error : 0; }
    QString updateVersion() const { return otaStatus() ? otaStatus()->version : QString(); }
    bool updateCheckRunning() const { return _updateCheck.has_value(); }
    // The firmware offer check started by the last connect to a real device, while it runs.
    const std::optional<SharedCompletion<void>>& firmwareOfferCheck() const
    {
        return _firmwareOfferCheck;
    }
    std::shared_ptr<BleMidiSetup> bleMidiSetup() const;
    std::shared_ptr<WifiSetup> wifiSetup() const;
    // The Wi-Fi setup waits for the module to come online after a join request.
    bool wifiConnectPending() const { return _connection && _connection->wifiConnectPending(); }
    std::optional<SharedCompletion<void>> wifiConnectWaiter() const;

signals:
    // Any visible state changed (the observers' notification).
    void changed();
    // The property groups, each emitted only when one of its values moved.
    void discoveryChanged();
    void activityChanged();
    void connectionChanged();
    void messageChanged();
    void updateChanged();
    void foregroundChanged();
    // The module's CV assignments may differ from any list read before: a preset was applied,
    // the module's state was read again, or a CV write ended (also one that failed part-way).
    void cvAssignmentsChanged();

private:
    struct ReconnectAction {
        uint64_t id;
        ConnectTarget target;
    };
    // What the QML properties showed at the last notification, by group.
    struct Shown {
        std::tuple<QString, QStringList, bool, bool> discovery;
        std::tuple<bool, bool, bool, bool> activity;
        std::tuple<bool, QString, bool, MidiMonitorViewModel*> connection;
        QString message;
        std::tuple<bool, bool, bool, QString, QString, int, std::optional<OtaStatus>> update;
        bool foreground = true;
    };

    // --- Notification ---

    void _notify();
    Shown _shownNow() const;
    template <typename T> void _publish(T& shown, T now, void (ConnectionViewModel::*signal)());

    // --- Discovery ---

    QCoro::Task<void> _runStop(std::unique_ptr<QObject> subscription, SharedCompletion<void> done);
    void _subscribeDiscovery(uint64_t serial);
    QCoro::Task<void> _startScanning(uint64_t serial);
    void _onDiscovered(uint64_t subscription, const DiscoveredDevice& device);
    void _onDiscoveryError(uint64_t subscription, std::exception_ptr error);

    // --- Connection ---

    QCoro::Task<void> _connect(ConnectTarget target);
    void _beginConnect();
    // Everything of a connect between its start and its end; fails with the connect's failure.
    QCoro::Task<void> _openConnection(ConnectTarget target, int64_t generation);
    QCoro::Task<bool> _settleBeforeConnect(int64_t generation);
    void _watchConnectionEvents(const std::shared_ptr<ControlTransport>& transport,
                                int64_t generation);
    std::function<void(bool)> _confirmationCallback(const ConnectTarget& target,
                                                    int64_t generation);
    void _adoptConnection(const ConnectTarget& target, std::shared_ptr<DeviceRepository> repository,
                          DeviceSnapshot snapshot, int64_t generation);
    StatusPoller::Hooks _pollerHooks(int64_t generation);
    void _connectFailed(std::exception_ptr failure);
    // A failure that says this release is too old for the module ends the connection for good
    // and asks for the update; true when `failure` was one.
    bool _endForRequiredUpdate(std::exception_ptr failure);
    std::shared_ptr<ControlTransport> _makeTransport(const ConnectTarget& target) const;
    void _connectionLost(int64_t generation);
    SharedCompletion<void> _endConnection(bool resumable = false);
    static QCoro::Task<void> _finishDisconnect(QPointer<ConnectionViewModel> guard,
                                               std::shared_ptr<DeviceRepository> repository,
                                               SharedCompletion<void> done);
    // Waits for a running end of a connection; false when the view model is gone after it.
    QCoro::Task<bool> _awaitEnding();

    // --- Foreground and background ---

    void _restartPoll();
    QCoro::Task<void> _resumeRefresh();
    // True when the connection was reloaded and needs no reconnect.
    QCoro::Task<bool> _reloadOnResume(std::shared_ptr<ActiveConnection> connection);
    QCoro::Task<void> _reconnectOnResume(uint64_t action);

    // --- Updates ---

    QCoro::Task<void> _runFirmwareOfferCheck(SharedCompletion<void> done);
    // Whether the release just checked is offered as an application update.
    bool _appOfferAfterCheck(const UpdateService& service, bool manual, bool sameConnection,
                             bool hadSnapshot, bool heldOffer) const;
    QCoro::Task<bool> _bundledFirmwareMatches(QString firmware);

    // --- Firmware installs ---

    // The guarded body of installFirmware; its result goes to `result`.
    QCoro::Task<void> _installFirmware(std::shared_ptr<std::optional<QString>> result, bool install,
                                       std::optional<QByteArray> image);
    bool _firmwareMatches(bool install, const std::optional<QByteArray>& image,
                          const QString& firmware) const;
    // Writes the image; false when the module or the image refused it (the message says why).
    QCoro::Task<bool> _writeImage(std::shared_ptr<DeviceSession> session, QByteArray image);
    // Reads the update status until the module restarts, stops, or stalls.
    QCoro::Task<std::optional<QString>> _followUpdate(std::shared_ptr<ActiveConnection> connection,
                                                      bool install,
                                                      std::optional<QString> expected);
    QCoro::Task<std::optional<QString>> _finishReboot(std::shared_ptr<ActiveConnection> connection,
                                                      OtaStatus record);
    QCoro::Task<std::optional<QString>>
    _checkRestarted(std::shared_ptr<ActiveConnection> connection, std::optional<QString> expected);

    // --- Guarded operations ---

    void _handleOperationFailure(std::exception_ptr failure,
                                 const std::shared_ptr<ActiveConnection>& connection);
    void _handleModuleFailure(std::exception_ptr failure,
                              const std::shared_ptr<ActiveConnection>& connection, bool resumable);
    // What an operation fails with when it finds no connection.
    static StateError _connectionLostError();
    // The connection (or the attempt's repository) or a "Connection lost" state error.
    std::shared_ptr<ActiveConnection> _requireConnection() const;
    std::shared_ptr<DeviceSession> _requireSession() const;

    // --- Configuration ---

    // The guarded write of one configuration value, based on the snapshot's revision.
    template <typename Write, typename Value>
    QCoro::Task<void> _writeSetting(Write write, Value value);
    template <typename Write, typename Value>
    QCoro::Task<void> _settingBody(Write write, Value value);
    // Stores `config`, saves it when dirty; the configuration now stored on the module.
    static QCoro::Task<ConfigSnapshot> _applyConfig(std::shared_ptr<ActiveConnection> connection,
                                                    ConfigSnapshot config);
    QCoro::Task<void> _refreshBody();
    QCoro::Task<void> _midiRoutingBody(std::optional<int64_t> inputs,
                                       std::optional<int64_t> clockSource,
                                       std::optional<int64_t> outputs,
                                       std::optional<bool> midiClockOut);
    QCoro::Task<void> _usbRoleBody(int64_t role);

    // --- Link and Wi-Fi ---

    QCoro::Task<void> _readLinkStatus();
    QCoro::Task<void> _disconnectWifiBody();
    QCoro::Task<void> _connectWifiBody(QString ssid, QString password,
                                       std::shared_ptr<bool> completed);

    // --- Presets ---

    QCoro::Task<void> _applyPresetBody(DevicePreset preset, std::shared_ptr<bool> applied);
    QCoro::Task<void> _presetRefused(std::shared_ptr<ActiveConnection> connection,
                                     std::exception_ptr refusal);
    void _checkPresetSupported(const DevicePreset& preset) const;

    // --- CV outputs ---

    CvLearnSettings _learnSettings() const;
    // Awaits a CV write and then tells that the module's assignments changed, however it ended.
    template <typename T> QCoro::Task<T> _announceCvWrite(QCoro::Task<T> write);

    // --- Data ---

    std::optional<int> _firmwareProgress;

    ConnectionDependencies _deps;
    DeviceConfigModel* _deviceConfig; // a child object
    Shown _shown;

    std::optional<ConnectionMethod> _method;
    std::vector<DiscoveredDevice> _devices;
    bool _scanning = false;
    bool _refreshingUsb = false;
    int64_t _discoveryGeneration = 0;
    std::unique_ptr<QObject> _scanSubscription;
    uint64_t _scanSerial = 0; // numbers subscriptions, so "still the current one" can be asked
    uint64_t _activeScan = 0; // serial of the running scan's subscription, 0 when none
    std::optional<Clock::TimerId> _scanTimer;
    std::optional<SharedCompletion<void>> _stoppingScan;

    bool _busy = false;
    bool _connecting = false;
    bool _awaitingConfirmation = false;
    int64_t _connectionGeneration = 0;
    // The repository of a connect while it opens; published at once, so that a disconnect
    // during the open closes it.
    std::shared_ptr<DeviceRepository> _opening;
    std::shared_ptr<ActiveConnection> _connection;
    std::optional<QMetaObject::Connection> _connectionEvents;
    QString _connectionLabel;
    bool _demo = false;
    std::optional<ReconnectAction> _reconnect;
    uint64_t _reconnectSerial = 0;
    std::optional<SharedCompletion<void>> _disconnecting;
    bool _foreground = true;
    bool _resumeRefreshing = false;
    bool _refreshAfterOperation = false;
    bool _working = false;
    std::optional<QString> _message;

    std::optional<UpdateRequired> _updateRequired;
    bool _appUpdateOffered = false;
    std::optional<SharedCompletion<bool>> _updateCheck;
    std::optional<SharedCompletion<void>> _firmwareOfferCheck;
    std::optional<QString> _firmwareOffer;

    bool _disposed = false;
};

} // namespace vesk
