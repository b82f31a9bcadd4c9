#include "screens/connection/connection_page_state.h"

#include "connection/data/support_site.h"
#include "platform/async/detached.h"
#include "platform/services/platform_services.h"
#include "platform/url/url_opener.h"
#include "screens/connection/connection_page_layout.h"

namespace vesk {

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

ConnectionPageState::ConnectionPageState(QObject* parent)
    : QObject(parent), _urlOpener(PlatformServices::urlOpener()),
      _site(SupportSite::fromEnvironment(std::nullopt))
{}

ConnectionPageState::~ConnectionPageState()
{
    QObject::disconnect(_observer);
}

void ConnectionPageState::setViewModel(ConnectionViewModel* viewModel)
{
    if (viewModel == _viewModel) {
        return;
    }
    QObject::disconnect(_observer);
    _viewModel = viewModel;
    _snackBar.setClock(viewModel ? viewModel->clock() : nullptr);
    if (viewModel) {
        _observer = connect(viewModel, &ConnectionViewModel::changed, this,
                            &ConnectionPageState::_onConnectionChanged);
    }
    _listedDevices = viewModel ? viewModel->deviceIds() : QStringList();
    emit viewModelChanged();
    emit textsChanged();
    emit devicesChanged();
}

// --- Startup screen ---

void ConnectionPageState::modelLoaded()
{
    _retryLoad = nullptr;
    _startupDone = true;
    emit startupChanged();
}

void ConnectionPageState::modelLoadFailed(std::function<void()> retry)
{
    _retryLoad = std::move(retry);
    emit startupChanged();
}

void ConnectionPageState::modelLoadFailed(const QJSValue& retry)
{
    modelLoadFailed([retry]() mutable {
        if (retry.isCallable()) {
            retry.call();
        }
    });
}

void ConnectionPageState::retryModelLoad()
{
    std::function<void()> retry = std::move(_retryLoad);
    _retryLoad = nullptr;
    emit startupChanged();
    if (retry) {
        retry();
    }
}

// --- Texts ---

QString ConnectionPageState::badgeIcon() const
{
    if (!_viewModel) {
        return QStringLiteral("link");
    }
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

QString ConnectionPageState::detailsActionText() const
{
    if (!_viewModel || _viewModel->method() == ConnectionMethod::usb) {
        return QStringLiteral("Refresh devices");
    }
    return _viewModel->scanning() ? QStringLiteral("Stop scanning")
                                  : QStringLiteral("Scan for Bluetooth devices");
}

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
    return shown ? static_cast<int>(shown->control) : -1;
}

QString ConnectionPageState::highlightHint() const
{
    const auto shown = highlight();
    return shown ? shown->hint : QString();
}

void ConnectionPageState::inspectControl(int control)
{
    emit controlInspected(panelControlAt(control));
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
    const std::optional<ConnectionMethod> next =
        _viewModel->method() == method ? std::nullopt : method;
    runDetached(_select(this, _viewModel, next), QStringLiteral("Choosing a connection method"));
}

QCoro::Task<void> ConnectionPageState::_select(QPointer<ConnectionPageState> page,
                                               QPointer<ConnectionViewModel> viewModel,
                                               std::optional<ConnectionMethod> method)
{
    co_await viewModel->selectMethod(method);
    if (!page || !viewModel) {
        co_return;
    }
    if (method == ConnectionMethod::bluetooth &&
        viewModel->method() == ConnectionMethod::bluetooth) {
        co_await viewModel->scan();
    }
}

void ConnectionPageState::runDetailsAction()
{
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

void ConnectionPageState::setLinks(std::shared_ptr<UrlOpener> opener, SupportSite site)
{
    _urlOpener = std::move(opener);
    _site = std::move(site);
}

void ConnectionPageState::openSupport()
{
    if (_urlOpener) {
        _urlOpener->openUrl(_site.supportPageUrl());
    }
}

void ConnectionPageState::openPrivacyPolicy()
{
    if (_urlOpener) {
        _urlOpener->openUrl(_site.privacyPolicyUrl());
    }
}

void ConnectionPageState::showStatusSnackBar(const QString& text, bool aboveFooter,
                                             bool replaceCurrent)
{
    _snackBar.show(text, aboveFooter, replaceCurrent);
}

// --- Layout ---

qreal ConnectionPageState::brandWidth(qreal windowWidth, bool connected) const
{
    return brandSize(windowWidth, connected).width;
}

bool ConnectionPageState::brandCompact(qreal windowWidth, bool connected) const
{
    return brandSize(windowWidth, connected).compact;
}

bool ConnectionPageState::appBarWide(qreal usableWidth, qreal textScale) const
{
    return vesk::appBarWide(usableWidth, textScale);
}

bool ConnectionPageState::bodyWide(qreal width, qreal height) const
{
    return vesk::bodyWide(QSizeF(width, height));
}

QRectF ConnectionPageState::stageRect(qreal width, qreal height, bool connected) const
{
    return vesk::stageRect(QSizeF(width, height), connected);
}

QRectF ConnectionPageState::contentRect(qreal width, qreal height, bool connected) const
{
    return vesk::contentRect(QSizeF(width, height), connected);
}

QString ConnectionPageState::optionKey(Option option) const
{
    switch (option) {
    case Option::Usb:
        return toString(ConnectionMethod::usb);
    case Option::Bluetooth:
        return toString(ConnectionMethod::bluetooth);
    case Option::Demo:
        break;
    }
    return QStringLiteral("demo");
}

// --- Status messages ---

void ConnectionPageState::_onConnectionChanged()
{
    emit textsChanged();
    if (!_viewModel) {
        return;
    }
    // Rows are rebuilt only when the list itself changes, not on every notification.
    const QStringList listed = _viewModel->deviceIds();
    if (listed != _listedDevices) {
        _listedDevices = listed;
        emit devicesChanged();
    }
    const auto& snapshot = _viewModel->snapshot();
    const std::shared_ptr<BleMidiSetup>& setup = _viewModel->bleMidiSetup();
    const bool central = setup && setup->state() && setup->state()->role == BleMidiRole::central;
    const std::vector<StatusMessage> messages =
        _statusMessages.observe(snapshot ? snapshot->usbStatus : std::nullopt, snapshot.has_value(),
                                _viewModel->bleMidiStatus(), central);
    for (const StatusMessage& message : messages) {
        showStatusSnackBar(message.text, false, message.replaceCurrent);
    }
}

} // namespace vesk
