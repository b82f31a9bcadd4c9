// The view model's face: its construction, the notification of its property groups, the
// state it shows, and the entry points screens call.

#include "connection/view_models/connection_view_model.h"

#include "platform/async/detached.h"

namespace vesk {

namespace {

// The accessors below return const references, so when there is no connection they need an empty
// optional that outlives the call; a reference to a temporary would dangle.
const std::optional<DeviceSnapshot> kNoSnapshot;
const std::optional<BleMidiStatus> kNoBleMidiStatus;
const std::optional<OtaStatus> kNoOtaStatus;

// QCoro tasks start eagerly, so by the time a task arrives here its operation has already run up
// to its first suspension.
void runOperation(QCoro::Task<void> task)
{
    runDetached(std::move(task), QStringLiteral("Connection operation"));
}

} // namespace

// This text is not interchangeable with methodName(): chooseMethod() takes "usb", and would treat
// "ConnectionMethod.usb" as no method.
QString toString(ConnectionMethod method)
{
    return method == ConnectionMethod::usb ? QStringLiteral("ConnectionMethod.usb")
                                           : QStringLiteral("ConnectionMethod.bluetooth");
}

ConnectionViewModel::ConnectionViewModel(ConnectionDependencies dependencies, QObject* parent)
    : QObject(parent), _deps(std::move(dependencies)), _deviceConfig(new DeviceConfigModel(this))
{
    // Takes the initial state as the baseline, so the first _notify() signals only the groups that
    // moved since construction.
    _shown = _shownNow();
}

ConnectionViewModel::~ConnectionViewModel()
{
    // An owner may have called dispose() already; the flag keeps it from running a second time
    // here.
    if (!_disposed) {
        dispose();
    }
}

ConnectionViewModel::Shown ConnectionViewModel::_shownNow() const
{
    Shown now;
    now.discovery = std::tuple(methodName(), deviceIds(), _scanning, _refreshingUsb);
    now.activity = std::tuple(_busy, _connecting, _awaitingConfirmation, _working);
    // The monitor is compared by pointer, so this group moves when the monitor is replaced, not
    // when its contents change.
    now.connection = std::tuple(connected(), _connectionLabel, _demo, midiMonitorObject());
    now.message = messageText();
    // Holding the whole OtaStatus covers the phase, bytes, size, error and version properties,
    // which all notify through updateChanged.
    now.update =
        std::tuple(hasUpdateRequired(), hasUpdatePrompt(), _appUpdateOffered, latestReleaseText(),
                   pendingFirmwareOfferText(), firmwareProgressValue(), otaStatus());
    now.foreground = _foreground;
    return now;
}

template <typename T>
void ConnectionViewModel::_publish(T& shown, T now, void (ConnectionViewModel::*signal)())
{
    // The new value is stored before the signal goes out, so a slot that calls _notify() again
    // without a further change does not emit the same signal twice.
    if (shown != now) {
        shown = std::move(now);
        emit(this->*signal)();
    }
}

void ConnectionViewModel::_notify()
{
    if (_disposed) {
        return;
    }
    // For example, when only _scanning goes from false to true, the discovery tuple differs and
    // discoveryChanged fires, the other groups stay silent, and changed() still follows at the
    // end.
    Shown now = _shownNow();
    _publish(_shown.discovery, std::move(now.discovery), &ConnectionViewModel::discoveryChanged);
    _publish(_shown.activity, now.activity, &ConnectionViewModel::activityChanged);
    _publish(_shown.connection, std::move(now.connection), &ConnectionViewModel::connectionChanged);
    _publish(_shown.message, std::move(now.message), &ConnectionViewModel::messageChanged);
    _publish(_shown.update, std::move(now.update), &ConnectionViewModel::updateChanged);
    _publish(_shown.foreground, now.foreground, &ConnectionViewModel::foregroundChanged);
    const std::optional<DeviceSnapshot>& shownSnapshot = snapshot();
    // The configuration model is brought up to date before changed(), so its observers don't read
    // the previous configuration; without a snapshot it is given none.
    _deviceConfig->show(shownSnapshot ? std::optional<ConfigSnapshot>(shownSnapshot->config)
                                      : std::nullopt);
    emit changed();
}

QString ConnectionViewModel::methodName() const
{
    if (!_method) {
        return {};
    }
    return *_method == ConnectionMethod::usb ? QStringLiteral("usb") : QStringLiteral("bluetooth");
}

QStringList ConnectionViewModel::deviceIds() const
{
    QStringList ids;
    for (const DiscoveredDevice& device : _devices) {
        ids.append(device.id);
    }
    return ids;
}

const std::optional<DeviceSnapshot>& ConnectionViewModel::snapshot() const
{
    return _connection ? _connection->snapshot() : kNoSnapshot;
}

std::shared_ptr<DeviceRepository> ConnectionViewModel::repository() const
{
    // While a connect is still opening there is no _connection, so the attempt's repository is
    // returned; with neither, the result is null.
    return _connection ? _connection->repository() : _opening;
}

std::shared_ptr<DeviceSession> ConnectionViewModel::session() const
{
    const std::shared_ptr<DeviceRepository> current = repository();
    return current ? current->session() : nullptr;
}

std::shared_ptr<MidiMonitorViewModel> ConnectionViewModel::midiMonitorModel() const
{
    return _connection ? _connection->midiMonitor() : nullptr;
}

std::shared_ptr<BleMidiSetup> ConnectionViewModel::bleMidiSetup() const
{
    return _connection ? _connection->bleMidiSetup() : nullptr;
}

std::shared_ptr<WifiSetup> ConnectionViewModel::wifiSetup() const
{
    return _connection ? _connection->wifiSetup() : nullptr;
}

std::optional<SharedCompletion<void>> ConnectionViewModel::wifiConnectWaiter() const
{
    const std::shared_ptr<WifiSetup> setup = wifiSetup();
    return setup ? setup->onlineWaiter() : std::nullopt;
}

const std::optional<BleMidiStatus>& ConnectionViewModel::bleMidiStatus() const
{
    return _connection ? _connection->bleMidiStatus() : kNoBleMidiStatus;
}

const std::optional<OtaStatus>& ConnectionViewModel::otaStatus() const
{
    return _connection ? _connection->otaStatus() : kNoOtaStatus;
}

std::optional<QString> ConnectionViewModel::pendingFirmwareOffer() const
{
    // The offer is only hidden here, not cleared: with "1.2.0" held, this returns none while an
    // update check runs and "1.2.0" again once _updateCheck is reset.
    if (_appUpdateOffered || _updateRequired || _updateCheck) {
        return std::nullopt;
    }
    return _firmwareOffer;
}

QString ConnectionViewModel::latestReleaseText() const
{
    return _deps.updateService ? _deps.updateService->latestRelease().value_or(QString())
                               : QString();
}

QString ConnectionViewModel::updatePhaseName() const
{
    const std::optional<OtaStatus>& status = otaStatus();
    if (!status) {
        return {};
    }
    // Without a default case, compilers can warn about a phase that has no text here; such a value
    // would fall through to the empty string.
    switch (status->phase) {
    case OtaPhase::idle:
        return QStringLiteral("idle");
    case OtaPhase::checking:
        return QStringLiteral("checking");
    case OtaPhase::ready:
        return QStringLiteral("ready");
    case OtaPhase::writing:
        return QStringLiteral("writing");
    case OtaPhase::rebooting:
        return QStringLiteral("rebooting");
    case OtaPhase::failed:
        return QStringLiteral("failed");
    case OtaPhase::current:
        return QStringLiteral("current");
    }
    return {};
}

// --- Screen entry points ---

void ConnectionViewModel::chooseMethod(const QString& method)
{
    // Matching is exact, so "USB" or an empty string leaves this unset and selectMethod() clears
    // the choice.
    std::optional<ConnectionMethod> chosen;
    if (method == QStringLiteral("usb")) {
        chosen = ConnectionMethod::usb;
    } else if (method == QStringLiteral("bluetooth")) {
        chosen = ConnectionMethod::bluetooth;
    }
    runOperation(selectMethod(chosen));
}

void ConnectionViewModel::startScan()
{
    runOperation(scan());
}

void ConnectionViewModel::startRefreshUsb()
{
    runOperation(refreshUsb());
}

void ConnectionViewModel::startConnect(const QString& deviceId)
{
    // An empty _method equals neither value, so nothing happens until a method is chosen. The
    // device is built from the id alone, which is not looked up in _devices.
    if (_method == ConnectionMethod::bluetooth) {
        runOperation(connectBluetooth(DiscoveredDevice{deviceId}));
    } else if (_method == ConnectionMethod::usb) {
        runOperation(connectUsb(DiscoveredDevice{deviceId}));
    }
}

// Unlike startConnect(), this consults neither the chosen method nor a device id.
void ConnectionViewModel::startConnectMock()
{
    runOperation(connectMock());
}

void ConnectionViewModel::startDisconnect()
{
    runOperation(disconnect());
}

} // namespace vesk
