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

// Hands one facility to PlatformServices while it lives and takes it back when it goes, unless
// another registration has replaced it since.
template <typename Service> class ServicePlugin {
public:
    // Throws when `service` is missing, so the registration guard logs it.
    static void registerWith(PluginRegistrar& registrar, std::shared_ptr<Service> service);
    explicit ServicePlugin(std::shared_ptr<Service> service);
    ~ServicePlugin();

private:
    std::shared_ptr<Service> _service;
};

// Registered under GeneratedPlugins::preferenceStoreName, bleCentralName and urlLauncherName.
using PreferenceStorePlugin = ServicePlugin<PreferenceStore>;
using BleCentralPlugin = ServicePlugin<BleCentral>;
using UrlLauncherPlugin = ServicePlugin<UrlOpener>;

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
