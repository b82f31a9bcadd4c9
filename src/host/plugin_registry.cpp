/*
 * Gives each plug-in a registrar of its own and ties the plug-in's life to it.
 * registerGeneratedPlugins walks a fixed table and, for each filled slot, asks the registry for a
 * registrar and runs the slot's function on it; that function can take the shared messenger from
 * the registrar and leave objects there with keep. Ownership runs from the registry through the
 * registrars to the kept objects, and both levels are emptied from the back.
 */
#include "host/plugin_registry.h"

#include <QtDebug>

#include <exception>

namespace vesk::host {

class HostPluginRegistry::Registrar final : public PluginRegistrar {
public:
    Registrar(QString name, std::shared_ptr<ChannelMessenger> messenger)
        : _name(std::move(name)), _messenger(std::move(messenger))
    {}
    ~Registrar() override
    {
        // The standard does not fix the order in which a vector destroys its elements, so popping
        // makes it certain that what was kept last goes first.
        while (!_plugins.empty()) {
            _plugins.pop_back();
        }
    }

    const QString& name() const override { return _name; }
    std::shared_ptr<ChannelMessenger> messenger() const override { return _messenger; }
    void keep(std::shared_ptr<void> plugin) override { _plugins.push_back(std::move(plugin)); }

private:
    QString _name;
    std::shared_ptr<ChannelMessenger> _messenger;
    std::vector<std::shared_ptr<void>> _plugins;
};

HostPluginRegistry::HostPluginRegistry(std::shared_ptr<ChannelMessenger> messenger)
    : _messenger(std::move(messenger))
{}

HostPluginRegistry::~HostPluginRegistry()
{
    while (!_registrars.empty()) {
        _registrars.pop_back();
    }
}

std::shared_ptr<PluginRegistrar> HostPluginRegistry::registrarFor(const QString& pluginName)
{
    auto registrar = std::make_shared<Registrar>(pluginName, _messenger);
    // Listed before the plug-in's function runs: if that function throws, the name still shows in
    // registrarNames and anything already kept stays alive.
    _registrars.push_back(registrar);
    return registrar;
}

std::vector<QString> HostPluginRegistry::registrarNames() const
{
    std::vector<QString> names;
    for (const auto& registrar : _registrars) {
        names.push_back(registrar->name());
    }
    return names;
}

void registerGeneratedPlugins(PluginRegistry& registry, const GeneratedPlugins& plugins)
{
    const std::pair<const char*, const PluginRegistration*> order[] = {
        {GeneratedPlugins::usbControlName, &plugins.usbControl},
        {GeneratedPlugins::preferenceStoreName, &plugins.preferenceStore},
        {GeneratedPlugins::bleCentralName, &plugins.bleCentral},
        {GeneratedPlugins::urlLauncherName, &plugins.urlLauncher},
    };
    for (const auto& [name, registration] : order) {
        if (!*registration) {
            qInfo().noquote() << "Plug-in" << name << "is not part of this build";
            continue;
        }
        try {
            auto registrar = registry.registrarFor(QString::fromLatin1(name));
            (*registration)(*registrar);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Plug-in" << name << "failed to register:" << error.what();
        } catch (...) {
            qWarning().noquote() << "Plug-in" << name << "failed to register";
        }
    }
}

} // namespace vesk::host
