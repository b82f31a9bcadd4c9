// The USB role change: confirmed first, since the module restarts with it.

#include "screens/connection/connection_page_state.h"

#include "platform/async/detached.h"

namespace vesk {

// Checks cheaply before asking: the present role, or a role that cannot be known without a
// snapshot, starts no dialog and so no restart.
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

// Holds the page and view model through QPointers and the session weakly, so waiting for the user
// keeps none of them alive.
QCoro::Task<void> ConnectionPageState::_confirmUsbRole(QPointer<ConnectionPageState> page,
                                                       QPointer<ConnectionViewModel> viewModel,
                                                       std::weak_ptr<DeviceSession> session,
                                                       int64_t role)
{
    const bool confirmed = co_await page->confirm(
        QStringLiteral("Restart module?"),
        QStringLiteral("This change will restart the module. Do you want to continue?"),
        QStringLiteral("Sure"));
    // A declined question and a flow that is no longer live end the same way, before anything is
    // sent to the module.
    if (!confirmed || !_flowLive(page, viewModel, session)) {
        co_return;
    }
    co_await viewModel->setUsbRole(role);
}

} // namespace vesk
