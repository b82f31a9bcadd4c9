#include "screens/connection/connection_page_state.h"

#include "connection/update/support_site.h"
#include "platform/async/detached.h"
#include "platform/preferences/preference_store.h"
#include "platform/services/platform_services.h"
#include "platform/url/url_opener.h"
#include "screens/connection/connection_page_layout.h"

#include <QQuickWindow>
#include <QSysInfo>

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
{
    connect(this, &ConnectionPageState::cvLearnGuideChanged, this,
            &ConnectionPageState::updatePromptChanged);
    _clockSync.setWifiAction([this] { wifi(); });
    const std::shared_ptr<PreferenceStore> store = PlatformServices::preferenceStore();
    _presets.setRepository(store ? std::make_shared<PresetRepository>(store) : nullptr);
    connect(&_presets, &PresetsSectionModel::deletingChanged, this, [this](bool deleting) {
        _deletingPreset = deleting;
        _updatePanel();
        emit deletingPresetChanged();
    });
    _initTutorial();
}

ConnectionPageState::~ConnectionPageState()
{
    QObject::disconnect(_observer);
    // An open confirmation's waiter would otherwise never finish.
    if (_confirmation) {
        _confirmation->answer.complete(false);
    }
    // The fade stops before the members its handlers touch are gone; a lesson switch waiting
    // for it ends quietly.
    QObject::disconnect(_tutorialFade.animation(), nullptr, this, nullptr);
    _tutorialFade.stop();
    if (_fadeOutDone) {
        _fadeOutDone->complete(false);
    }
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
    _updateCvPanelLink();
    _updatePanel();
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
    _openLink(_site.supportPageUrl(), QStringLiteral("Could not open Support."));
}

void ConnectionPageState::openPrivacyPolicy()
{
    _openLink(_site.privacyPolicyUrl(), QStringLiteral("Could not open Privacy Policy."));
}

void ConnectionPageState::openDownloadPage()
{
    // The application's own table for the running platform; platforms without an entry (Linux)
    // get the support page.
    const std::optional<QString> page = downloadPage(QSysInfo::productType());
    _openLink(page ? QUrl(*page) : _site.supportPageUrl(),
              QStringLiteral("Could not open the download page."));
}

bool ConnectionPageState::_openLink(const QUrl& url, const QString& failureText)
{
    // A missing opener and one that refused the link fail alike.
    const bool opened = _urlOpener && _urlOpener->openUrl(url);
    if (!opened) {
        _snackBar.show(failureText);
    }
    return opened;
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
    _closeStaleConfirmation();
    _updateFlowDialogs();
    emit updatePromptChanged();
    emit textsChanged();
    _updateCvPanelLink();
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
    if (!snapshot) {
        if (_lesson) {
            goToLesson(std::nullopt);
        }
        _resetPanel();
    }
    _tutorialConnectionChanged();
    _updatePanel();
    const std::shared_ptr<BleMidiSetup>& setup = _viewModel->bleMidiSetup();
    const bool central = setup && setup->state() && setup->state()->role == BleMidiRole::central;
    const std::vector<StatusMessage> messages =
        _statusMessages.observe(snapshot ? snapshot->usbStatus : std::nullopt, snapshot.has_value(),
                                _viewModel->bleMidiStatus(), central);
    for (const StatusMessage& message : messages) {
        showStatusSnackBar(message.text, false, message.replaceCurrent);
    }
}

// --- Management panel ---

namespace {

QQuickItem* shownBlock(QQuickItem* at, const QString& name)
{
    for (QQuickItem* child : at->childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        if (child->objectName() == name) {
            return child;
        }
        if (QQuickItem* found = shownBlock(child, name)) {
            return found;
        }
    }
    return nullptr;
}

qreal maxScrollExtent(const QQuickItem* flickable)
{
    return flickable->property("contentHeight").toReal() - flickable->height();
}

} // namespace

void ConnectionPageState::_updatePanel()
{
    _managementPanel.update(_viewModel, _deletingPreset);
    _midiSection.update(_viewModel);
    _deviceSection.update(_viewModel);
    _bleMidiSettings.update(_viewModel);
    _clockSync.update(_viewModel);
    _presets.update(_viewModel);
}

void ConnectionPageState::_resetPanel()
{
    _clockMenu.closeMenu();
    const bool moved = _selectedSection != SettingsSection::midi || !_sectionOffsets.isEmpty() ||
                       _pendingAnchor || _focusCvOutput;
    _selectedSection = SettingsSection::midi;
    _sectionOffsets.clear();
    _pendingAnchor.reset();
    _focusCvOutput.reset();
    if (_settingsScroll) {
        _settingsScroll->setProperty("contentY", 0);
    }
    if (moved) {
        emit sectionChanged();
    }
    selectCvOutput(-1);
    closeSignalFlow();
}

