#pragma once
// The instrument apps, one row each, in the order the catalog lists them: everything about an
// app that is plain data. Header-only, so that the preview painter, which builds before the
// application library, reads the same rows; the page factories are in app_pages.h.

#include "apps/inputs/instrument_input.h"
#include "ui/guide_preference.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vesk {

enum class App { sketch, life, euclidean, flute, theremin, orbit, shaker };

struct AppInfo {
    App app;
    // The navigator's name of the page, also the preview's file name ("sketch").
    const char* name;
    // What the catalog card and the page's bar show ("Sketch").
    const char* title;
    const char* description;
    // None: listed always; otherwise only while this input is available.
    std::optional<InstrumentInput> input;
    // The guide preference that remembers the tutorial was seen.
    const char* tutorialKey;
    // The page's QML document.
    const char* route;
};

inline constexpr std::array<AppInfo, 7> appRegistry{{
    {App::sketch, "sketch", "Sketch", "Draw voltage curves for eight CV outputs.", std::nullopt,
     GuidePreference::sketchTutorialSeen, "qrc:/qt/qml/Vesk/screens/apps/sketch/SketchPage.qml"},
    {App::life, "life", "Life",
     "Draw cells on a grid that evolves using Conway\u2019s Game of Life.", std::nullopt,
     GuidePreference::lifeTutorialSeen, "qrc:/qt/qml/Vesk/screens/apps/life/LifePage.qml"},
    {App::euclidean, "euclidean", "Euclidean",
     "Distribute rhythm pulses across eight Gate outputs.", std::nullopt,
     GuidePreference::euclideanTutorialSeen,
     "qrc:/qt/qml/Vesk/screens/apps/euclidean/EuclideanPage.qml"},
    {App::flute, "flute", "Flute", "Play four fingerholes and shape CV with your breath.",
     InstrumentInput::flute, GuidePreference::fluteTutorialSeen,
     "qrc:/qt/qml/Vesk/screens/apps/flute/FlutePage.qml"},
    {App::theremin, "theremin", "Theremin",
     "Play pitch with front camera depth and modulate CV with touch.", InstrumentInput::theremin,
     GuidePreference::thereminTutorialSeen,
     "qrc:/qt/qml/Vesk/screens/apps/theremin/ThereminPage.qml"},
    {App::orbit, "orbit", "Orbit",
     "Tilt to modulate CV 1\u20136. Press and hold for Gate on CV 7/8.", InstrumentInput::orbit,
     GuidePreference::orbitTutorialSeen, "qrc:/qt/qml/Vesk/screens/apps/orbit/OrbitPage.qml"},
    {App::shaker, "shaker", "Shaker",
     "Shake to trigger Gates on CV 1\u20138. Resize the colors to set their draw odds.",
     InstrumentInput::shaker, GuidePreference::shakerTutorialSeen,
     "qrc:/qt/qml/Vesk/screens/apps/shaker/ShakerPage.qml"},
}};

constexpr const AppInfo& appInfo(App app)
{
    return appRegistry[static_cast<size_t>(app)];
}

// The row whose `field` reads `text`: by default the page named `text` ("sketch"), or with
// &AppInfo::title the app titled so ("Sketch"); null when none does.
constexpr const AppInfo* findApp(std::string_view text,
                                 const char* AppInfo::*field = &AppInfo::name)
{
    for (const AppInfo& info : appRegistry) {
        if (text == info.*field) {
            return &info;
        }
    }
    return nullptr;
}

// Each row stands at its app's index, so that appInfo() finds it.
static_assert([] {
    for (size_t i = 0; i < appRegistry.size(); ++i) {
        if (static_cast<size_t>(appRegistry[i].app) != i) {
            return false;
        }
    }
    return true;
}());

} // namespace vesk
