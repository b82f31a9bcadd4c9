// The update prompt: which one shows, its actions, and the manual release check that may raise
// it.

#include "screens/connection/connection_page_state.h"

#include "connection/update/release_version.h"
#include "platform/async/detached.h"

#include <QVariantMap>

namespace vesk {

// Builds the prompt as a map of keys. A hidden prompt carries just "shown" = false, so "kind" is
// missing then, and runUpdatePromptAction relies on that to do nothing.
QVariantMap ConnectionPageState::updatePrompt() const
{
    QVariantMap prompt{{QStringLiteral("shown"), false}};
    if (!_viewModel || _lessonShown() || activeCvLearnGuide() || _viewModel->busy() ||
        !_viewModel->hasUpdatePrompt()) {
        return prompt;
    }
    const std::optional<OtaStatus>& ota = _viewModel->otaStatus();
    // Checking, writing and rebooting hide the prompt. Other phases, such as ready, leave it up,
    // and so does having no OTA status at all.
    const bool updating =
        ota && (ota->phase == OtaPhase::checking || ota->phase == OtaPhase::writing ||
                ota->phase == OtaPhase::rebooting);
    if (updating) {
        return prompt;
    }
    prompt.insert(QStringLiteral("shown"), true);
    // The application prompt goes before the firmware one. When an update is both required and
    // offered, the required wording wins and dismissing reads "Disconnect".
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
    // This picks just the button's wording. runUpdatePromptAction chooses the path again from the
    // connection label, and the Wi-Fi path opens the setup itself when the module is offline.
    const bool direct = _viewModel->connectionLabel() == QStringLiteral("USB") || wifiOnline;
    prompt.insert(QStringLiteral("kind"), QStringLiteral("firmware"));
    prompt.insert(QStringLiteral("title"), QStringLiteral("Firmware Update Available"));
    // The two-argument arg() fills both places in one pass, so a percent sign inside the firmware
    // text cannot be taken for a place marker.
    prompt.insert(
        QStringLiteral("text"),
        QStringLiteral("Module %1 → %2").arg(firmware, _viewModel->pendingFirmwareOfferText()));
    prompt.insert(QStringLiteral("dismissText"), QStringLiteral("Not now"));
    prompt.insert(QStringLiteral("actionText"),
                  direct ? QStringLiteral("Install Update") : QStringLiteral("Set Up Wi-Fi"));
    // Dirty module settings disable the action. Without a snapshot nothing is known to be dirty,
    // so it stays enabled.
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
    // The prompt is built afresh, so a press that arrives after it has been hidden finds no "kind"
    // and falls through both tests.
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

// --- Manual release check ---

void ConnectionPageState::checkRelease()
{
    if (_releaseCheckBusy || !_viewModel || !_viewModel->session()) {
        return;
    }
    // The session is kept as a weak pointer in the task, so a running check does not hold a closed
    // session alive.
    runDetached(_checkRelease(this, _viewModel, _viewModel->session()),
                QStringLiteral("Release check"));
}

// The parameters are held by value in the coroutine's frame, so they stay valid across the wait,
// while the QPointers turn null if their objects are destroyed.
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
    // The busy flag is cleared before the session is looked at. Otherwise a check that outlived
    // its session would leave checkRelease blocked for good.
    page->_releaseCheckBusy = false;
    emit page->flowsChanged();
    // If the check raised a prompt, that is the answer, and a snack bar message would only repeat
    // it.
    if (!_flowLive(page, viewModel, session) || page->_viewModel != viewModel ||
        viewModel->hasUpdatePrompt()) {
        co_return;
    }
    const std::optional<DeviceSnapshot>& snapshot = viewModel->snapshot();
    QString text = QStringLiteral("Unable to check for updates.");
    if (checked) {
        // With no prompt raised, an equal version means up to date: firmware "1.4.0" with
        // kAppRelease "1.4.0" gives "Up to date.", while "1.3.0" or no snapshot gives the
        // unavailable text.
        const bool current =
            snapshot && snapshot->info.firmwareVersion == QString::fromUtf16(kAppRelease);
        text = current ? QStringLiteral("Up to date.")
                       : QStringLiteral("Matching firmware unavailable.");
    }
    page->_snackBar.show(text);
}

} // namespace vesk