QString ConnectionPageState::pendingAnchorName() const
{
    return _pendingAnchor ? settingsAnchorName(*_pendingAnchor) : QString();
}

QVariantList ConnectionPageState::settingsSectionRows() const
{
    QVariantList rows;
    for (SettingsSection section : settingsSections) {
        rows.push_back(QVariantMap{
            {QStringLiteral("name"), settingsSectionName(section)},
            {QStringLiteral("label"), settingsSectionLabel(section)},
            {QStringLiteral("key"), QStringLiteral("settings-") + settingsSectionName(section)},
            {QStringLiteral("selected"), section == _selectedSection},
        });
    }
    return rows;
}

void ConnectionPageState::showSettingsSection(const QString& section, const QString& anchor,
                                              int cvOutput)
{
    const std::optional<SettingsSection> named = settingsSectionFromName(section);
    if (!named) {
        qWarning() << "No settings section" << section;
        return;
    }
    showSettingsSection(*named, settingsAnchorFromName(anchor),
                        cvOutput >= 0 ? std::optional<int>(cvOutput) : std::nullopt);
}

void ConnectionPageState::showSettingsSection(SettingsSection section,
                                              std::optional<SettingsAnchor> anchor,
                                              std::optional<int> cvOutput)
{
    _clockMenu.closeMenu();
    const bool changed = section != _selectedSection;
    if (changed && _settingsScroll) {
        _sectionOffsets[_selectedSection] = _settingsScroll->property("contentY").toReal();
    }
    _selectedSection = section;
    _pendingAnchor = anchor;
    _focusCvOutput = cvOutput;
    if (cvOutput) {
        ++_cvFocusCount;
        // The CV panel shows the requested output as its selection.
        selectCvOutput(*cvOutput);
        emit cvSelectionChanged();
    }
    emit sectionChanged();
    if (_lesson == ControlLesson::presets && section == SettingsSection::presets) {
        markLessonDone(ControlLesson::presets);
    }
    updateTutorialAnchor();
    if (cvOutput || !_settingsScroll || !_settingsScroll->window()) {
        return;
    }
    QPointer<ConnectionPageState> self(this);
    QQuickWindow* window = _settingsScroll->window();
    const quint64 request = ++_scrollRequest;
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [self, section, anchor, changed, request] {
            // A later request (another section, a CV output brought into view) wins.
            if (self && self->_scrollRequest == request) {
                self->_scrollStep(section, anchor, changed);
            }
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

void ConnectionPageState::_scrollStep(SettingsSection section, std::optional<SettingsAnchor> anchor,
                                      bool changed)
{
    QQuickItem* scroll = _settingsScroll;
    if (!scroll || !scroll->isVisible() || !_viewModel || !_viewModel->snapshot() ||
        _selectedSection != section || _pendingAnchor != anchor || _focusCvOutput) {
        return;
    }
    std::optional<qreal> anchorTop;
    auto* content = scroll->property("contentItem").value<QQuickItem*>();
    if (anchor && content) {
        if (QQuickItem* block = shownBlock(content, settingsAnchorName(*anchor))) {
            anchorTop = block->mapToItem(content, QPointF()).y();
        }
    }
    const std::optional<qreal> remembered =
        _sectionOffsets.contains(section) ? std::optional<qreal>(_sectionOffsets.value(section))
                                          : std::nullopt;
    scroll->setProperty(
        "contentY", settingsScrollOffset(anchorTop, changed, remembered, maxScrollExtent(scroll)));
}

void ConnectionPageState::attachSettingsScroll(QQuickItem* flickable)
{
    _settingsScroll = flickable;
}

void ConnectionPageState::openSignalFlow()
{
    _signalFlow = _midiSection.signalFlow();
    _signalFlowOpen = true;
    emit signalFlowChanged();
}

void ConnectionPageState::closeSignalFlow()
{
    if (_signalFlowOpen) {
        _signalFlowOpen = false;
        emit signalFlowChanged();
    }
}

void ConnectionPageState::setClockMenuTall(bool tall)
{
    if (tall != _clockMenuTall) {
        _clockMenuTall = tall;
        emit clockMenuTallChanged();
    }
}

void ConnectionPageState::savePreset()
{
    _presets.save();
}

// --- Apps ---

bool ConnectionPageState::openApp(const QString& name)
{
    if (!_viewModel || !_viewModel->connected()) {
        return false;
    }
    return _appNavigator.open(name, _viewModel->session(), _appDrafts, _viewModel->clock());
}

} // namespace vesk
