// The connection page's frame: its construction, the view model it observes and what each of
// its notifications renews, the startup screen, the snack bar and the layout QML asks for.

#include "screens/connection/connection_page_state.h"

#include "platform/preferences/preference_store.h"
#include "platform/services/platform_services.h"
#include "platform/url/url_opener.h"
#include "screens/connection/connection_page_layout.h"

namespace vesk {

ConnectionPageState::ConnectionPageState(QObject* parent)
    : QObject(parent), _urlOpener(PlatformServices::urlOpener()),
      _site(SupportSite::fromEnvironment(std::nullopt))
{
    // Makes QML read the update prompt again whenever the CV learn guide changes.
    connect(this, &ConnectionPageState::cvLearnGuideChanged, this,
            &ConnectionPageState::updatePromptChanged);
    _clockSync.setWifiAction([this] { wifi(); });
    const std::shared_ptr<PreferenceStore> store = PlatformServices::preferenceStore();
    // Without a preference store the presets section gets a null repository.
    _presets.setRepository(store ? std::make_shared<PresetRepository>(store) : nullptr);
    connect(&_presets, &PresetsSectionModel::deletingChanged, this, [this](bool deleting) {
        // Stored before the panel update, which hands this flag to the management panel.
        _deletingPreset = deleting;
        _updatePanel();
        emit deletingPresetChanged();
    });
    _initTutorial();
}

ConnectionPageState::~ConnectionPageState()
{
    // First of all, so that no notification reaches a page being torn down.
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
    // Drops the old model's connection; otherwise its notifications would go on renewing a page
    // that shows another model.
    QObject::disconnect(_observer);
    _viewModel = viewModel;
    _snackBar.setClock(viewModel ? viewModel->clock() : nullptr);
    if (viewModel) {
        _observer = connect(viewModel, &ConnectionViewModel::changed, this,
                            &ConnectionPageState::_onConnectionChanged);
    }
    // Taken as the baseline here, so the next notification emits devicesChanged only if the list
    // differs from the one announced below.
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
    // A load that succeeds after a failure also clears the failure, since loadFailed only asks
    // whether a retry is stored.
    _retryLoad = nullptr;
    _startupDone = true;
    emit startupChanged();
}

void ConnectionPageState::modelLoadFailed(std::function<void()> retry)
{
    // The stored function is the failure flag itself: an empty one would read as no failure.
    _retryLoad = std::move(retry);
    emit startupChanged();
}

void ConnectionPageState::modelLoadFailed(const QJSValue& retry)
{
    // The wrapper is never an empty function, so loadFailed turns true even when QML passes
    // something that cannot be called; trying again then just clears the failure.
    modelLoadFailed([retry]() mutable {
        if (retry.isCallable()) {
            retry.call();
        }
    });
}

void ConnectionPageState::retryModelLoad()
{
    std::function<void()> retry = std::move(_retryLoad);
    // Cleared before the retry runs, because a retry that fails at once stores a new function
    // through modelLoadFailed, and clearing afterwards would lose it. The explicit null is needed
    // since a moved-from std::function has no specified content.
    _retryLoad = nullptr;
    emit startupChanged();
    if (retry) {
        retry();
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
    // The qualifier matters: the bare name would find this member, which takes the same arguments,
    // and call itself forever.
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

// --- What every notification renews ---

void ConnectionPageState::_onConnectionChanged()
{
    // The steps down to the null check run without a view model too, so dialogs and texts are
    // still renewed then.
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
    // The connection has ended or is not there yet: a running lesson stops without a fade and the
    // panel returns to its start. This repeats at each such notification, so _resetPanel announces
    // only real changes.
    if (!snapshot) {
        if (_lesson) {
            goToLesson(std::nullopt);
        }
        _resetPanel();
    }
    _tutorialConnectionChanged();
    _updatePanel();
    const std::shared_ptr<BleMidiSetup>& setup = _viewModel->bleMidiSetup();
    // True only once the setup exists and has reported a state with the central role; until then
    // it counts as not central.
    const bool central = setup && setup->state() && setup->state()->role == BleMidiRole::central;
    // Fed at every notification, also without a snapshot, when it gets no USB status and a false
    // connection flag.
    const std::vector<StatusMessage> messages =
        _statusMessages.observe(snapshot ? snapshot->usbStatus : std::nullopt, snapshot.has_value(),
                                _viewModel->bleMidiStatus(), central);
    // Shown in the order returned; each message says itself whether it replaces the one on screen.
    for (const StatusMessage& message : messages) {
        showStatusSnackBar(message.text, false, message.replaceCurrent);
    }
}

} // namespace vesk
