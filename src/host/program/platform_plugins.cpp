#include "host/program/platform_plugins.h"

#include "platform/async/clock.h"
#include "platform/ble/qt_ble_central.h"
#include "platform/preferences/settings_preference_store.h"
#include "platform/services/platform_services.h"
#include "platform/url/desktop_url_opener.h"

#include <stdexcept>

namespace vesk::host {

namespace {

template <typename T> void requireService(const std::shared_ptr<T>& service, const char* what)
{
    if (!service) {
        throw std::runtime_error(std::string("no ") + what + " was made");
    }
}

} // namespace

PreferenceStorePlugin::PreferenceStorePlugin(std::shared_ptr<PreferenceStore> store)
    : _store(std::move(store))
{
    PlatformServices::setPreferenceStore(_store);
}

PreferenceStorePlugin::~PreferenceStorePlugin()
{
    // Another registration may have replaced it since; that one stays.
    if (PlatformServices::preferenceStore() == _store) {
        PlatformServices::setPreferenceStore(nullptr);
    }
}

void PreferenceStorePlugin::registerWith(PluginRegistrar& registrar,
                                         std::shared_ptr<PreferenceStore> store)
{
    requireService(store, "preference store");
    registrar.keep(std::make_shared<PreferenceStorePlugin>(std::move(store)));
}

BleCentralPlugin::BleCentralPlugin(std::shared_ptr<BleCentral> central)
    : _central(std::move(central))
{
    PlatformServices::setBleCentral(_central);
}

BleCentralPlugin::~BleCentralPlugin()
{
    if (PlatformServices::bleCentral() == _central) {
        PlatformServices::setBleCentral(nullptr);
    }
}

void BleCentralPlugin::registerWith(PluginRegistrar& registrar, std::shared_ptr<BleCentral> central)
{
    requireService(central, "BLE central");
    registrar.keep(std::make_shared<BleCentralPlugin>(std::move(central)));
}

UrlLauncherPlugin::UrlLauncherPlugin(std::shared_ptr<UrlOpener> opener) : _opener(std::move(opener))
{
    PlatformServices::setUrlOpener(_opener);
}

UrlLauncherPlugin::~UrlLauncherPlugin()
{
    if (PlatformServices::urlOpener() == _opener) {
        PlatformServices::setUrlOpener(nullptr);
    }
}

void UrlLauncherPlugin::registerWith(PluginRegistrar& registrar, std::shared_ptr<UrlOpener> opener)
{
    requireService(opener, "URL opener");
    registrar.keep(std::make_shared<UrlLauncherPlugin>(std::move(opener)));
}

PlatformServiceFactories PlatformServiceFactories::real()
{
    PlatformServiceFactories factories;
    factories.preferenceStore = [] { return std::make_shared<SettingsPreferenceStore>(); };
    factories.bleCentral = [] {
        return std::make_shared<QtBleCentral>(std::make_shared<RealClock>());
    };
    factories.urlOpener = [] { return std::make_shared<DesktopUrlOpener>(); };
    return factories;
}

void addPlatformPlugins(GeneratedPlugins& plugins, PlatformServiceFactories factories)
{
    if (factories.preferenceStore) {
        plugins.preferenceStore = [make = factories.preferenceStore](PluginRegistrar& registrar) {
            PreferenceStorePlugin::registerWith(registrar, make());
        };
    }
    if (factories.bleCentral) {
        plugins.bleCentral = [make = factories.bleCentral](PluginRegistrar& registrar) {
            BleCentralPlugin::registerWith(registrar, make());
        };
    }
    if (factories.urlOpener) {
        plugins.urlLauncher = [make = factories.urlOpener](PluginRegistrar& registrar) {
            UrlLauncherPlugin::registerWith(registrar, make());
        };
    }
}

} // namespace vesk::host
