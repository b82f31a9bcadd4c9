/*
 * Creates the root state, loads the root view over it and ties their lifetimes together. The state
 * must exist before the view, which receives it as an initial property, and must outlive it.
 */
#include "app/vesk_application.h"

#include <QDebug>
#include <QQmlComponent>

namespace vesk {

VeskApplication::VeskApplication(std::unique_ptr<QvVeskAppState> state,
                                 std::unique_ptr<QQuickWindow> window)
    : _state(std::move(state)), _window(std::move(window))
{}

VeskApplication::~VeskApplication()
{
    // The views bind to the view model: they go before the state disposes it.
    _window.reset();
    _state.reset();
}

std::unique_ptr<VeskApplication> startApplication(QQmlEngine& engine,
                                                  QvVeskAppState::EnvironmentFactory environment)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto state = std::make_unique<QvVeskAppState>(std::move(environment));

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/app/QvVeskApp.qml")));
    // Set during creation, so the bindings find appState on their first evaluation.
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("appState"), QVariant::fromValue(state.get())}});
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(object));
    if (!window) {
        qWarning().noquote() << "the application's root view failed:" << component.errorString();
        // The root object may exist without being a window; the unique_ptr is then empty and does
        // not own it. Deleting null does nothing.
        delete object;
        return nullptr;
    }
    state->attach(window.get());
    return std::make_unique<VeskApplication>(std::move(state), std::move(window));
}

} // namespace vesk
