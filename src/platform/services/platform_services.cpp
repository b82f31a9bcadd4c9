/*
 * Keeps the registered facilities in one record that lives for the whole program. The setters
 * replace a slot and the getters hand out shared pointers to it, so whoever fetched a facility
 * keeps it alive even after another takes its slot.
 */
#include "platform/services/platform_services.h"

#include "platform/ble/ble_central.h"
#include "platform/preferences/preference_store.h"
#include "platform/url/url_opener.h"

namespace vesk {

namespace {

struct Registered {
    std::shared_ptr<PreferenceStore> preferenceStore;
    std::shared_ptr<BleCentral> bleCentral;
    std::shared_ptr<UrlOpener> urlOpener;
};

Registered& registered()
{
    // Built on first use, so a plug-in can register during static initialisation, whatever the
    // order of the source files.
    static Registered services;
    return services;
}

} // namespace

std::shared_ptr<PreferenceStore> PlatformServices::preferenceStore()
{
    return registered().preferenceStore;
}

std::shared_ptr<BleCentral> PlatformServices::bleCentral()
{
    return registered().bleCentral;
}

std::shared_ptr<UrlOpener> PlatformServices::urlOpener()
{
    return registered().urlOpener;
}

void PlatformServices::setPreferenceStore(std::shared_ptr<PreferenceStore> store)
{
    // Passing null empties the slot again.
    registered().preferenceStore = std::move(store);
}

void PlatformServices::setBleCentral(std::shared_ptr<BleCentral> central)
{
    registered().bleCentral = std::move(central);
}

void PlatformServices::setUrlOpener(std::shared_ptr<UrlOpener> opener)
{
    registered().urlOpener = std::move(opener);
}

} // namespace vesk
