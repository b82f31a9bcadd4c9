/*
 * Links a page to its navigator through a weak pointer and turns back() into a pop of this page.
 */
#include "screens/apps/app_page_state.h"

#include "screens/apps/app_navigator.h"

namespace vesk {

AppPageState::AppPageState(QObject* parent) : QObject(parent) {}

AppPageState::~AppPageState() = default;

void AppPageState::setNavigator(AppNavigator* navigator)
{
    _navigator = navigator;
}

void AppPageState::back()
{
    // Null once the navigator is destroyed; back() then does nothing.
    if (auto* navigator = qobject_cast<AppNavigator*>(_navigator.data())) {
        navigator->pop(this);
    }
}

} // namespace vesk
