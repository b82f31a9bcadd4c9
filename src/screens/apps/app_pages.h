#pragma once
// The page factory of each row of the app registry: builds an app's page state from what the
// navigator holds, and says how to start it once its view has taken it.

#include "screens/apps/app_registry.h"

#include <functional>
#include <memory>

namespace vesk {

class AppDrafts;
class AppPageState;
class Clock;
class CvStreamSession;
class GuidePreference;
class InstrumentInputs;
class VisibilitySource;

struct AppPageContext {
    std::shared_ptr<CvStreamSession> session;
    AppDrafts& drafts;
    std::shared_ptr<Clock> clock;
    // The row's guide preference, kept by the navigator across visits.
    std::shared_ptr<GuidePreference> tutorial;
    // Sensor apps only: their sample sources hold the inputs weakly.
    std::shared_ptr<InstrumentInputs> inputs;
    VisibilitySource* visibility = nullptr;
};

struct AppPage {
    AppPageState* state = nullptr;
    std::function<void()> start;
};

// A new page state without a parent; a sensor app's needs `context.inputs`.
AppPage makeAppPage(App app, AppPageContext context);

} // namespace vesk
