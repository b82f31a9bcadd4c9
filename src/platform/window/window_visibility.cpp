/*
 * Reduces several window signals to one hidden flag. Each signal leads to update(), which reads
 * the window afresh and reports only real changes.
 */
#include "platform/window/window_visibility.h"

namespace vesk {

WindowVisibility::WindowVisibility(QWindow* window)
{
    setWindow(window);
}

void WindowVisibility::setWindow(QWindow* window)
{
    // Without this, setting the same window again would stack connections. Disconnecting a handle
    // that was never connected does nothing.
    QObject::disconnect(_visibility);
    QObject::disconnect(_state);
    QObject::disconnect(_destroyed);
    _window = window;
    if (window != nullptr) {
        _visibility = connect(window, &QWindow::visibilityChanged, this, &WindowVisibility::update);
        _state = connect(window, &QWindow::windowStateChanged, this, &WindowVisibility::update);
        // Queued so that update() runs after the window's destructor has finished, when _window
        // reads null and counts as hidden.
        _destroyed = connect(window, &QObject::destroyed, this, &WindowVisibility::update,
                             Qt::QueuedConnection);
    }
    update();
}

void WindowVisibility::update()
{
    const bool hidden = _window.isNull() || !_window->isVisible() ||
                        _window->visibility() == QWindow::Minimized ||
                        (_window->windowStates() & Qt::WindowMinimized);
    // Minimising can fire both window signals; the second finds the flag already set and emits
    // nothing.
    if (hidden != _hidden) {
        _hidden = hidden;
        emit hiddenChanged(hidden);
    }
}

} // namespace vesk
