#pragma once
// The program's shell around the application's window: registers the native plug-ins with the
// engine in their fixed order, then creates the built-in firmware host, which it keeps for as
// long as it lives. It holds no other state.

#include "host/bundled_firmware_host.h"
#include "host/plugin_registry.h"
#include "platform/channels/channel_messenger.h"

#include <QString>

#include <memory>
#include <optional>

namespace vesk::host {

class MainWindow {
public:
    explicit MainWindow(std::shared_ptr<ChannelMessenger> messenger);

    // Plug-ins first (USB control, preference store, BLE central, URL opener), the firmware
    // host after all four. Runs once.
    void load(PluginRegistry& registry, const GeneratedPlugins& plugins,
              std::optional<QString> resourcesFolder);

    const std::shared_ptr<BundledFirmwareHost>& bundledFirmware() const { return _bundledFirmware; }

private:
    std::shared_ptr<ChannelMessenger> _messenger;
    std::shared_ptr<BundledFirmwareHost> _bundledFirmware;
};

} // namespace vesk::host
