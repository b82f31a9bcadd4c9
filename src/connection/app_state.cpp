/*
 * Ties a window's visibility and its first swapped frame to the connection view model: a hidden
 * change becomes a foreground change, and the first frame starts one automatic update check. The
 * constructor builds the view model from an environment that is given the visibility source.
 * attach connects both signals and may run once; the destructor takes them down again before it
 * disposes the view model.
 */
#include "connection/app_state.h"

#include "core/errors.h"

#include <QDebug>

namespace vesk {

QvVeskAppState::QvVeskAppState(EnvironmentFactory environment, QObject* parent)
    : QObject(parent), _viewModel(createConnectionViewModel(environment(_visibility)))
{}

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
    // Read before connecting, so that the first signal is compared with the window's present
    // state.
    _lastHidden = _visibility->isHidden();
    _lifecycle = connect(_visibility.get(), &VisibilitySource::hiddenChanged, this,
                         &QvVeskAppState::onHiddenChanged);
    if (window != nullptr) {
        // Queued, so the handler runs from this object's event loop and not inside the swap, which
        // the scene graph may do on its render thread.
        _firstFrame = connect(window, &QQuickWindow::frameSwapped, this,
                              &QvVeskAppState::onFirstFrame, Qt::QueuedConnection);
    }
}

void QvVeskAppState::onHiddenChanged(bool hidden)
{
    // Told once per transition, whatever the window system repeats.
    if (hidden == _lastHidden) {
        return;
    }
    _lastHidden = hidden;
    runSetForeground(_viewModel.get(), !hidden);
}

void QvVeskAppState::onFirstFrame()
{
    // Further queued calls can already be waiting when the first one runs; disconnecting does not
    // remove them, but the emptied handle turns them away.
    if (!_firstFrame) {
        return;
    }
    QObject::disconnect(_firstFrame);
    _firstFrame = {};
    runUpdateCheck(_viewModel.get());
}

QCoro::Task<void> QvVeskAppState::runSetForeground(QPointer<ConnectionViewModel> viewModel,
                                                   bool foreground)
{
    // The caller drops the task without awaiting it, so a failure has to end here in the log.
    try {
        if (viewModel) {
            co_await viewModel->setForeground(foreground);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "foreground change failed:" << errorText(error);
    }
}

QCoro::Task<void> QvVeskAppState::runUpdateCheck(QPointer<ConnectionViewModel> viewModel)
{
    try {
        if (viewModel) {
            co_await viewModel->checkForUpdates(false);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "automatic update check failed:" << errorText(error);
    }
}

} // namespace vesk
