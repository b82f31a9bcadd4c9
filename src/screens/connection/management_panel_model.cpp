/*
 * Supplies the panel's section and anchor names, the line saying how far the configuration is
 * saved, and the scroll position after a switch. The model builds a fresh record on each update()
 * and signals only when it differs from the last one.
 */
#include "screens/connection/management_panel_model.h"

#include "connection/view_models/connection_view_model.h"

#include "platform/async/detached.h"

#include <algorithm>

namespace vesk {

namespace {

// These arrays are indexed by enum value, so their order must follow SettingsSection and, for
// anchorNames, SettingsAnchor.
constexpr std::array<const char*, 5> sectionNames{"presets", "apps", "midi", "cv", "device"};
constexpr std::array<const char*, 5> sectionLabels{"Presets", "Apps", "MIDI", "CV", "Device"};
constexpr std::array<const char*, 6> anchorNames{"usbRole",  "wifi",       "deviceInfo",
                                                 "firmware", "midiInputs", "midiOutputs"};

} // namespace

QString settingsSectionName(SettingsSection section)
{
    return QString::fromLatin1(sectionNames[static_cast<size_t>(section)]);
}

QString settingsSectionLabel(SettingsSection section)
{
    return QString::fromLatin1(sectionLabels[static_cast<size_t>(section)]);
}

std::optional<SettingsSection> settingsSectionFromName(const QString& name)
{
    for (SettingsSection section : settingsSections) {
        // The match is exact: "presets" is found, the label "Presets" is not.
        if (settingsSectionName(section) == name) {
            return section;
        }
    }
    return std::nullopt;
}

QString settingsAnchorName(SettingsAnchor anchor)
{
    return QString::fromLatin1(anchorNames[static_cast<size_t>(anchor)]);
}

std::optional<SettingsAnchor> settingsAnchorFromName(const QString& name)
{
    for (size_t i = 0; i < anchorNames.size(); ++i) {
        if (name == QLatin1String(anchorNames[i])) {
            return static_cast<SettingsAnchor>(i);
        }
    }
    return std::nullopt;
}

bool usbRestartPending(const ConfigSnapshot& config, const std::optional<UsbStatus>& usb)
{
    // Without a USB status there is nothing to compare, so no restart is reported.
    return usb && config.schemaVersion >= 5 && config.usbRole != usb->policy;
}

QString configStateText(const ConfigSnapshot& config, const std::optional<UsbStatus>& usb)
{
    // The order of the checks sets the priority: storage trouble hides the rest, and a pending
    // restart comes before the plain saved or unsaved texts.
    if (!config.storageReady) {
        return QStringLiteral("Device storage not ready");
    }
    if (usbRestartPending(config, usb)) {
        return config.dirty ? QStringLiteral("Unsaved · USB restart required")
                            : QStringLiteral("Saved · USB restart required");
    }
    if (!config.dirty) {
        return config.savedValid ? QStringLiteral("Saved to device")
                                 : QStringLiteral("Defaults not yet saved");
    }
    // With no USB status on schema 5 or later it is unknown whether the role is in effect, so the
    // text does not claim "Applied". An older schema still gets it.
    if (!usb && config.schemaVersion >= 5) {
        return QStringLiteral("Unsaved changes");
    }
    return QStringLiteral("Applied · Unsaved changes");
}

qreal settingsScrollOffset(std::optional<qreal> anchorTop, bool changed,
                           std::optional<qreal> remembered, qreal maxExtent)
{
    const qreal wanted = anchorTop ? *anchorTop : (changed ? remembered.value_or(0) : 0);
    // The inner max is needed because std::clamp requires its upper bound not to lie below the
    // lower. An anchor at 900 with an extent of 600 gives 600; an extent of -50 gives 0.
    return std::clamp(wanted, qreal(0), std::max(maxExtent, qreal(0)));
}

void ManagementPanelModel::update(const ConnectionViewModel* viewModel, bool deletingPreset)
{
    _viewModel = const_cast<ConnectionViewModel*>(viewModel);
    Shown now;
    if (viewModel) {
        // Taken before the snapshot check, so an error shows even when no snapshot exists.
        now.error = viewModel->messageText();
        if (const auto& snapshot = viewModel->snapshot()) {
            now.state = configStateText(snapshot->config, snapshot->usbStatus);
        }
        now.refreshEnabled = !viewModel->busy();
        // Deleting a preset blocks saving but not refreshing.
        now.saveEnabled = !viewModel->busy() && !deletingPreset;
    }
    if (now != _shown) {
        _shown = std::move(now);
        emit changed();
    }
}

void ManagementPanelModel::refresh()
{
    // Does nothing when the view model is gone or was busy at the last update().
    if (_viewModel && _shown.refreshEnabled) {
        runDetached(_viewModel->refresh(), QStringLiteral("Refreshing the configuration"));
    }
}

} // namespace vesk
