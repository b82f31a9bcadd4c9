#pragma once
// The application's entry, run by the program once its plug-ins are registered: makes the root
// state and puts the root view over it into its window. Nothing is read or opened before the
// first frame.

#include "app/qv_vesk_app_state.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace vesk {

// The running application: the root window and its state; the window goes first.
class VeskApplication {
public:
    VeskApplication(std::unique_ptr<QvVeskAppState> state, std::unique_ptr<QQuickWindow> window);
    ~VeskApplication();

    QvVeskAppState& state() const { return *_state; }
    QQuickWindow& window() const { return *_window; }

private:
    std::unique_ptr<QvVeskAppState> _state;
    std::unique_ptr<QQuickWindow> _window;
};

// Loads the root view "qrc:/qt/qml/Vesk/app/QvVeskApp.qml" in `engine`; none (with the
// errors logged) when it cannot be created.
std::unique_ptr<VeskApplication>
startApplication(QQmlEngine& engine,
                 QvVeskAppState::EnvironmentFactory environment = &ConnectionEnvironment::real);

} // namespace vesk
