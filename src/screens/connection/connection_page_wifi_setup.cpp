// The Wi-Fi setup dialog, opened from the clock menu, the Device section or a Wi-Fi install.

#include "screens/connection/connection_page_state.h"

#include "platform/async/detached.h"

namespace vesk {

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

QCoro::Task<bool> ConnectionPageState::_wifiSetup(QPointer<ConnectionPageState> page,
                                                  QPointer<ConnectionViewModel> viewModel,
                                                  std::weak_ptr<DeviceSession> session)
{
    if (!_flowLive(page, viewModel, session)) {
        co_return false;
    }
    if (page->_wifiDialog) {
        page->_wifiDialog->close(false); // one at a time
    }
    auto* dialog = new WifiSetupDialogState(viewModel, page);
    page->_wifiDialog = dialog;
    page->_wifiDialogSession = session;
    connect(dialog, &WifiSetupDialogState::closed, page,
            [owner = page.data(), dialog] { owner->_dropWifiDialog(dialog); });
    emit page->wifiSetupChanged();
    dialog->scan();
    const SharedCompletion<bool> result = dialog->result();
    const bool saved = co_await result;
    if (!_flowLive(page, viewModel, session)) {
        co_return false;
    }
    viewModel->cancelWifiScan();
    if (!saved) {
        co_return false;
    }
    page->_snackBar.show(QStringLiteral("Network saved. Connecting to Wi-Fi…"), false, false, 4000);
    co_return true;
}

void ConnectionPageState::_dropWifiDialog(WifiSetupDialogState* dialog)
{
    if (_wifiDialog == dialog) {
        _wifiDialog = nullptr;
        emit wifiSetupChanged();
    }
    // Its own button may be the caller.
    dialog->deleteLater();
}

} // namespace vesk
