#pragma once
// The Device section's decisions: device information, the Wi-Fi line, the USB role choice and
// the attached USB device, calibration and the firmware update block, all from the snapshot.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vesk {

class ConnectionViewModel;

// The USB device attached to a module in the host role: "Keys · 0a1b:00c2 · MIDI port 2 / Cable
// 0"; none unless the port is host and the device mounted.
std::optional<QString> usbDeviceLine(const UsbStatus& status);

struct ChoiceEntry {
    QString label;
    int64_t value = 0;
    bool operator==(const ChoiceEntry&) const = default;
};
// The USB roles a schema offers ("Auto" from schema 6, then "Device"); none below schema 5.
std::vector<ChoiceEntry> usbRoleEntries(int64_t schemaVersion);
// The entry showing `value`, -1 when none does (the host role, or anything unknown).
int choiceIndex(const std::vector<ChoiceEntry>& entries, int64_t value);

QString wifiStatusText(bool joinPending, const std::optional<LinkStatus>& link);
// Checking, writing or rebooting.
bool firmwareUpdateInProgress(const std::optional<OtaStatus>& status);
QString firmwareStatusLine(const std::optional<OtaStatus>& status);

class DeviceSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(QString firmwareVersion READ firmwareVersion NOTIFY changed)
    Q_PROPERTY(QString controlVersion READ controlVersion CONSTANT)
    Q_PROPERTY(bool wifiShown READ wifiShown NOTIFY changed)
    Q_PROPERTY(QString wifiStatus READ wifiStatus NOTIFY changed)
    Q_PROPERTY(bool wifiOnline READ wifiOnline NOTIFY changed)
    Q_PROPERTY(bool wifiRefreshEnabled READ idle NOTIFY changed)
    Q_PROPERTY(bool wifiDisconnectEnabled READ wifiDisconnectEnabled NOTIFY changed)
    Q_PROPERTY(bool usbRoleChoice READ usbRoleChoice NOTIFY changed)
    Q_PROPERTY(QStringList usbRoleLabels READ usbRoleLabels NOTIFY changed)
    Q_PROPERTY(int usbRoleIndex READ usbRoleIndex NOTIFY changed)
    Q_PROPERTY(QString usbRoleText READ usbRoleText NOTIFY changed)
    Q_PROPERTY(bool usbRoleEnabled READ idle NOTIFY changed)
    Q_PROPERTY(QString usbDeviceLine READ usbDeviceLineText NOTIFY changed)
    Q_PROPERTY(bool calibrationEnabled READ calibrationEnabled NOTIFY changed)
    Q_PROPERTY(QString firmwareStatus READ firmwareStatus NOTIFY changed)
    Q_PROPERTY(bool firmwareInProgress READ firmwareInProgress NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY changed)
public:
    using QObject::QObject;

    void update(const ConnectionViewModel* viewModel);

    QString model() const { return _shown.model; }
    QString firmwareVersion() const { return _shown.firmware; }
    static QString controlVersion();
    bool wifiShown() const { return _shown.wifiShown; }
    QString wifiStatus() const { return _shown.wifiStatus; }
    bool wifiOnline() const { return _shown.wifiOnline; }
    bool idle() const { return _shown.idle; }
    bool wifiDisconnectEnabled() const { return _shown.idle && !_shown.firmwareInProgress; }
    bool usbRoleChoice() const { return !_shown.usbRoles.empty(); }
    QStringList usbRoleLabels() const;
    int usbRoleIndex() const { return choiceIndex(_shown.usbRoles, _shown.usbRole); }
    // The chosen entry's label, or the hint "Select USB role"; below schema 5 the note.
    QString usbRoleText() const;
    QString usbDeviceLineText() const { return _shown.usbDevice; }
    bool calibrationEnabled() const { return _shown.idle && _shown.cvOutput; }
    QString firmwareStatus() const { return _shown.firmwareStatus; }
    bool firmwareInProgress() const { return _shown.firmwareInProgress; }
    bool checkEnabled() const { return _shown.idle && !_shown.demo; }

    // The role value of a USB role entry, -1 for none.
    Q_INVOKABLE qint64 usbRoleValue(int index) const;
    // Guarded operations; they never fail to the caller.
    Q_INVOKABLE void refreshWifi();
    Q_INVOKABLE void disconnectWifi();

signals:
    void changed();

private:
    struct Shown {
        QString model;
        QString firmware;
        bool wifiShown = false;
        QString wifiStatus;
        bool wifiOnline = false;
        bool idle = false;
        std::vector<ChoiceEntry> usbRoles;
        int64_t usbRole = 0;
        QString usbDevice;
        bool cvOutput = false;
        QString firmwareStatus;
        bool firmwareInProgress = false;
        bool demo = false;
        bool operator==(const Shown&) const = default;
    };
    QPointer<ConnectionViewModel> _viewModel;
    Shown _shown;
};

} // namespace vesk
