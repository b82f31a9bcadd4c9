/*
 * Keeps the open app pages as a stack of weak pointers, while each state belongs to the view that
 * adopts it. open() builds a state, announces it and expects adopt() to run before the signal
 * returns; only then does the page start. Going back leads from backFromTop() through the page's
 * back() to pop(), which removes a page only from the top.
 */
#include "screens/apps/app_navigator.h"

#include "platform/services/platform_services.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_pages.h"
#include "ui/guide_preference.h"

#include <QMetaMethod>
#include <QQuickItem>

#include <algorithm>

namespace vesk {

AppNavigator::AppNavigator(QObject* parent) : QObject(parent) {}

AppNavigator::~AppNavigator() = default;

QUrl AppNavigator::pageUrl(const QString& name)
{
    const AppInfo* app = findApp(name.toStdString());
    return app ? QUrl(QString::fromLatin1(app->route)) : QUrl();
}

bool AppNavigator::open(const QString& name, std::shared_ptr<CvStreamSession> session,
                        AppDrafts& drafts, std::shared_ptr<Clock> clock)
{
    const AppInfo* app = findApp(name.toStdString());
    // The listener check comes before anything is built, since without a listener no view could
    // take the state.
    if (!app || !session || !clock ||
        !isSignalConnected(QMetaMethod::fromSignal(&AppNavigator::pushRequested))) {
        return false;
    }
    if (app->input && !_sensorInputs) {
        return false;
    }
    AppPage opened =
        makeAppPage(app->app, {std::move(session), drafts, std::move(clock),
                               tutorial(app->tutorialKey), _sensorInputs, _visibility.data()});
    AppPageState* state = opened.state;
    state->setNavigator(this);
    // adopt() deletes the state when there is no view, so after the signal this guard tells
    // whether it still exists.
    QPointer<AppPageState> guard(state);
    _pages.push_back(guard);
    emit pushRequested(QUrl(QString::fromLatin1(app->route)), state);
    // A parent is the sign of adoption. A live state without one is deleted here, and deleting
    // null does nothing.
    if (!guard || guard->parent() == nullptr) {
        // Nobody took the page.
        delete guard.data();
        prune();
        return false;
    }
    opened.start();
    emit depthChanged();
    return true;
}

std::shared_ptr<GuidePreference> AppNavigator::tutorial(const char* key)
{
    // A new key gets an empty entry, filled once with the store registered at that moment; later
    // visits share the result.
    std::shared_ptr<GuidePreference>& preference = _tutorials[QString::fromLatin1(key)];
    if (!preference) {
        preference =
            GuidePreference::create(QString::fromLatin1(key), PlatformServices::preferenceStore());
    }
    return preference;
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
    // Skips entries whose state has been destroyed but not yet pruned.
    for (auto it = _pages.rbegin(); it != _pages.rend(); ++it) {
        if (*it) {
            return it->data();
        }
    }
    return nullptr;
}

void AppNavigator::pop(AppPageState* page)
{
    // Dead entries must go first, or pop_back() could drop one of them instead of the page that
    // top() found.
    prune();
    // A repeated back() from a page already popped ends here, since it is no longer on the stack.
    if (!page || page != top()) {
        return;
    }
    page->leaving();
    // Shortened before the signals, so that their listeners read the new depth.
    _pages.pop_back();
    emit popRequested();
    emit depthChanged();
}

void AppNavigator::popTop()
{
    pop(top());
}

bool AppNavigator::backFromTop()
{
    AppPageState* page = top();
    if (!page) {
        return false;
    }
    page->back();
    return true;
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

} // namespace vesk
