#pragma once
// The program's three platform plug-ins: each hands the application one facility (the
// preference store, the BLE central, the URL opener) through PlatformServices and takes it back
// when the registry lets the plug-in go. They need the application's types, so they live outside
// vesk_host, in a unit that only the program (and its tests) link.

#include "host/plugin_registry.h"
#include "platform/ble/ble_central.h"
#include "platform/preferences/preference_store.h"
#include "platform/url/url_opener.h"

#include <functional>
#include <memory>

namespace vesk::host {

// Registered under GeneratedPlugins::preferenceStoreName.
class PreferenceStorePlugin {
public:
    static void registerWith(PluginRegistrar& registrar, std::shared_ptr<PreferenceStore> store);
    explicit PreferenceStorePlugin(std::shared_ptr<PreferenceStore> store);
    ~PreferenceStorePlugin();

private:
    std::shared_ptr<PreferenceStore> _store;
};

// Registered under GeneratedPlugins::bleCentralName.
class BleCentralPlugin {
public:
    static void registerWith(PluginRegistrar& registrar, std::shared_ptr<BleCentral> central);
    explicit BleCentralPlugin(std::shared_ptr<BleCentral> central);
    ~BleCentralPlugin();

private:
    std::shared_ptr<BleCentral> _central;
};

// Registered under GeneratedPlugins::urlLauncherName.
class UrlLauncherPlugin {
public:
    static void registerWith(PluginRegistrar& registrar, std::shared_ptr<UrlOpener> opener);
    explicit UrlLauncherPlugin(std::shared_ptr<UrlOpener> opener);
    ~UrlLauncherPlugin();

private:
    std::shared_ptr<UrlOpener> _opener;
};

// How each facility is made. The defaults are the real ones (QSettings, Qt Bluetooth,
// QDesktopServices); tests give fakes. A factory runs inside its plug-in's registration guard,
// so one that throws is logged and the next plug-in still registers.
struct PlatformServiceFactories {
    std::function<std::shared_ptr<PreferenceStore>()> preferenceStore;
    std::function<std::shared_ptr<BleCentral>()> bleCentral;
    std::function<std::shared_ptr<UrlOpener>()> urlOpener;

    static PlatformServiceFactories real();
};

// Fills slots 2 to 4 of `plugins`; an empty factory leaves its slot empty.
void addPlatformPlugins(GeneratedPlugins& plugins, PlatformServiceFactories factories);

} // namespace vesk::host
