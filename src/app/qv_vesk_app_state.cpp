/*
 * Builds the connection view model and the sensor inputs over one environment, then lets the
 * window drive the view model. After attach(), a change of visibility and the first drawn frame
 * each start a detached task on it. The destructor cuts those signals before it disposes the view
 * model.
 */
#include "app/qv_vesk_app_state.h"

#include "platform/async/detached.h"
#include "platform/vesk_error.h"
#include "screens/apps/app_navigator.h"

namespace vesk {

QvVeskAppState::QvVeskAppState(EnvironmentFactory environment, QObject* parent) : QObject(parent)
{
    ConnectionEnvironment made = environment(_visibility);
    // Taken before the next line moves the environment away.
    _sensorInputs = std::make_shared<InstrumentInputs>(made.messenger);
    _viewModel = createConnectionViewModel(std::move(made));
}

QvVeskAppState::~QvVeskAppState()
{
    if (_lifecycle) {
        QObject::disconnect(*_lifecycle);
        _lifecycle.reset();
    }
    QObject::disconnect(_firstFrame);
    _visibility->setWindow(nullptr);
    _viewModel->dispose();
}

void QvVeskAppState::attach(QQuickWindow* window)
{
    if (_lifecycle) {
        throw StateError(QStringLiteral("the application's lifecycle listener is already set"));
    }
    _visibility->setWindow(window);
    // Read before connecting, so that the first signal counts only if it differs from the state at
    // attach time.
    _lastHidden = _visibility->isHidden();
    _lifecycle = connect(_visibility.get(), &VisibilitySource::hiddenChanged, this,
                         &QvVeskAppState::onHiddenChanged);
    if (window != nullptr) {
        _firstFrame = connect(window, &QQuickWindow::frameSwapped, this,
                              &QvVeskAppState::onFirstFrame, Qt::QueuedConnection);
    }
}

void QvVeskAppState::wireApps(AppNavigator* navigator) const
{
    if (navigator) {
        navigator->setSensorInputs(_sensorInputs);
        navigator->setVisibility(_visibility.get());
    }
}

void QvVeskAppState::onHiddenChanged(bool hidden)
{
    // Told once per transition, whatever the window system repeats.
    if (hidden == _lastHidden) {
        return;
    }
    _lastHidden = hidden;
    runDetached(_viewModel->setForeground(!hidden), QStringLiteral("Foreground change"));
}

void QvVeskAppState::onFirstFrame()
{
    // Calls queued before the disconnect below are still delivered; the emptied connection turns
    // them away, so the check runs once.
    if (!_firstFrame) {
        return;
    }
    QObject::disconnect(_firstFrame);
    _firstFrame = {};
    runDetached(_viewModel->checkForUpdates(false), QStringLiteral("Automatic update check"));
}

} // namespace vesk
