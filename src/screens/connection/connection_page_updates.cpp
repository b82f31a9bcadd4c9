// The connection page's update and restart flows: the shared confirmation dialog, the manual
// release check, the USB role change, the firmware installs over USB and Wi-Fi with their
// progress dialog, and the Wi-Fi setup dialog. Each notes the session it started with and,
// after every wait, goes on only while that session is current and the page lives.

#include "connection/update/release_version.h"
#include "connection/view_models/error_text.h"
#include "platform/async/detached.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/install_progress.h"

#include <QVariantMap>

namespace vesk {

// Compares session objects, not devices: after a reconnect that makes a new session, flows started
// under the earlier one no longer count as current. An expired session, a null one or a missing
// view model gives false.
bool ConnectionPageState::_sessionCurrent(const std::weak_ptr<DeviceSession>& session) const
{
    const std::shared_ptr<DeviceSession> noted = session.lock();
    return noted && _viewModel && _viewModel->session() == noted;
}

// --- Confirmation dialog ---

QVariantMap ConnectionPageState::confirmation() const
{
    // A closed dialog gives just "shown", so readers must not expect the text keys then.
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

// Closes the open dialog and wakes the confirm() call waiting on it. It does nothing when no
// dialog is open, so it can be called freely to clear the way.
void ConnectionPageState::answerConfirmation(bool confirmed)
{
    if (!_confirmation) {
        return;
    }
    // A yes counts only while the session that raised the question is current. If the module was
    // swapped meanwhile, the waiting flow gets false.
    const bool counts = confirmed && _sessionCurrent(_confirmation->session);
    // The answer is copied out because reset() destroys the Confirmation holding it. Completing
    // comes last, so the flow that goes on finds the slot free and may open another dialog.
    SharedCompletion<bool> answer = _confirmation->answer;
    _confirmation.reset();
    emit confirmationChanged();
    answer.complete(counts);
}

// Answers no for a dialog whose session has gone, so the flow waiting in confirm() ends instead of
// hanging.
void ConnectionPageState::_closeStaleConfirmation()
{
    if (_confirmation && !_sessionCurrent(_confirmation->session)) {
        answerConfirmation(false);
    }
}

// Shows one question and waits for its answer. Without a session it returns false at once, and a
// dialog already open is answered with no before the new one takes its place.
QCoro::Task<bool> ConnectionPageState::confirm(QString title, QString message, QString confirmText,
                                               QString cancelText)
{
    if (!_viewModel || !_viewModel->session()) {
        co_return false;
    }
    QPointer<ConnectionPageState> guard(this);
    answerConfirmation(false); // one dialog at a time
    // The copy stored in the Confirmation and this local one share one result: answerConfirmation
    // completes the first and the wait below ends on the second.
    const SharedCompletion<bool> answer;
    _confirmation =
        Confirmation{std::move(title),      std::move(message),    std::move(confirmText),
                     std::move(cancelText), _viewModel->session(), answer};
    emit confirmationChanged();
    const bool confirmed = co_await answer;
    // A page destroyed during the wait counts as a no. Callers still have to test their own page
    // pointer before touching it.
    co_return guard&& confirmed;
}

// --- Update prompt and back ---

QVariantMap ConnectionPageState::updatePrompt() const
{
    // Starts as hidden, and the early returns below hand it back unchanged. A lesson, an active
    // guide or a busy view model suppresses the prompt without dismissing it, so it can return
    // afterwards.
    QVariantMap prompt{{QStringLiteral("shown"), false}};
    if (!_viewModel || _lessonShown() || activeCvLearnGuide() || _viewModel->busy() ||
        !_viewModel->hasUpdatePrompt()) {
        return prompt;
    }
    const std::optional<OtaStatus>& ota = _viewModel->otaStatus();
    // An update already under way hides the prompt, while the ready phase does not.
    const bool updating =
        ota && (ota->phase == OtaPhase::checking || ota->phase == OtaPhase::writing ||
                ota->phase == OtaPhase::rebooting);
    if (updating) {
        return prompt;
    }
    prompt.insert(QStringLiteral("shown"), true);
    // A required application update outranks everything else here, and a firmware offer is
    // described only when neither application case holds.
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
    // USB can install directly and so can a module that is online. For example, a module on
    // another connection with wifiOnline false gets "Set Up Wi-Fi", and the action then leads
    // through the setup dialog.
    const bool direct = _viewModel->connectionLabel() == QStringLiteral("USB") || wifiOnline;
    prompt.insert(QStringLiteral("kind"), QStringLiteral("firmware"));
    prompt.insert(QStringLiteral("title"), QStringLiteral("Firmware Update Available"));
    prompt.insert(
        QStringLiteral("text"),
        QStringLiteral("Module %1 → %2").arg(firmware, _viewModel->pendingFirmwareOfferText()));
    prompt.insert(QStringLiteral("dismissText"), QStringLiteral("Not now"));
    prompt.insert(QStringLiteral("actionText"),
                  direct ? QStringLiteral("Install Update") : QStringLiteral("Set Up Wi-Fi"));
    // runUpdatePromptAction reads this value too, so dirty settings block the action itself and
    // not just the button.
    prompt.insert(QStringLiteral("actionEnabled"), !(snapshot && snapshot->config.dirty));
    return prompt;
}

// The tutorial offer follows even when the view model is gone. The Wi-Fi install dismisses the
// prompt on the view model directly and so skips this offer.
void ConnectionPageState::dismissUpdatePrompt()
{
    if (_viewModel) {
        _viewModel->dismissUpdatePrompt(true);
    }
    offerTutorial();
}

void ConnectionPageState::runUpdatePromptAction()
{
    // Works from the prompt as it stands now, not as it was drawn. A non-hidden prompt also proves
    // that the view model exists, which the label test below depends on.
    const QVariantMap prompt = updatePrompt();
    if (prompt.value(QStringLiteral("kind")) == QStringLiteral("application")) {
        openDownloadPage();
        return;
    }
    if (prompt.value(QStringLiteral("kind")) != QStringLiteral("firmware") ||
        !prompt.value(QStringLiteral("actionEnabled")).toBool()) {
        return;
    }
    if (_viewModel->connectionLabel() == QStringLiteral("USB")) {
        installFirmwareOverUsb();
    } else {
        installFirmwareOverWifi();
    }
}

// Returns true when the back press was used up here and false when the caller should handle it.
// The order runs from what blocks the page to what lies beneath it, so one press closes at most
// one layer.
bool ConnectionPageState::handleBack()
{
    if (_installDialogOpen) {
        return true; // the install runs to its end
    }
    if (_confirmation) {
        return true; // answered by its buttons only
    }
    if (_wifiDialog) {
        // The dialog decides for itself whether it used the press, so false can come back from
        // here and the layers below are not tried.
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
    // The busy flag keeps a second press from starting another check while one is waiting.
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
        // The failure is swallowed so that the code below still runs and clears the busy flag.
        checked = false; // shown as a failed check below
    }
    // The page must be tested before anything else after the wait, since even clearing the flag
    // writes to it.
    if (!page) {
        co_return;
    }
    page->_releaseCheckBusy = false;
    emit page->flowsChanged();
    // The order matters: the view model is proved alive before the last test calls it. Another
    // view model or session on the page makes the result stale, and a raised prompt already tells
    // the user.
    if (!viewModel || page->_viewModel != viewModel || !page->_sessionCurrent(session) ||
        viewModel->hasUpdatePrompt()) {
        co_return;
    }
    const std::optional<DeviceSnapshot>& snapshot = viewModel->snapshot();
    QString text = QStringLiteral("Unable to check for updates.");
    if (checked) {
        // A finished check without a prompt leaves two cases: the module already runs the
        // application's release, or no matching firmware was offered. An unknown snapshot falls in
        // the second.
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
    // Choosing the present role would restart the module for nothing. Without a snapshot the
    // present role is unknown, so nothing is asked.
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
    // The wait may have outlasted the page, the view model or the session, so the role is not sent
    // to a module the user was not asked about.
    if (!page || !viewModel || !confirmed || !page->_sessionCurrent(session)) {
        co_return;
    }
    co_await viewModel->setUsbRole(role);
}

} // namespace vesk

namespace vesk {

namespace {

QString installMessage()
{
    return QStringLiteral("This operation will pause all inputs and outputs and restart the "
                          "module. Do you want to continue?");
}

QString matchingFirmwareUnavailable()
{
    return QStringLiteral("Matching firmware unavailable.");
}

// Gives false without a snapshot, so false means "not known to be dirty" rather than "known to be
// saved".
bool configDirty(const ConnectionViewModel& viewModel)
{
    const std::optional<DeviceSnapshot>& snapshot = viewModel.snapshot();
    return snapshot && snapshot->config.dirty;
}

// Both the snapshot and its link status may be absent, and either gap counts as offline.
bool wifiOnline(const ConnectionViewModel& viewModel)
{
    const std::optional<DeviceSnapshot>& snapshot = viewModel.snapshot();
    return snapshot && snapshot->linkStatus && snapshot->linkStatus->wifiOnline;
}

} // namespace

// Shows a flow's error only while its session is current, so a failure caused by a module that has
// since been replaced is dropped silently.
void ConnectionPageState::_flowFailed(const std::weak_ptr<DeviceSession>& session,
                                      std::exception_ptr failure)
{
    if (_sessionCurrent(session)) {
        _snackBar.show(userErrorText(failure), true);
    }
}

// Brings open dialogs in line with the view model. The Wi-Fi dialog closes as unsaved once its
// session is gone, while the install dialog is only told to read its progress again, because the
// module's restart may end the session under it.
void ConnectionPageState::_updateFlowDialogs()
{
    if (_wifiDialog && !_sessionCurrent(_wifiDialogSession)) {
        _wifiDialog->close(false);
    }
    if (_installDialogOpen) {
        emit installDialogChanged();
    }
}

// --- Wi-Fi setup ---

void ConnectionPageState::wifi()
{
    // The menu's "Wi-Fi Settings" leads here: the dialog takes its place.
    _clockMenu.closeMenu();
    if (!_viewModel || !_viewModel->session()) {
        return;
    }
    runDetached(_wifiAction(this, _viewModel, _viewModel->session()),
                QStringLiteral("Wi-Fi setup"));
}

QCoro::Task<void> ConnectionPageState::_wifiAction(QPointer<ConnectionPageState> page,
                                                   QPointer<ConnectionViewModel> viewModel,
                                                   std::weak_ptr<DeviceSession> session)
{
    co_await _wifiSetup(page, viewModel, session);
}

// Opens the setup dialog and waits for its result. True means that the network was saved and the
// session is still current, not that the module is online, so callers that need a connection must
// check that themselves.
QCoro::Task<bool> ConnectionPageState::_wifiSetup(QPointer<ConnectionPageState> page,
                                                  QPointer<ConnectionViewModel> viewModel,
                                                  std::weak_ptr<DeviceSession> session)
{
    if (!page || !viewModel || !page->_sessionCurrent(session)) {
        co_return false;
    }
    if (page->_wifiDialog) {
        page->_wifiDialog->close(false); // one at a time
    }
    auto* dialog = new WifiSetupDialogState(viewModel, page);
    page->_wifiDialog = dialog;
    page->_wifiDialogSession = session;
    // The page is the connection's context, so Qt drops the connection when the page is destroyed
    // and the raw owner pointer is not used after that. The captured dialog tells _dropWifiDialog
    // which one closed.
    connect(dialog, &WifiSetupDialogState::closed, page,
            [owner = page.data(), dialog] { owner->_dropWifiDialog(dialog); });
    emit page->wifiSetupChanged();
    dialog->scan();
    // The result is copied first because the dialog may be deleted while this waits. From here on
    // the dialog is not touched.
    const SharedCompletion<bool> result = dialog->result();
    const bool saved = co_await result;
    if (!page || !viewModel || !page->_sessionCurrent(session)) {
        co_return false;
    }
    // The scan is stopped whether or not a network was saved.
    viewModel->cancelWifiScan();
    if (!saved) {
        co_return false;
    }
    page->_snackBar.show(QStringLiteral("Network saved. Connecting to Wi-Fi…"), false, false, 4000);
    co_return true;
}

void ConnectionPageState::_dropWifiDialog(WifiSetupDialogState* dialog)
{
    // A dialog that has already been replaced may report its closing late. It must not clear the
    // pointer to its successor, but it is still deleted below.
    if (_wifiDialog == dialog) {
        _wifiDialog = nullptr;
        emit wifiSetupChanged();
    }
    // Its own button may be the caller.
    dialog->deleteLater();
}

// --- Install dialog ---

QVariantMap ConnectionPageState::installDialog() const
{
    if (!_installDialogOpen || !_viewModel) {
        return {{QStringLiteral("shown"), false}};
    }
    // The progress is worked out on every read and not stored, which is why installDialogChanged
    // has to be emitted whenever the view model moves on.
    const InstallProgress progress =
        installProgress(_viewModel->firmwareProgress(), _viewModel->otaStatus());
    return {
        {QStringLiteral("shown"), true},
        {QStringLiteral("text"), progress.text},
        {QStringLiteral("value"), progress.value.value_or(-1.0)},
    };
}

// Runs the install behind its progress dialog. The USB flow hands in an image and has already
// asked, while the Wi-Fi flow passes none and is asked here.
QCoro::Task<void> ConnectionPageState::_runInstallDialog(QPointer<ConnectionPageState> page,
                                                         QPointer<ConnectionViewModel> viewModel,
                                                         std::weak_ptr<DeviceSession> session,
                                                         std::optional<QByteArray> image)
{
    if (!image) {
        const bool confirmed =
            co_await page->confirm(QStringLiteral("Install firmware update?"), installMessage(),
                                   QStringLiteral("Install update"));
        if (!page || !confirmed) {
            co_return;
        }
    }
    // Tested again because the question may have waited long enough for another operation to
    // start, the link to drop or the settings to change.
    if (!viewModel || !page->_sessionCurrent(session) || viewModel->busy() ||
        !viewModel->connected() || configDirty(*viewModel)) {
        co_return;
    }
    // While this is set, handleBack uses up back presses, so it has to be cleared on success and
    // on failure alike.
    page->_installDialogOpen = true;
    emit page->installDialogChanged();
    std::optional<QString> version;
    std::exception_ptr failure;
    try {
        version = co_await viewModel->installFirmware(true, std::move(image));
    } catch (...) {
        // The error is kept until the dialog has been closed, then thrown on for _usbInstall or
        // _wifiInstall to report.
        failure = std::current_exception();
    }
    if (!page) {
        co_return;
    }
    page->_installDialogOpen = false;
    emit page->installDialogChanged();
    if (failure) {
        std::rethrow_exception(failure);
    }
    // The module restarts at the end of an install, so these outlive the session on purpose.
    if (version) {
        page->_snackBar.show(
            QStringLiteral("Module restarting. Reconnect to confirm firmware %1.").arg(*version),
            true);
    }
    if (viewModel && viewModel->message()) {
        page->_snackBar.show(*viewModel->message(), true);
    }
}

// --- USB install ---

void ConnectionPageState::installFirmwareOverUsb()
{
    if (_usbFirmwareBusy || !_viewModel || !_viewModel->session()) {
        return;
    }
    runDetached(_usbInstall(this, _viewModel, _viewModel->session()),
                QStringLiteral("USB firmware install"));
}

// Wraps the steps so that the busy flag is cleared in one place, whichever step returns early or
// throws.
QCoro::Task<void> ConnectionPageState::_usbInstall(QPointer<ConnectionPageState> page,
                                                   QPointer<ConnectionViewModel> viewModel,
                                                   std::weak_ptr<DeviceSession> session)
{
    page->_usbFirmwareBusy = true;
    emit page->flowsChanged();
    std::exception_ptr failure;
    try {
        co_await _usbInstallSteps(page, viewModel, session);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!page) {
        co_return;
    }
    page->_usbFirmwareBusy = false;
    emit page->flowsChanged();
    if (failure) {
        page->_flowFailed(session, failure);
    }
}

QCoro::Task<void> ConnectionPageState::_usbInstallSteps(QPointer<ConnectionPageState> page,
                                                        QPointer<ConnectionViewModel> viewModel,
                                                        std::weak_ptr<DeviceSession> session)
{
    const std::optional<QString> offer = viewModel->pendingFirmwareOffer();
    if (!offer) {
        page->_snackBar.show(matchingFirmwareUnavailable(), true);
        co_return;
    }
    const std::optional<DeviceSnapshot>& snapshot = viewModel->snapshot();
    // Copied out now, because the snapshot is a reference into the view model and may change
    // during the waits. The image is then looked up for the version that was running when the user
    // was asked.
    const QString firmware = snapshot ? snapshot->info.firmwareVersion : QString();
    const bool confirmed =
        co_await page->confirm(QStringLiteral("Install firmware %1?").arg(*offer), installMessage(),
                               QStringLiteral("Install update"));
    if (!page || !viewModel || !confirmed || !page->_sessionCurrent(session) || viewModel->busy() ||
        configDirty(*viewModel)) {
        co_return;
    }
    std::optional<QByteArray> image = co_await viewModel->findFirmware(firmware);
    // Finding the image is a second wait, so the conditions are tested once more before the result
    // is used.
    if (!page || !viewModel || !page->_sessionCurrent(session) || viewModel->busy() ||
        configDirty(*viewModel)) {
        co_return;
    }
    if (!image) {
        page->_snackBar.show(matchingFirmwareUnavailable(), true);
        co_return;
    }
    // The image is known to be present here, so _runInstallDialog does not ask a second time.
    co_await _runInstallDialog(page, viewModel, session, std::move(image));
}

// --- Wi-Fi install ---

void ConnectionPageState::installFirmwareOverWifi()
{
    if (!_viewModel || !_viewModel->session()) {
        return;
    }
    runDetached(_wifiInstall(this, _viewModel, _viewModel->session()),
                QStringLiteral("Wi-Fi firmware install"));
}

// Unlike the USB flow this one sets no busy flag, so the wrapper has only errors to report.
QCoro::Task<void> ConnectionPageState::_wifiInstall(QPointer<ConnectionPageState> page,
                                                    QPointer<ConnectionViewModel> viewModel,
                                                    std::weak_ptr<DeviceSession> session)
{
    try {
        co_await _wifiInstallSteps(page, viewModel, session);
    } catch (...) {
        if (page) {
            page->_flowFailed(session, std::current_exception());
        }
    }
}

// Gets the module online if needed, calls installFirmware(false) to learn what is available, and
// installs only if a matching release is ready. Each wait is followed by a check of the page, the
// view model and the session.
QCoro::Task<void> ConnectionPageState::_wifiInstallSteps(QPointer<ConnectionPageState> page,
                                                         QPointer<ConnectionViewModel> viewModel,
                                                         std::weak_ptr<DeviceSession> session)
{
    viewModel->dismissUpdatePrompt(false);
    page->showSettingsSection(SettingsSection::device, SettingsAnchor::firmware);
    if (!wifiOnline(*viewModel)) {
        const bool saved = co_await _wifiSetup(page, viewModel, session);
        if (!page || !viewModel || !saved || !page->_sessionCurrent(session)) {
            co_return;
        }
        // No waiter means there is nothing to wait for, and the online test below decides either
        // way.
        if (const std::optional<SharedCompletion<void>> waiter = viewModel->wifiConnectWaiter()) {
            co_await *waiter;
        }
        if (!page || !viewModel || !page->_sessionCurrent(session)) {
            co_return;
        }
        // The end of the wait does not prove a connection, so the state is read again.
        if (!wifiOnline(*viewModel)) {
            page->_snackBar.show(QStringLiteral("Could not connect to Wi-Fi."), true);
            co_return;
        }
    }
    co_await viewModel->installFirmware(false);
    if (!page || !viewModel || !page->_sessionCurrent(session)) {
        co_return;
    }
    const std::optional<OtaStatus>& ota = viewModel->otaStatus();
    // The phase alone is not enough: with kAppRelease "1.4.0", a ready "1.3.0" is refused, and so
    // is a ready "1.4.0" when the view model has a message or the settings are dirty.
    const bool found = !viewModel->message() && ota && ota->phase == OtaPhase::ready &&
                       ota->version == QString::fromUtf16(kAppRelease) && !configDirty(*viewModel);
    if (found) {
        co_await _runInstallDialog(page, viewModel, session, std::nullopt);
        co_return;
    }
    // The view model's own message explains more than the general text, so it is preferred when
    // there is one.
    page->_snackBar.show(
        viewModel->message().value_or(QStringLiteral("Matching firmware unavailable. Try USB.")),
        true);
}

} // namespace vesk
