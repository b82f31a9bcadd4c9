/*
 * Turns service factories into plug-in registrations. addPlatformPlugins wraps each factory it is
 * given in a closure and stores that in the matching slot, so no service is made until the
 * registration runs. At that point a ServicePlugin, kept by the registrar, publishes the service
 * through ServiceSlot, which ties a service type to its getter and setter in PlatformServices.
 */
#include "host/program/platform_plugins.h"

#include "platform/async/clock.h"
#include "platform/ble/qt_ble_central.h"
#include "platform/preferences/settings_preference_store.h"
#include "platform/services/platform_services.h"
#include "platform/url/desktop_url_opener.h"

#include <stdexcept>

namespace vesk::host {

namespace {

// Where each facility goes in PlatformServices, and what it is called in a failure.
template <typename Service> struct ServiceSlot;

template <> struct ServiceSlot<PreferenceStore> {
    static constexpr const char* what = "preference store";
    static std::shared_ptr<PreferenceStore> get() { return PlatformServices::preferenceStore(); }
    static void set(std::shared_ptr<PreferenceStore> store)
    {
        PlatformServices::setPreferenceStore(std::move(store));
    }
};

template <> struct ServiceSlot<BleCentral> {
    static constexpr const char* what = "BLE central";
    static std::shared_ptr<BleCentral> get() { return PlatformServices::bleCentral(); }
    static void set(std::shared_ptr<BleCentral> central)
    {
        PlatformServices::setBleCentral(std::move(central));
    }
};

template <> struct ServiceSlot<UrlOpener> {
    static constexpr const char* what = "URL opener";
    static std::shared_ptr<UrlOpener> get() { return PlatformServices::urlOpener(); }
    static void set(std::shared_ptr<UrlOpener> opener)
    {
        PlatformServices::setUrlOpener(std::move(opener));
    }
};

template <typename Service>
PluginRegistration registrationOf(std::function<std::shared_ptr<Service>()> make)
{
    return [make = std::move(make)](PluginRegistrar& registrar) {
        ServicePlugin<Service>::registerWith(registrar, make());
    };
}

} // namespace

template <typename Service>
ServicePlugin<Service>::ServicePlugin(std::shared_ptr<Service> service)
    : _service(std::move(service))
{
    ServiceSlot<Service>::set(_service);
}

template <typename Service> ServicePlugin<Service>::~ServicePlugin()
{
    // Compares the pointers, not the contents: if this plug-in set A and a later one set B, get()
    // returns B and the slot is left alone.
    if (ServiceSlot<Service>::get() == _service) {
        ServiceSlot<Service>::set(nullptr);
    }
}

template <typename Service>
void ServicePlugin<Service>::registerWith(PluginRegistrar& registrar,
                                          std::shared_ptr<Service> service)
{
    // Checked before the plug-in is built, because its constructor would pass the null straight to
    // the setter, just as the destructor does to withdraw a service.
    if (!service) {
        throw std::runtime_error(std::string("no ") + ServiceSlot<Service>::what + " was made");
    }
    // The registrar holds this as shared_ptr<void>, but the control block remembers the real type,
    // so ~ServicePlugin still runs on release.
    registrar.keep(std::make_shared<ServicePlugin<Service>>(std::move(service)));
}

// The template members are defined only in this unit, so other units link against these
// instantiations. A further service type needs a line here and a ServiceSlot specialization.
template class ServicePlugin<PreferenceStore>;
template class ServicePlugin<BleCentral>;
template class ServicePlugin<UrlOpener>;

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
    // An empty factory must not be wrapped: the closure around it would count as a filled slot,
    // and calling it would throw std::bad_function_call.
    if (factories.preferenceStore) {
        plugins.preferenceStore = registrationOf(std::move(factories.preferenceStore));
    }
    if (factories.bleCentral) {
        plugins.bleCentral = registrationOf(std::move(factories.bleCentral));
    }
    if (factories.urlOpener) {
        plugins.urlLauncher = registrationOf(std::move(factories.urlOpener));
    }
}

} // namespace vesk::host
