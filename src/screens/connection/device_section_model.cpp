/*
 * Turns the view model's snapshot into the plain values the Device section displays. The free
 * functions word the single lines, and update() gathers their results into one Shown record,
 * compares it with the previous one and emits a single signal for all properties. The getters read
 * that record only, so they are as fresh as the last update(). The view model itself is kept just
 * for the two Wi-Fi operations.
 */
#include "screens/connection/device_section_model.h"

#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"

namespace vesk {

namespace {

QString hex4(int64_t value)
{
    // Pads to four digits but does not cut: 0xc2 gives "00c2", and a value above 0xffff would come
    // out longer.
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toLower();
}

} // namespace

std::optional<QString> usbDeviceLine(const UsbStatus& status)
{
    if (!status.host() || !status.mounted) {
        return std::nullopt;
    }
    // The port is counted from zero and shown from one, while the cable number is shown as it is:
    // port 0, cable 0 reads "MIDI port 1 / Cable 0".
    return status.product + QStringLiteral(" · ") + hex4(status.vid) + QLatin1Char(':') +
           hex4(status.pid) + QStringLiteral(" · MIDI port ") + QString::number(status.port + 1) +
           QStringLiteral(" / Cable ") + QString::number(status.cable);
}

std::vector<ChoiceEntry> usbRoleEntries(int64_t schemaVersion)
{
    std::vector<ChoiceEntry> entries;
    if (schemaVersion < configField(ConfigField::usbRole).firstSchema) {
        return entries;
    }
    if (schemaVersion >= automaticUsbRoleSchema) {
        entries.push_back({QStringLiteral("Auto"), wire(UsbRole::automatic)});
    }
    // The host role gets no entry. A module configured as host therefore has index -1, and
    // usbRoleText() shows the hint instead of a label.
    entries.push_back({QStringLiteral("Device"), wire(UsbRole::device)});
    return entries;
}

int choiceIndex(const std::vector<ChoiceEntry>& entries, int64_t value)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == value) {
            return int(i);
        }
    }
    return -1;
}

QString wifiStatusText(bool joinPending, const std::optional<LinkStatus>& link)
{
    // A join in progress outranks the link status, which may still describe the state before it.
    if (joinPending) {
        return QStringLiteral("Connecting…");
    }
    if (!link) {
        return QStringLiteral("Status unknown");
    }
    return link->wifiOnline ? QStringLiteral("Connected") : QStringLiteral("Not connected");
}

bool firmwareUpdateInProgress(const std::optional<OtaStatus>& status)
{
    return status && (status->phase == OtaPhase::checking || status->phase == OtaPhase::writing ||
                      status->phase == OtaPhase::rebooting);
}

QString firmwareStatusLine(const std::optional<OtaStatus>& status)
{
    if (status && status->phase == OtaPhase::failed) {
        return QStringLiteral("Update failed (code %1).").arg(status->error);
    }
    if (status && status->phase == OtaPhase::checking) {
        return QStringLiteral("Checking firmware…");
    }
    // Writing and rebooting get no line here, although firmwareUpdateInProgress counts them as
    // running.
    return {};
}

QString DeviceSectionModel::controlVersion()
{
    return QStringLiteral("1.0.9");
}

void DeviceSectionModel::update(const ConnectionViewModel* viewModel)
{
    // The const is cast away because refreshWifi() and disconnectWifi() start operations on the
    // view model. The QPointer turns null if the view model is destroyed first.
    _viewModel = const_cast<ConnectionViewModel*>(viewModel);
    Shown now;
    // Without a snapshot the record keeps its defaults: idle is false, which disables the actions,
    // and the role list is empty.
    if (viewModel && viewModel->snapshot()) {
        const DeviceSnapshot& snapshot = *viewModel->snapshot();
        now.model = snapshot.info.model;
        now.firmware = snapshot.info.firmwareVersion;
        now.wifiShown = snapshot.config.schemaVersion >= combinedStatusSchema;
        now.wifiStatus = wifiStatusText(viewModel->wifiConnectPending(), snapshot.linkStatus);
        // An unknown link counts as offline here, while the text says the status is unknown.
        now.wifiOnline = snapshot.linkStatus && snapshot.linkStatus->wifiOnline;
        now.idle = !viewModel->busy();
        now.usbRoles = usbRoleEntries(snapshot.config.schemaVersion);
        now.usbRole = snapshot.config.usbRole;
        if (snapshot.usbStatus) {
            now.usbDevice = usbDeviceLine(*snapshot.usbStatus).value_or(QString());
        }
        now.cvOutput = snapshot.capabilities.cvOutput;
        now.firmwareStatus = firmwareStatusLine(viewModel->otaStatus());
        now.firmwareInProgress = firmwareUpdateInProgress(viewModel->otaStatus());
        now.demo = viewModel->demo();
    }
    // The record is stored before the signal, so handlers read the new values. A field added to
    // Shown joins the comparison by itself.
    if (now != _shown) {
        _shown = std::move(now);
        emit changed();
    }
}

QStringList DeviceSectionModel::usbRoleLabels() const
{
    QStringList labels;
    for (const ChoiceEntry& entry : _shown.usbRoles) {
        labels.push_back(entry.label);
    }
    return labels;
}

QString DeviceSectionModel::usbRoleText() const
{
    if (_shown.usbRoles.empty()) {
        return QStringLiteral("Update firmware to change the USB role.");
    }
    const int index = usbRoleIndex();
    return index < 0 ? QStringLiteral("Select USB role") : _shown.usbRoles[size_t(index)].label;
}

qint64 DeviceSectionModel::usbRoleValue(int index) const
{
    // Accepts the -1 that usbRoleIndex() gives for no choice and answers -1 again.
    if (index < 0 || size_t(index) >= _shown.usbRoles.size()) {
        return -1;
    }
    return _shown.usbRoles[size_t(index)].value;
}

void DeviceSectionModel::refreshWifi()
{
    // Checks again what the property told QML, using the idle flag of the last update() rather
    // than asking busy() anew.
    if (_viewModel && idle()) {
        runDetached(_viewModel->refreshLinkStatus(), QStringLiteral("Refreshing the Wi-Fi status"));
    }
}

void DeviceSectionModel::disconnectWifi()
{
    // Stricter than the refresh: a firmware update in progress blocks it as well.
    if (_viewModel && wifiDisconnectEnabled()) {
        runDetached(_viewModel->disconnectWifi(), QStringLiteral("Disconnecting Wi-Fi"));
    }
}

} // namespace vesk
