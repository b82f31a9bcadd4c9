/*
 * Takes the Wi-Fi setup dialog from the scan to the saved network. scan() and submit() start the
 * static coroutines _scan() and _save() detached, and these check _alive() after their await
 * before touching the dialog. pick() and toggleManual() switch between a listed network and typed
 * entry, which decides what submit() checks and sends. _scanning and _saving keep a scan and a
 * save from overlapping, and close() delivers the outcome through _result.
 */
#include "screens/connection/wifi_setup_dialog_state.h"

#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"
#include "platform/vesk_error.h"

#include <QVariantMap>

#include <algorithm>

namespace vesk {

namespace {

QString ssidRuleText()
{
    return QStringLiteral("Network name must be 1–32 bytes");
}

QString passwordRuleText()
{
    return QStringLiteral("Password must be 8–63 bytes or a 64-digit hex key");
}

bool isHexKey(const QByteArray& bytes)
{
    return bytes.size() == 64 && std::all_of(bytes.begin(), bytes.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool sameNetwork(const WifiNetwork& a, const WifiNetwork& b)
{
    // Signal strength is left out, so a selection still matches its row after a rescan. An open
    // and a secured network of one name stay separate.
    return a.ssid == b.ssid && a.secured == b.secured;
}

} // namespace

bool wifiSsidValid(const QString& ssid)
{
    // The limit counts UTF-8 bytes, not characters: 16 two-byte letters fit exactly, 17 do not.
    const QByteArray bytes = ssid.toUtf8();
    return !bytes.isEmpty() && bytes.size() <= 32 && !bytes.contains('\0');
}

bool wifiPasswordValid(const QString& password, bool manual)
{
    const QByteArray bytes = password.toUtf8();
    // A picked secured network gets no such exception: its empty password falls through and fails
    // the 8-byte minimum.
    if (manual && bytes.isEmpty()) {
        return true; // an open network
    }
    if (isHexKey(bytes)) {
        return true;
    }
    // 64 bytes pass only as a hex key: 64 hex digits were accepted above, while 64 characters with
    // a "g" among them fail here.
    return bytes.size() >= 8 && bytes.size() <= 63 && !bytes.contains('\0');
}

qreal wifiListHeight(int count)
{
    // Between one and three rows: a count of 0 still gives one row's height, and 7 gives three.
    return std::min(std::max(count, 1), 3) * kWifiRowHeight;
}

std::vector<WifiNetwork> collapseWifiNetworks(const std::vector<WifiNetwork>& networks)
{
    // Several access points of one network would otherwise show as rows selected together.
    std::vector<WifiNetwork> rows;
    for (const WifiNetwork& network : networks) {
        auto same = std::find_if(rows.begin(), rows.end(),
                                 [&](const WifiNetwork& row) { return sameNetwork(row, network); });
        if (same == rows.end()) {
            rows.push_back(network);
        } else if (network.rssi > same->rssi) {
            // The row keeps its place and takes the strongest signal: -70 followed by -50 shows
            // -50.
            same->rssi = network.rssi;
        }
    }
    return rows;
}

QString wifiNetworkDetail(const WifiNetwork& network)
{
    return (network.secured ? QStringLiteral("Secured") : QStringLiteral("Open network")) +
           QStringLiteral(" · ") + QString::number(network.rssi) + QStringLiteral(" dBm");
}

WifiSetupDialogState::WifiSetupDialogState(ConnectionViewModel* viewModel, QObject* parent)
    : QObject(parent), _viewModel(viewModel)
{}

WifiSetupDialogState::~WifiSetupDialogState()
{
    _password.clear();
    // Gives whoever waits on _result an answer when the dialog is destroyed without close().
    _result.complete(false);
}

void WifiSetupDialogState::close(bool saved)
{
    _password.clear();
    // The signals depend on complete() returning true; the password is cleared in either case.
    if (_result.complete(saved)) {
        emit changed();
        emit closed();
    }
}

// --- Scan ---

void WifiSetupDialogState::scan()
{
    if (!isOpen() || _scanning || _saving) {
        return;
    }
    _scanning = true;
    _errorText.clear();
    emit changed();
    runDetached(_scan(this, _viewModel), QStringLiteral("Wi-Fi scan"));
}

QCoro::Task<void> WifiSetupDialogState::_scan(QPointer<WifiSetupDialogState> self,
                                              QPointer<ConnectionViewModel> viewModel)
{
    // The outcome stays in locals until _alive() has been checked, since the dialog may be gone
    // when the scan returns.
    std::optional<std::vector<WifiNetwork>> found;
    std::optional<QString> unsupported;
    QString failure;
    try {
        // Thrown inside the try, so a view model that is gone is reported the same way as a failed
        // scan.
        if (!viewModel) {
            throw StateError(QStringLiteral("Connection lost. Please reconnect"));
        }
        found = co_await viewModel->scanWifi();
    } catch (const UnsupportedOperationError& e) {
        unsupported = e.text();
    } catch (...) {
        failure = QStringLiteral("Scan failed: ") + vesk::errorText(std::current_exception());
    }
    if (!_alive(self)) {
        co_return; // closed meanwhile: the result goes nowhere
    }
    if (found) {
        // Replaced only on success; after a failure the earlier rows stay and can still be picked.
        self->_networks = collapseWifiNetworks(*found);
    } else if (unsupported) {
        self->_scanUnsupported = true;
        self->_errorText = *unsupported;
    } else {
        self->_errorText = failure;
    }
    self->_scanning = false;
    emit self->changed();
}

// --- Pick and manual entry ---

void WifiSetupDialogState::pick(int index)
{
    if (!isOpen() || _saving || _scanning || index < 0 ||
        index >= static_cast<int>(_networks.size())) {
        return;
    }
    // Sent before the password focus request below, which it would otherwise undo.
    emit focusCleared();
    const WifiNetwork picked = _networks[static_cast<size_t>(index)];
    // A password typed for one network must not go to another. Picking the same row again keeps
    // it; coming from manual entry drops it, because nothing is selected then.
    if (!_selected || !sameNetwork(*_selected, picked)) {
        _password.clear();
    }
    _selected = picked;
    _manual = false;
    _errorText.clear();
    _ssidError.clear();
    _passwordError.clear();
    emit changed();
    // Requested after changed(), which lets the view show the field first.
    if (picked.secured) {
        emit passwordFocusRequested();
    }
}

void WifiSetupDialogState::toggleManual()
{
    if (!isOpen() || _saving) {
        return;
    }
    _manual = !_manual;
    _selected.reset();
    // The password goes with the mode it was typed in, while the name in _ssid survives the
    // toggle.
    _password.clear();
    _ssidError.clear();
    _passwordError.clear();
    emit changed();
}

void WifiSetupDialogState::setSsid(const QString& ssid)
{
    if (ssid != _ssid) {
        _ssid = ssid;
        emit changed();
    }
}

void WifiSetupDialogState::setPassword(const QString& password)
{
    // Refused once closed, so the password cleared by close() does not come back from a late edit.
    if (password != _password && isOpen()) {
        _password = password;
        emit changed();
    }
}

// --- Save ---

void WifiSetupDialogState::submit()
{
    // Past this check, _selected holds a value whenever _manual is false, which the lines below
    // rely on.
    if (!isOpen() || _saving || _scanning || !(_manual || _selected)) {
        return;
    }
    // The name actually sent is checked, whether typed or picked: a hidden network is listed
    // with an empty name, and a module may report names longer than its stack accepts.
    const QString ssid = _manual ? _ssid : _selected->ssid;
    const bool open = !_manual && !_selected->secured;
    // An open pick sends an empty password, whatever _password holds.
    const QString password = open ? QString() : _password;
    const bool ssidOk = wifiSsidValid(ssid);
    // Only a shown field is checked: an open network picked from the list takes none.
    const bool passwordOk = !passwordShown() || wifiPasswordValid(password, _manual);
    // A bad name is reported where the user can see it: a 40-byte name typed by hand sets
    // _ssidError, and the same name picked from the list, with no name field, sets _errorText.
    _ssidError = ssidOk || !_manual ? QString() : ssidRuleText();
    _passwordError = passwordOk ? QString() : passwordRuleText();
    _errorText = ssidOk || _manual ? QString() : ssidRuleText();
    if (!ssidOk || !passwordOk) {
        emit changed();
        return;
    }
    _saving = true;
    emit changed();
    // Name and password go by value, so typing during the save does not change what is sent.
    runDetached(_save(this, _viewModel, ssid, password), QStringLiteral("Wi-Fi save"));
}

QCoro::Task<void> WifiSetupDialogState::_save(QPointer<WifiSetupDialogState> self,
                                              QPointer<ConnectionViewModel> viewModel, QString ssid,
                                              QString password)
{
    bool saved = false;
    try {
        if (viewModel) {
            // Awaited into a named value: g++ 12 mishandles temporaries around co_await.
            const bool joined =
                co_await viewModel->connectWifi(std::move(ssid), std::move(password));
            saved = joined;
        }
    } catch (...) {
        saved = false; // the view model's message says why, if anything
    }
    // Only a closed dialog stops here: a card opened above it meanwhile does not drop the save.
    if (!_alive(self)) {
        co_return;
    }
    if (saved) {
        self->close(true);
        co_return;
    }
    self->_saving = false;
    // The view model may have been destroyed during the await; the fallback text then applies, as
    // it does for an empty message.
    const QString message = viewModel ? viewModel->messageText() : QString();
    self->_errorText =
        message.isEmpty() ? QStringLiteral("Could not save. Reconnect and try again.") : message;
    emit self->changed();
}

void WifiSetupDialogState::cancel()
{
    // Closing now would report false although the running save could still succeed.
    if (_saving) {
        return;
    }
    close(false);
}

bool WifiSetupDialogState::back()
{
    cancel();
    // True even when cancel() refused because a save is running.
    return true;
}

// --- Texts ---

QVariantList WifiSetupDialogState::networkRows() const
{
    QVariantList rows;
    for (const WifiNetwork& network : _networks) {
        rows.push_back(QVariantMap{
            {QStringLiteral("ssid"), network.ssid},
            {QStringLiteral("detail"), wifiNetworkDetail(network)},
            {QStringLiteral("secured"), network.secured},
            {QStringLiteral("selected"), _selected && sameNetwork(*_selected, network)},
        });
    }
    return rows;
}

QString WifiSetupDialogState::manualToggleText() const
{
    return _manual ? QStringLiteral("Back to networks") : QStringLiteral("Enter network manually");
}

bool WifiSetupDialogState::passwordShown() const
{
    // pick() clears _manual and toggleManual() clears _selected, so the two never hold together.
    // That leaves true for manual entry and a secured pick, false for an open pick or no choice.
    return (_manual || _selected) && (!_selected || _selected->secured);
}

QString WifiSetupDialogState::passwordNote() const
{
    return _manual ? QStringLiteral("Leave empty for an open network") : QString();
}

QString WifiSetupDialogState::saveText() const
{
    return _saving ? QStringLiteral("Saving…") : QStringLiteral("Save network");
}

} // namespace vesk
