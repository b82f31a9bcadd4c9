#pragma once
// Where the application finds the platform facilities the program registers before the
// application starts: the preference store, the BLE central and the URL opener. Each is empty
// until its plug-in registers; tests register fakes the same way. Main thread only.

#include <memory>

namespace vesk {

class BleCentral;
class PreferenceStore;
class UrlOpener;

class PlatformServices {
public:
    static std::shared_ptr<PreferenceStore> preferenceStore();
    static std::shared_ptr<BleCentral> bleCentral();
    static std::shared_ptr<UrlOpener> urlOpener();

    static void setPreferenceStore(std::shared_ptr<PreferenceStore> store);
    static void setBleCentral(std::shared_ptr<BleCentral> central);
    static void setUrlOpener(std::shared_ptr<UrlOpener> opener);
};

} // namespace vesk
