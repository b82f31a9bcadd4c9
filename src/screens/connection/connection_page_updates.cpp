// The connection page's update and restart flows: the shared confirmation dialog, the manual
// release check and the USB role change. Each notes the session it started with and, after
// every wait, goes on only while that session is current and the page lives.

#include "connection/update/release_version.h"
#include "platform/async/detached.h"
#include "screens/connection/connection_page_state.h"

#include <QVariantMap>

namespace vesk {

bool ConnectionPageState::_sessionCurrent(const std::weak_ptr<DeviceSession>& session) const
{
    const std::shared_ptr<DeviceSession> noted = session.lock();
    return noted && _viewModel && _viewModel->session() == noted;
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

// --- Update prompt and back ---

QVariantMap ConnectionPageState::updatePrompt() const
{
    QVariantMap prompt{{QStringLiteral("shown"), false}};
    if (!_viewModel || _lessonShown() || activeCvLearnGuide() || _viewModel->busy() ||
        !_viewModel->hasUpdatePrompt()) {
        return prompt;
    }
    const std::optional<OtaStatus>& ota = _viewModel->otaStatus();
    const bool updating =
        ota && (ota->phase == OtaPhase::checking || ota->phase == OtaPhase::writing ||
                ota->phase == OtaPhase::rebooting);
    if (updating) {
        return prompt;
    }
    prompt.insert(QStringLiteral("shown"), true);
    if (_viewModel->hasUpdateRequired() || _viewModel->appUpdateOffered()) {
        const bool required = _viewModel->hasUpdateRequired();
        prompt.insert(QStringLiteral("kind"), QStringLiteral("application"));
        prompt.insert(QStringLiteral("title"), required ? QStringLiteral("Update Required")
                                                        : QStringLiteral("Update Available"));
        prompt.insert(QStringLiteral("text"),
                      required ? QStringLiteral("Please update Vesk Control to connect to your "
                                                "module.")
                               : QStringLiteral("Vesk Control %1 is available.")
                                     .arg(_viewModel->latestReleaseText()));
        prompt.insert(QStringLiteral("dismissText"),
                      required ? QStringLiteral("Disconnect") : QStringLiteral("Not now"));
        prompt.insert(QStringLiteral("actionText"), QStringLiteral("Update"));
        prompt.insert(QStringLiteral("actionEnabled"), true);
        return prompt;
    }
    const std::optional<DeviceSnapshot>& snapshot = _viewModel->snapshot();
    const QString firmware = snapshot ? snapshot->info.firmwareVersion : QString();
    const bool wifiOnline = snapshot && snapshot->linkStatus && snapshot->linkStatus->wifiOnline;
    const bool direct = _viewModel->connectionLabel() == QStringLiteral("USB") || wifiOnline;
    prompt.insert(QStringLiteral("kind"), QStringLiteral("firmware"));
    prompt.insert(QStringLiteral("title"), QStringLiteral("Firmware Update Available"));
    prompt.insert(
        QStringLiteral("text"),
        QStringLiteral("Module %1 → %2").arg(firmware, _viewModel->pendingFirmwareOfferText()));
    prompt.insert(QStringLiteral("dismissText"), QStringLiteral("Not now"));
    prompt.insert(QStringLiteral("actionText"),
                  direct ? QStringLiteral("Install Update") : QStringLiteral("Set Up Wi-Fi"));
    prompt.insert(QStringLiteral("actionEnabled"), !(snapshot && snapshot->config.dirty));
    return prompt;
}

void ConnectionPageState::dismissUpdatePrompt()
{
    if (_viewModel) {
        _viewModel->dismissUpdatePrompt(true);
    }
    offerTutorial();
}

void ConnectionPageState::runUpdatePromptAction()
{
    if (updatePrompt().value(QStringLiteral("kind")) == QStringLiteral("application")) {
        openDownloadPage();
    }
}

bool ConnectionPageState::handleBack()
{
    if (_confirmation) {
        return true; // answered by its buttons only
    }
    if (_presets.saveDialog()->isOpen()) {
        _presets.saveDialog()->cancel(); // refused while it saves
        return true;
    }
    if (updatePromptShown()) {
        dismissUpdatePrompt();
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

// --- Manual release check ---

void ConnectionPageState::checkRelease()
{
    if (_releaseCheckBusy || !_viewModel || !_viewModel->session()) {
        return;
    }
    runDetached(_checkRelease(this, _viewModel, _viewModel->session()),
                QStringLiteral("Release check"));
}

QCoro::Task<void> ConnectionPageState::_checkRelease(QPointer<ConnectionPageState> page,
                                                     QPointer<ConnectionViewModel> viewModel,
                                                     std::weak_ptr<DeviceSession> session)
{
    page->_releaseCheckBusy = true;
    emit page->flowsChanged();
    bool checked = false;
    try {
        checked = co_await viewModel->checkForUpdates(true);
    } catch (...) {
        checked = false; // shown as a failed check below
    }
    if (!page) {
        co_return;
    }
    page->_releaseCheckBusy = false;
    emit page->flowsChanged();
    if (!viewModel || page->_viewModel != viewModel || !page->_sessionCurrent(session) ||
        viewModel->hasUpdatePrompt()) {
        co_return;
    }
    const std::optional<DeviceSnapshot>& snapshot = viewModel->snapshot();
    QString text = QStringLiteral("Unable to check for updates.");
    if (checked) {
        const bool current =
            snapshot && snapshot->info.firmwareVersion == QString::fromUtf16(kAppRelease);
        text = current ? QStringLiteral("Up to date.")
                       : QStringLiteral("Matching firmware unavailable.");
    }
    page->_snackBar.show(text);
}

// --- USB role ---

void ConnectionPageState::confirmUsbRole(qint64 role)
{
    if (!_viewModel || !_viewModel->session()) {
        return;
    }
    const std::optional<DeviceSnapshot>& snapshot = _viewModel->snapshot();
    if (!snapshot || snapshot->config.usbRole == role) {
        return;
    }
    runDetached(_confirmUsbRole(this, _viewModel, _viewModel->session(), role),
                QStringLiteral("USB role change"));
}

QCoro::Task<void> ConnectionPageState::_confirmUsbRole(QPointer<ConnectionPageState> page,
                                                       QPointer<ConnectionViewModel> viewModel,
                                                       std::weak_ptr<DeviceSession> session,
                                                       int64_t role)
{
    const bool confirmed = co_await page->confirm(
        QStringLiteral("Restart module?"),
        QStringLiteral("This change will restart the module. Do you want to continue?"),
        QStringLiteral("Sure"));
    if (!page || !viewModel || !confirmed || !page->_sessionCurrent(session)) {
        co_return;
    }
    co_await viewModel->setUsbRole(role);
}

} // namespace vesk
