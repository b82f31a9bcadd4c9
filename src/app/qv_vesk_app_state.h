#pragma once
// The state of the application root: owns the connection view model for the whole run, tells it
// when the window is hidden and shown again, and runs the automatic update check once the first
// frame is on screen.

#include "app/connection_environment.h"
#include "apps/inputs/instrument_inputs.h"
#include "connection/view_models/connection_view_model.h"
#include "platform/window/window_visibility.h"
#include "screens/apps/app_navigator.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vesk {

inline const QString kApplicationTitle = QStringLiteral("Vesk Control");

class QvVeskAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application entry")
    Q_PROPERTY(vesk::ConnectionViewModel* viewModel READ viewModel CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    using EnvironmentFactory =
        std::function<ConnectionEnvironment(std::shared_ptr<WindowVisibility>)>;

    // Builds the view model through createConnectionViewModel over the environment that the
    // factory makes around the window's visibility.
    explicit QvVeskAppState(EnvironmentFactory environment = &ConnectionEnvironment::real,
                            QObject* parent = nullptr);
    // Disposes the lifecycle listener, then the view model.
    ~QvVeskAppState() override;

    ConnectionViewModel* viewModel() const { return _viewModel.get(); }
    QString title() const { return kApplicationTitle; }

    // Starts listening to the window's life cycle; a second call is a programming error and
    // throws StateError.
    void attach(QQuickWindow* window);
    bool hidden() const { return _visibility->isHidden(); }
    // Hands the app pages the sensor inputs over the environment's messenger and the window's
    // visibility.
    Q_INVOKABLE void wireApps(vesk::AppNavigator* navigator) const;

private:
    void onHiddenChanged(bool hidden);
    void onFirstFrame();

    std::shared_ptr<WindowVisibility> _visibility = std::make_shared<WindowVisibility>();
    std::shared_ptr<InstrumentInputs> _sensorInputs;
    std::unique_ptr<ConnectionViewModel> _viewModel;
    std::optional<QMetaObject::Connection> _lifecycle;
    QMetaObject::Connection _firstFrame;
    bool _lastHidden = false;
};

} // namespace vesk
