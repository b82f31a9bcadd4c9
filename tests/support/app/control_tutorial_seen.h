#pragma once
// For page tests about other things: a preference store in which the control tutorial has been
// seen, so its offer after connecting stays away. Registered while the holder lives.

#include "platform/preferences/memory_preference_store.h"
#include "platform/services/platform_services.h"
#include "ui/guide_preference.h"

#include <memory>

namespace vesk::test {

class ControlTutorialSeen {
public:
    ControlTutorialSeen()
    {
        // The memory store answers without waiting, so the write is done on return.
        auto write =
            store->setBool(QString::fromLatin1(GuidePreference::controlTutorialSeen), true);
        PlatformServices::setPreferenceStore(store);
    }
    ~ControlTutorialSeen()
    {
        if (PlatformServices::preferenceStore() == store) {
            PlatformServices::setPreferenceStore(nullptr);
        }
    }
    ControlTutorialSeen(const ControlTutorialSeen&) = delete;
    ControlTutorialSeen& operator=(const ControlTutorialSeen&) = delete;

    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
};

} // namespace vesk::test
