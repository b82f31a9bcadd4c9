#include "screens/apps/app_navigator.h"

#include "apps/inputs/instrument_inputs.h"
#include "core/models/cv_stream.h"
#include "platform/async/visibility_source.h"
#include "platform/services/platform_services.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_page_state.h"
#include "screens/apps/euclidean/euclidean_page_state.h"
#include "screens/apps/flute/flute_page_state.h"
#include "screens/apps/life/life_page_state.h"
#include "screens/apps/orbit/orbit_page_state.h"
#include "screens/apps/shaker/shaker_page_state.h"
#include "screens/apps/sketch/sketch_page_state.h"
#include "screens/apps/theremin/theremin_page_state.h"
#include "ui/guide_preference.h"

#include <QMetaMethod>
#include <QQuickItem>

#include <algorithm>
#include <functional>

namespace vesk {

AppNavigator::AppNavigator(QObject* parent) : QObject(parent) {}

AppNavigator::~AppNavigator() = default;

QUrl AppNavigator::pageUrl(const QString& name)
{
    if (name == QLatin1String(euclidean)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/euclidean/EuclideanPage.qml"));
    }
    if (name == QLatin1String(sketch)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/sketch/SketchPage.qml"));
    }
    if (name == QLatin1String(theremin)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/theremin/ThereminPage.qml"));
    }
    if (name == QLatin1String(orbit)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/orbit/OrbitPage.qml"));
    }
    if (name == QLatin1String(shaker)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/shaker/ShakerPage.qml"));
    }
    if (name == QLatin1String(flute)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/flute/FlutePage.qml"));
    }
    if (name == QLatin1String(life)) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/apps/life/LifePage.qml"));
    }
    return {};
}

bool AppNavigator::open(const QString& name, std::shared_ptr<CvStreamSession> session,
                        AppDrafts& drafts, std::shared_ptr<Clock> clock)
{
    const QUrl url = pageUrl(name);
    if (url.isEmpty() || !session || !clock ||
        !isSignalConnected(QMetaMethod::fromSignal(&AppNavigator::pushRequested))) {
        return false;
    }
    AppPageState* state = nullptr;
    std::function<void()> start;
    if (SensorPage sensorPage = openSensorPage(name, session, drafts, clock); sensorPage.state) {
        state = sensorPage.state;
        start = std::move(sensorPage.start);
    } else if (name == QLatin1String(life)) {
        if (!_lifeTutorial) {
            _lifeTutorial =
                GuidePreference::create(QString::fromLatin1(GuidePreference::lifeTutorialSeen),
                                        PlatformServices::preferenceStore());
        }
        auto* lifeState = new LifePageState(std::move(session), std::move(clock), _lifeTutorial);
        start = [lifeState] { lifeState->start(); };
        state = lifeState;
    } else if (name == QLatin1String(sketch) || name == QLatin1String(euclidean)) {
        std::shared_ptr<GuidePreference>& tutorial = tutorialFor(name);
        if (!tutorial) {
            const char* key = name == QLatin1String(sketch)
                                  ? GuidePreference::sketchTutorialSeen
                                  : GuidePreference::euclideanTutorialSeen;
            tutorial = GuidePreference::create(QString::fromLatin1(key),
                                               PlatformServices::preferenceStore());
        }
        if (name == QLatin1String(sketch)) {
            auto* sketchState = new SketchPageState(std::move(session), drafts.sketch(),
                                                    std::move(clock), tutorial);
            start = [sketchState] { sketchState->start(); };
            state = sketchState;
        } else {
            auto* euclideanState = new EuclideanPageState(std::move(session), drafts.euclidean(),
                                                          std::move(clock), tutorial);
            start = [euclideanState] { euclideanState->start(); };
            state = euclideanState;
        }
    }
    if (!state) {
        return false;
    }
    state->setNavigator(this);
    QPointer<AppPageState> guard(state);
    _pages.push_back(guard);
    emit pushRequested(url, state);
    if (!guard || guard->parent() == nullptr) {
        // Nobody took the page.
        delete guard.data();
        prune();
        return false;
    }
    if (start) {
        start();
    }
    emit depthChanged();
    return true;
}

std::shared_ptr<GuidePreference>& AppNavigator::tutorialFor(const QString& name)
{
    return name == QLatin1String(sketch) ? _sketchTutorial : _euclideanTutorial;
}

void AppNavigator::adopt(QQuickItem* item, AppPageState* state)
{
    if (!state) {
        return;
    }
    if (!item) {
        delete state;
        return;
    }
    state->setParent(item);
}

AppPageState* AppNavigator::top() const
{
    for (auto it = _pages.rbegin(); it != _pages.rend(); ++it) {
        if (*it) {
            return it->data();
        }
    }
    return nullptr;
}

void AppNavigator::pop(AppPageState* page)
{
    prune();
    if (!page || page != top()) {
        return;
    }
    page->leaving();
    _pages.pop_back();
    emit popRequested();
    emit depthChanged();
}

void AppNavigator::popTop()
{
    pop(top());
}

void AppNavigator::prune()
{
    _pages.erase(std::remove_if(_pages.begin(), _pages.end(),
                                [](const QPointer<AppPageState>& p) { return p.isNull(); }),
                 _pages.end());
}

// --- Sensor app pages ---

void AppNavigator::setSensorInputs(std::shared_ptr<InstrumentInputs> inputs)
{
    _sensorInputs = std::move(inputs);
}

void AppNavigator::setVisibility(VisibilitySource* visibility)
{
    _visibility = visibility;
}

std::shared_ptr<GuidePreference> AppNavigator::sensorTutorial(const char* key)
{
    std::shared_ptr<GuidePreference>& tutorial = _sensorTutorials[QString::fromLatin1(key)];
    if (!tutorial) {
        tutorial =
            GuidePreference::create(QString::fromLatin1(key), PlatformServices::preferenceStore());
    }
    return tutorial;
}

AppNavigator::SensorPage AppNavigator::openSensorPage(const QString& name,
                                                      std::shared_ptr<CvStreamSession> session,
                                                      AppDrafts& drafts,
                                                      std::shared_ptr<Clock> clock)
{
    if (!_sensorInputs) {
        return {};
    }
    if (name == QLatin1String(theremin)) {
        auto* page = new ThereminPageState(
            std::move(session), sensorSource(&InstrumentInputs::depthFrames), std::move(clock),
            sensorTutorial(GuidePreference::thereminTutorialSeen), _visibility.data());
        return {page, [page] { page->start(); }};
    }
    if (name == QLatin1String(orbit)) {
        auto* page = new OrbitPageState(
            std::move(session), sensorSource(&InstrumentInputs::orbitSamples), std::move(clock),
            sensorTutorial(GuidePreference::orbitTutorialSeen), _visibility.data());
        return {page, [page] { page->start(); }};
    }
    if (name == QLatin1String(shaker)) {
        auto* page = new ShakerPageState(
            std::move(session), drafts.shaker(), sensorSource(&InstrumentInputs::shakerStrengths),
            std::move(clock), sensorTutorial(GuidePreference::shakerTutorialSeen),
            _visibility.data());
        return {page, [page] { page->start(); }};
    }
    if (name == QLatin1String(flute)) {
        auto* page = new FlutePageState(
            std::move(session), sensorSource(&InstrumentInputs::breathSamples), std::move(clock),
            sensorTutorial(GuidePreference::fluteTutorialSeen), _visibility.data());
        return {page, [page] { page->start(); }};
    }
    return {};
}

} // namespace vesk
