#pragma once
// How the program hands its native plug-ins to the application's engine: a registry gives each
// plug-in a registrar under the plug-in's name, with the messenger its channels use and a place
// that keeps the plug-in alive as long as the engine.

#include "platform/channels/channel_messenger.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::host {

class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual const QString& name() const = 0;
    virtual std::shared_ptr<ChannelMessenger> messenger() const = 0;
    virtual void keep(std::shared_ptr<void> plugin) = 0;
};

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual std::shared_ptr<PluginRegistrar> registrarFor(const QString& pluginName) = 0;
};

// The registry of the running program, on the platform side of the messenger. Plug-ins go in
// the reverse order of their registration.
class HostPluginRegistry final : public PluginRegistry {
public:
    explicit HostPluginRegistry(std::shared_ptr<ChannelMessenger> messenger);
    ~HostPluginRegistry() override;

    std::shared_ptr<PluginRegistrar> registrarFor(const QString& pluginName) override;
    std::vector<QString> registrarNames() const;

private:
    class Registrar;
    std::shared_ptr<ChannelMessenger> _messenger;
    std::vector<std::shared_ptr<Registrar>> _registrars;
};

using PluginRegistration = std::function<void(PluginRegistrar& registrar)>;

// The native plug-ins in their registration order. An empty slot is a service this build does
// not provide; it is skipped with a note in the log.
struct GeneratedPlugins {
    static constexpr const char* usbControlName = "QvVeskUsbPlugin";
    static constexpr const char* preferenceStoreName = "PreferenceStorePlugin";
    static constexpr const char* bleCentralName = "BleCentralPlugin";
    static constexpr const char* urlLauncherName = "UrlLauncherPlugin";

    PluginRegistration usbControl;
    PluginRegistration preferenceStore;
    PluginRegistration bleCentral;
    PluginRegistration urlLauncher;
};

// Registers the four plug-ins, USB control first. Each registration runs in its own guard: a
// failure is logged with the plug-in's name and the next one still registers.
void registerGeneratedPlugins(PluginRegistry& registry, const GeneratedPlugins& plugins);

} // namespace vesk::host
