// Firmware installs: the image written over USB or the release the module downloads over Wi-Fi,
// with the progress dialog while the module installs it.

#include "screens/connection/connection_page_state.h"

#include "connection/update/release_version.h"
#include "platform/async/detached.h"
#include "screens/connection/install_progress.h"

#include <QVariantMap>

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

// Without a snapshot nothing is known to be unsaved, so the answer is false.
bool configDirty(const ConnectionViewModel& viewModel)
{
    const std::optional<DeviceSnapshot>& snapshot = viewModel.snapshot();
    return snapshot && snapshot->config.dirty;
}

// An install waits for a free view model and a saved configuration.
bool installBlocked(const ConnectionViewModel& viewModel)
{
    return viewModel.busy() || configDirty(viewModel);
}

// A missing snapshot or link status counts as offline, which sends the Wi-Fi install through the
// network setup first.
bool wifiOnline(const ConnectionViewModel& viewModel)
{
    const std::optional<DeviceSnapshot>& snapshot = viewModel.snapshot();
    return snapshot && snapshot->linkStatus && snapshot->linkStatus->wifiOnline;
}

} // namespace

// --- Install dialog ---

QVariantMap ConnectionPageState::installDialog() const
{
    if (!_installDialogOpen || !_viewModel) {
        return {{QStringLiteral("shown"), false}};
    }
    const InstallProgress progress =
        installProgress(_viewModel->firmwareProgress(), _viewModel->otaStatus());
    // The dialog gets -1 when the progress has no measurable value.
    return {
        {QStringLiteral("shown"), true},
        {QStringLiteral("text"), progress.text},
        {QStringLiteral("value"), progress.value.value_or(-1.0)},
    };
}

// Runs the install behind the progress dialog for both ways. An image means USB, where
// _usbInstallSteps() has already asked the user; without one, the module downloads the release and
// the question is asked here. A failure is thrown on to the caller, which shows it.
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
    // The question may have stood open for long, so the session, the blocking conditions and the
    // connection are tested again before anything starts.
    if (!_flowLive(page, viewModel, session) || installBlocked(*viewModel) ||
        !viewModel->connected()) {
        co_return;
    }
    // While this is set, handleBack() swallows the back gesture, so each path below that still has
    // a page must clear it.
    page->_installDialogOpen = true;
    emit page->installDialogChanged();
    std::optional<QString> version;
    std::exception_ptr failure;
    try {
        version = co_await viewModel->installFirmware(true, std::move(image));
    } catch (...) {
        // Held back until the dialog is closed; thrown straight away, it would leave the dialog
        // open for good.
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
    // The view model is tested again, as it may have gone during the install even though the page
    // still lives.
    if (viewModel && viewModel->message()) {
        page->_snackBar.show(*viewModel->message(), true);
    }
}

// --- USB install ---

void ConnectionPageState::installFirmwareOverUsb()
{
    // One USB install at a time: the flag stays set from the question to the end of the install.
    if (_usbFirmwareBusy || !_viewModel || !_viewModel->session()) {
        return;
    }
    // The coroutine takes the session as a weak pointer, so a waiting flow does not keep an ended
    // session alive.
    runDetached(_usbInstall(this, _viewModel, _viewModel->session()),
                QStringLiteral("USB firmware install"));
}

QCoro::Task<void> ConnectionPageState::_usbInstall(QPointer<ConnectionPageState> page,
                                                   QPointer<ConnectionViewModel> viewModel,
                                                   std::weak_ptr<DeviceSession> session)
{
    page->_usbFirmwareBusy = true;
    emit page->flowsChanged();
    // The steps leave by many returns and may throw; running them in a coroutine of their own lets
    // the busy flag be cleared in one place for all of these ways out.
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
        // Shows the error only if the session the flow started with is still current.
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
    // Copied before the first wait, because the snapshot reference follows the view model and may
    // show something else, or nothing, once the user has answered.
    const QString firmware = snapshot ? snapshot->info.firmwareVersion : QString();
    const bool confirmed =
        co_await page->confirm(QStringLiteral("Install firmware %1?").arg(*offer), installMessage(),
                               QStringLiteral("Install update"));
    // Each wait is followed by this test, as a disconnect, another operation or an unsaved edit
    // can come in between.
    if (!confirmed || !_flowLive(page, viewModel, session) || installBlocked(*viewModel)) {
        co_return;
    }
    std::optional<QByteArray> image = co_await viewModel->findFirmware(firmware);
    if (!_flowLive(page, viewModel, session) || installBlocked(*viewModel)) {
        co_return;
    }
    if (!image) {
        page->_snackBar.show(matchingFirmwareUnavailable(), true);
        co_return;
    }
    // The image is passed on filled, so the dialog does not ask a second time.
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

QCoro::Task<void> ConnectionPageState::_wifiInstall(QPointer<ConnectionPageState> page,
                                                    QPointer<ConnectionViewModel> viewModel,
                                                    std::weak_ptr<DeviceSession> session)
{
    // The failure is reported from here because the detached task has no one waiting for it; a
    // page that is gone has nowhere to show it.
    try {
        co_await _wifiInstallSteps(page, viewModel, session);
    } catch (...) {
        if (page) {
            page->_flowFailed(session, std::current_exception());
        }
    }
}

QCoro::Task<void> ConnectionPageState::_wifiInstallSteps(QPointer<ConnectionPageState> page,
                                                         QPointer<ConnectionViewModel> viewModel,
                                                         std::weak_ptr<DeviceSession> session)
{
    viewModel->dismissUpdatePrompt(false);
    // Opens the firmware section first, so the user sees where the update belongs while the steps
    // below run.
    page->showSettingsSection(SettingsSection::device, SettingsAnchor::firmware);
    if (!wifiOnline(*viewModel)) {
        const bool saved = co_await _wifiSetup(page, viewModel, session);
        if (!saved || !_flowLive(page, viewModel, session)) {
            co_return;
        }
        // Saved settings do not yet mean a connection, so a join still in progress is awaited
        // first.
        if (const std::optional<SharedCompletion<void>> waiter = viewModel->wifiConnectWaiter()) {
            co_await *waiter;
        }
        if (!_flowLive(page, viewModel, session)) {
            co_return;
        }
        // The end of the join does not tell how it went; only the link status does.
        if (!wifiOnline(*viewModel)) {
            page->_snackBar.show(QStringLiteral("Could not connect to Wi-Fi."), true);
            co_return;
        }
    }
    // This first call passes false, and its result is read from the update status below. The call
    // that passes true comes from _runInstallDialog(), after the user has agreed.
    co_await viewModel->installFirmware(false);
    if (!_flowLive(page, viewModel, session)) {
        co_return;
    }
    const std::optional<OtaStatus>& ota = viewModel->otaStatus();
    // Goes on only if no message was left, the module reports a release as ready, its version is
    // exactly the app's own release, and the configuration has no unsaved changes.
    const bool found = !viewModel->message() && ota && ota->phase == OtaPhase::ready &&
                       ota->version == QString::fromUtf16(kAppRelease) && !configDirty(*viewModel);
    if (found) {
        // The empty image makes the dialog ask for confirmation and take the download path.
        co_await _runInstallDialog(page, viewModel, session, std::nullopt);
        co_return;
    }
    // The view model's own message is preferred; the general text covers the cases that left none,
    // such as a different version being ready.
    page->_snackBar.show(
        viewModel->message().value_or(QStringLiteral("Matching firmware unavailable. Try USB.")),
        true);
}

} // namespace vesk
