// The connection chooser and the app bar's badge: their texts, the 3D module's hint for the
// chosen method, and the options' actions on the view model.

#include "screens/connection/connection_page_state.h"

#include "platform/async/detached.h"

namespace vesk {

// An empty method equals neither value and falls through to no highlight.
std::optional<ControlHighlight> connectionHighlight(const std::optional<ConnectionMethod>& method)
{
    if (method == ConnectionMethod::usb) {
        return ControlHighlight{PanelControl::usb,
                                QStringLiteral("Connect the module with a USB data cable.")};
    }
    if (method == ConnectionMethod::bluetooth) {
        return ControlHighlight{
            PanelControl::func,
            QStringLiteral("When the module flashes green, press this button once to connect.")};
    }
    return std::nullopt;
}

QString ConnectionPageState::badgeIcon() const
{
    if (!_viewModel) {
        return QStringLiteral("link");
    }
    // The demo is tested before the method, so its icon wins whatever method is set.
    if (_viewModel->demo()) {
        return QStringLiteral("science");
    }
    if (_viewModel->method() == ConnectionMethod::bluetooth) {
        return QStringLiteral("bluetooth");
    }
    if (_viewModel->method() == ConnectionMethod::usb) {
        return QStringLiteral("usb");
    }
    return QStringLiteral("link");
}

QString ConnectionPageState::badgeTooltip() const
{
    return _viewModel ? _viewModel->connectionLabel() + QStringLiteral(" · Connected") : QString();
}

QString ConnectionPageState::badgeAccessibleName() const
{
    return _viewModel ? _viewModel->connectionLabel() + QStringLiteral(" connected") : QString();
}

// Anything but USB, including no method chosen yet, gets the Bluetooth scan texts.
QString ConnectionPageState::detailsActionText() const
{
    if (!_viewModel || _viewModel->method() == ConnectionMethod::usb) {
        return QStringLiteral("Refresh devices");
    }
    return _viewModel->scanning() ? QStringLiteral("Stop scanning")
                                  : QStringLiteral("Scan for Bluetooth devices");
}

// A running scan does not disable the action, because the same button then stops it.
bool ConnectionPageState::detailsActionEnabled() const
{
    return _viewModel && !_viewModel->busy() && !_viewModel->refreshingUsb();
}

QString ConnectionPageState::noDeviceText() const
{
    const bool looking = _viewModel && (_viewModel->scanning() || _viewModel->refreshingUsb());
    return looking ? QStringLiteral("Scanning… · No device") : QStringLiteral("No device");
}

QString ConnectionPageState::deviceTitle() const
{
    // The module's own advertised name is outside text and never shown here.
    return _viewModel && _viewModel->method() == ConnectionMethod::bluetooth
               ? QStringLiteral("Vesk BLE")
               : QStringLiteral("Vesk USB");
}

QString ConnectionPageState::connectText() const
{
    return _viewModel && _viewModel->connecting() ? QStringLiteral("Connecting…")
                                                  : QStringLiteral("Connect");
}

// Each row carries the page and the view model next to its id, so a delegate gets all it needs
// from its row. The const_cast is there because this getter is const while the row holds a mutable
// page pointer.
QVariantList ConnectionPageState::deviceRows() const
{
    QVariantList rows;
    for (const QString& id : _listedDevices) {
        rows.push_back(QVariantMap{
            {QStringLiteral("deviceId"), id},
            {QStringLiteral("pageState"),
             QVariant::fromValue(const_cast<ConnectionPageState*>(this))},
            {QStringLiteral("viewModel"), QVariant::fromValue(_viewModel.data())},
        });
    }
    return rows;
}

// The hint helps to connect, so it disappears once a connection stands. highlightControl() and
// highlightHint() both read it here and so stay in step.
std::optional<ControlHighlight> ConnectionPageState::highlight() const
{
    if (!_viewModel || _viewModel->connected()) {
        return std::nullopt;
    }
    return connectionHighlight(_viewModel->method());
}

int ConnectionPageState::highlightControl() const
{
    const auto shown = highlight();
    // -1 stands for no highlighted control.
    return shown ? static_cast<int>(shown->control) : -1;
}

QString ConnectionPageState::highlightHint() const
{
    const auto shown = highlight();
    return shown ? shown->hint : QString();
}

// --- Actions ---

void ConnectionPageState::tapOption(Option option)
{
    if (!_viewModel || _viewModel->busy()) {
        return;
    }
    if (option == Option::Demo) {
        _viewModel->startConnectMock();
        return;
    }
    const std::optional<ConnectionMethod> method =
        option == Option::Usb ? ConnectionMethod::usb : ConnectionMethod::bluetooth;
    // Tapping the chosen method again clears it: with USB selected, a tap on USB passes nullopt, a
    // tap on Bluetooth passes bluetooth.
    const std::optional<ConnectionMethod> next =
        _viewModel->method() == method ? std::nullopt : method;
    runDetached(_select(this, _viewModel, next), QStringLiteral("Choosing a connection method"));
}

// Takes guarded pointers by value, since the page or the view model may be destroyed while the
// coroutine waits. The caller has checked the view model, so the first use needs no test.
QCoro::Task<void> ConnectionPageState::_select(QPointer<ConnectionPageState> page,
                                               QPointer<ConnectionViewModel> viewModel,
                                               std::optional<ConnectionMethod> method)
{
    co_await viewModel->selectMethod(method);
    if (!page || !viewModel) {
        co_return;
    }
    // The method is read again because it may have changed during the wait; the scan starts only
    // if Bluetooth was asked for and is still selected.
    if (method == ConnectionMethod::bluetooth &&
        viewModel->method() == ConnectionMethod::bluetooth) {
        co_await viewModel->scan();
    }
}

void ConnectionPageState::runDetailsAction()
{
    // Tests the state again at the time of the press, which also guarantees the view model used
    // below. With no method chosen, neither branch runs.
    if (!detailsActionEnabled()) {
        return;
    }
    if (_viewModel->method() == ConnectionMethod::usb) {
        _viewModel->startRefreshUsb();
    } else if (_viewModel->method() == ConnectionMethod::bluetooth) {
        if (_viewModel->scanning()) {
            _viewModel->stopScan();
        } else {
            _viewModel->startScan();
        }
    }
}

void ConnectionPageState::connectDevice(const QString& deviceId)
{
    // A press that arrives while another operation runs is dropped, not queued.
    if (_viewModel && !_viewModel->busy()) {
        _viewModel->startConnect(deviceId);
    }
}

void ConnectionPageState::disconnect()
{
    if (_viewModel && !_viewModel->busy()) {
        _viewModel->startDisconnect();
    }
}

QString ConnectionPageState::optionKey(Option option) const
{
    switch (option) {
    case Option::Usb:
        return toString(ConnectionMethod::usb);
    case Option::Bluetooth:
        return toString(ConnectionMethod::bluetooth);
    // The demo is an option but not a ConnectionMethod, so its key is written out below.
    case Option::Demo:
        break;
    }
    return QStringLiteral("demo");
}

} // namespace vesk
