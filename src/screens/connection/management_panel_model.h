#pragma once
// The management panel's decisions: its five settings sections and the blocks a section switch
// can bring into view, the configuration state line, and where the settings list scrolls after
// a switch.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace vesk {

class ConnectionViewModel;

// In the order of the navigation bar.
enum class SettingsSection { presets, apps, midi, cv, device };
inline constexpr std::array<SettingsSection, 5> settingsSections{
    SettingsSection::presets, SettingsSection::apps, SettingsSection::midi, SettingsSection::cv,
    SettingsSection::device};
// "presets", and the button's label "Presets".
QString settingsSectionName(SettingsSection section);
QString settingsSectionLabel(SettingsSection section);
std::optional<SettingsSection> settingsSectionFromName(const QString& name);

// Blocks a section switch can scroll to; the block carrying one has its name as objectName.
enum class SettingsAnchor { usbRole, wifi, deviceInfo, firmware, midiInputs, midiOutputs };
QString settingsAnchorName(SettingsAnchor anchor);
std::optional<SettingsAnchor> settingsAnchorFromName(const QString& name);

// A restart pending: the configured USB role is not yet the role the port runs.
bool usbRestartPending(const ConfigSnapshot& config, const std::optional<UsbStatus>& usb);
// Whether the module's configuration is saved, for the state line.
QString configStateText(const ConfigSnapshot& config, const std::optional<UsbStatus>& usb);

// Where the settings list scrolls after a switch: the anchor's block top when it is shown,
// else the section's remembered offset on a change (0 when none) or the top when the section
// stayed; always within 0 .. maxExtent.
qreal settingsScrollOffset(std::optional<qreal> anchorTop, bool changed,
                           std::optional<qreal> remembered, qreal maxExtent);

// What the panel shows around the sections: the error line and the state line.
class ManagementPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
public:
    using QObject::QObject;

    void update(const ConnectionViewModel* viewModel, bool deletingPreset);

    QString errorText() const { return _shown.error; }
    QString stateText() const { return _shown.state; }
    bool refreshEnabled() const { return _shown.refreshEnabled; }
    bool saveEnabled() const { return _shown.saveEnabled; }

    // Reads the module's configuration and status again; never fails to the caller.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    struct Shown {
        QString error;
        QString state;
        bool refreshEnabled = false;
        bool saveEnabled = false;
        bool operator==(const Shown&) const = default;
    };
    QPointer<ConnectionViewModel> _viewModel;
    Shown _shown;
};

} // namespace vesk
