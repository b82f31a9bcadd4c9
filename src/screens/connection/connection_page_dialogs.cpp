// What the page's dialogs share: the confirmation dialog, the back gesture over whichever
// dialog shows, and the closing of a flow's dialog once its session ends. Every flow notes the
// session it started with and, after every wait, goes on only while that session is current
// and the page lives.

#include "screens/connection/connection_page_state.h"

#include "connection/view_models/error_text.h"

#include <QVariantMap>

namespace vesk {

bool ConnectionPageState::_sessionCurrent(const std::weak_ptr<DeviceSession>& session) const
{
    const std::shared_ptr<DeviceSession> noted = session.lock();
    return noted && _viewModel && _viewModel->session() == noted;
}

bool ConnectionPageState::_flowLive(const QPointer<ConnectionPageState>& page,
                                    const QPointer<ConnectionViewModel>& viewModel,
                                    const std::weak_ptr<DeviceSession>& session)
{
    return page && viewModel && page->_sessionCurrent(session);
}

void ConnectionPageState::_flowFailed(const std::weak_ptr<DeviceSession>& session,
                                      std::exception_ptr failure)
{
    if (_sessionCurrent(session)) {
        _snackBar.show(userErrorText(failure), true);
    }
}

void ConnectionPageState::_updateFlowDialogs()
{
    if (_wifiDialog && !_sessionCurrent(_wifiDialogSession)) {
        _wifiDialog->close(false);
    }
    if (_installDialogOpen) {
        emit installDialogChanged();
    }
}

// --- Confirmation dialog ---

QVariantMap ConnectionPageState::confirmation() const
{
    if (!_confirmation) {
        return {{QStringLiteral("shown"), false}};
    }
    return {
        {QStringLiteral("shown"), true},
        {QStringLiteral("title"), _confirmation->title},
        {QStringLiteral("message"), _confirmation->message},
        {QStringLiteral("confirmText"), _confirmation->confirmText},
        {QStringLiteral("cancelText"), _confirmation->cancelText},
    };
}

void ConnectionPageState::answerConfirmation(bool confirmed)
{
    if (!_confirmation) {
        return;
    }
    const bool counts = confirmed && _sessionCurrent(_confirmation->session);
    SharedCompletion<bool> answer = _confirmation->answer;
    _confirmation.reset();
    emit confirmationChanged();
    answer.complete(counts);
}

void ConnectionPageState::_closeStaleConfirmation()
{
    if (_confirmation && !_sessionCurrent(_confirmation->session)) {
        answerConfirmation(false);
    }
}

QCoro::Task<bool> ConnectionPageState::confirm(QString title, QString message, QString confirmText,
                                               QString cancelText)
{
    if (!_viewModel || !_viewModel->session()) {
        co_return false;
    }
    QPointer<ConnectionPageState> guard(this);
    answerConfirmation(false); // one dialog at a time
    const SharedCompletion<bool> answer;
    _confirmation =
        Confirmation{std::move(title),      std::move(message),    std::move(confirmText),
                     std::move(cancelText), _viewModel->session(), answer};
    emit confirmationChanged();
    const bool confirmed = co_await answer;
    co_return guard&& confirmed;
}

bool ConnectionPageState::handleBack()
{
    if (_installDialogOpen) {
        return true; // the install runs to its end
    }
    if (_confirmation) {
        return true; // answered by its buttons only
    }
    if (_wifiDialog) {
        return _wifiDialog->back();
    }
    if (_presets.saveDialog()->isOpen()) {
        _presets.saveDialog()->cancel(); // refused while it saves
        return true;
    }
    if (updatePromptShown()) {
        dismissUpdatePrompt();
        return true;
    }
    // The layers above the page's own, topmost first.
    if (_signalFlowOpen) {
        closeSignalFlow();
        return true;
    }
    if (_clockMenu.isOpen()) {
        _clockMenu.closeMenu();
        return true;
    }
    if (cancelCvLearnOnBack()) {
        return true;
    }
    if (_lesson) {
        _startSwitchLesson(std::nullopt);
        return true;
    }
    return false;
}

} // namespace vesk
