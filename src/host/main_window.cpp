#include "host/main_window.h"

namespace vesk::host {

MainWindow::MainWindow(std::shared_ptr<ChannelMessenger> messenger)
    : _messenger(std::move(messenger))
{}

void MainWindow::load(PluginRegistry& registry, const GeneratedPlugins& plugins,
                      std::optional<QString> resourcesFolder)
{
    if (_bundledFirmware) {
        return;
    }
    registerGeneratedPlugins(registry, plugins);
    _bundledFirmware = BundledFirmwareHost::create(_messenger, std::move(resourcesFolder));
}

} // namespace vesk::host
