/*
 * Keeps a comparable copy of the BLE MIDI state for QML and starts the operations behind its
 * controls. update() takes the view model and follows its setup; both update() and the setup's
 * change signal lead to _refresh(), which builds a new copy and emits only where it differs from
 * the last. The getters and the checks in the invokable methods read that same copy, so a control
 * acts on what was last shown. Those methods start a detached task and leave the copy alone, since
 * only a refresh changes it.
 */
#include "screens/connection/ble_midi_settings_model.h"

#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr qreal resultRowHeight = 76;

bool attached(BleMidiPhase phase)
{
    // Waiting counts as attached, so that a link still trying to come back can be ended with the
    // disconnect action.
    return phase == BleMidiPhase::ready || phase == BleMidiPhase::connecting ||
           phase == BleMidiPhase::waiting;
}

QString deviceName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("MIDI device") : name;
}

} // namespace

std::vector<ChoiceEntry> bleLatencyEntries(int64_t bleBufferMs)
{
    std::vector<ChoiceEntry> entries{{QStringLiteral("Normal"), 75},
                                     {QStringLiteral("Low latency"), 0}};
    // Any other value gets an entry of its own, so the current setting is in the list: 20 adds "20
    // ms" at index 2.
    if (bleBufferMs != 0 && bleBufferMs != 75) {
        entries.push_back({QStringLiteral("%1 ms").arg(bleBufferMs), bleBufferMs});
    }
    return entries;
}

QString bleMidiStatusLine(const BleMidiState& state)
{
    switch (state.phase) {
    case BleMidiPhase::scanning:
        return state.reconnect ? QStringLiteral("Reconnecting…") : QStringLiteral("Scanning…");
    case BleMidiPhase::connecting:
        return QStringLiteral("Connecting…");
    case BleMidiPhase::ready:
        return deviceName(state.name);
    case BleMidiPhase::waiting:
        return QStringLiteral("Reconnecting…");
    case BleMidiPhase::closing:
        return QStringLiteral("Disconnecting…");
    case BleMidiPhase::failed:
        return QStringLiteral("Connection failed");
    case BleMidiPhase::idle:
        break;
    }
    // Only idle gets here. A scan id with a count of zero tells a scan that found nothing from no
    // scan at all.
    return state.scanId != 0 && state.count == 0 ? QStringLiteral("No devices found")
                                                 : QStringLiteral("Not connected");
}

QString bleMidiResultDetail(const BleMidiScanEntry& entry)
{
    // The suffix is padded to four hex digits, so 42 becomes "002A". Only this inner string is put
    // in upper case, which leaves "dBm" as it is.
    return QStringLiteral("%1 · %2 dBm")
        .arg(QStringLiteral("%1").arg(entry.suffix, 4, 16, QLatin1Char('0')).toUpper())
        .arg(entry.rssi);
}

BleMidiAction bleMidiAction(BleMidiPhase phase)
{
    if (phase == BleMidiPhase::scanning) {
        return {BleMidiAction::Kind::cancel, QStringLiteral("ble-midi-disconnect"),
                QStringLiteral("close"), QStringLiteral("Cancel BLE MIDI scan"), true};
    }
    if (attached(phase)) {
        return {BleMidiAction::Kind::disconnect, QStringLiteral("ble-midi-disconnect"),
                QStringLiteral("link_off"), QStringLiteral("Disconnect BLE MIDI"), true};
    }
    // Closing lands here too, along with idle and failed, but interactive() is false while
    // closing, so no scan can start then.
    return {BleMidiAction::Kind::scan, QStringLiteral("ble-midi-setup"), QStringLiteral("settings"),
            QStringLiteral("Set up BLE MIDI"), false};
}

void BleMidiSettingsModel::update(const ConnectionViewModel* viewModel)
{
    // The constness is dropped because chooseLatency() later calls setBleBufferMs() through this
    // pointer.
    _viewModel = const_cast<ConnectionViewModel*>(viewModel);
    std::shared_ptr<BleMidiSetup> setup = viewModel ? viewModel->bleMidiSetup() : nullptr;
    if (setup != _setup) {
        // The old setup may live on with another owner, and its signals would then still cause
        // refreshes. On the first call there is no connection yet, which disconnect() accepts.
        QObject::disconnect(_setupChanged);
        _setup = std::move(setup);
        if (_setup) {
            _setupChanged = connect(_setup.get(), &BleMidiSetup::changed, this,
                                    &BleMidiSettingsModel::_refresh);
        }
    }
    // Needed with an unchanged setup as well: the configuration or the busy state may have
    // changed.
    _refresh();
}

void BleMidiSettingsModel::_refresh()
{
    // Starts from the defaults, so without a view model or snapshot everything is off, and the
    // empty state hides the panel.
    Shown now;
    const ConnectionViewModel* viewModel = _viewModel;
    if (viewModel && viewModel->snapshot()) {
        const ConfigSnapshot& config = viewModel->snapshot()->config;
        now.idle = !viewModel->busy();
        // The latency choice needs only `idle`; the role, the action and the results also need
        // that no firmware update is running.
        now.enabled = now.idle && !firmwareUpdateInProgress(viewModel->otaStatus());
        now.schema = config.schemaVersion;
        now.midiInputs = config.midiInputs;
        now.outputs = config.outputs;
        now.clockSource = config.clockSource;
        now.bleBufferMs = config.bleBufferMs;
        if (_setup) {
            now.state = _setup->state();
            now.running = _setup->running();
            now.error = _setup->error();
        }
    }
    // Results count only along with a known state, so they vanish together with the panel.
    const std::vector<BleMidiScanEntry> results =
        _setup && now.state ? _setup->results() : std::vector<BleMidiScanEntry>{};
    if (!(now == _shown)) {
        // Stored before the signal, because bindings call the getters while it is being emitted.
        _shown = std::move(now);
        emit changed();
    }
    if (results != _results) {
        _results = results;
        emit resultsChanged();
    }
}

QString BleMidiSettingsModel::title() const
{
    return panelShown() ? QStringLiteral("BLE ROLE") : QStringLiteral("BLE MIDI");
}

bool BleMidiSettingsModel::onlySendsShown() const
{
    // The port is one bit of the `outputs` mask. The note needs that bit, a ready link and an
    // output that is not ready.
    return (_shown.outputs & wire(MidiPort::ble)) != 0 && _shown.state &&
           _shown.state->phase == BleMidiPhase::ready && !_shown.state->outputReady;
}

bool BleMidiSettingsModel::latencyShown() const
{
    // The setting must exist in the module's schema, and BLE must be in use, either as a MIDI
    // input or as the clock source.
    return _shown.schema >= configField(ConfigField::bleBufferMs).firstSchema &&
           ((_shown.midiInputs & wire(MidiPort::ble)) != 0 ||
            _shown.clockSource == wire(ClockSource::bleMidi));
}

QStringList BleMidiSettingsModel::latencyLabels() const
{
    QStringList labels;
    for (const ChoiceEntry& entry : bleLatencyEntries(_shown.bleBufferMs)) {
        labels.push_back(entry.label);
    }
    return labels;
}

int BleMidiSettingsModel::latencyIndex() const
{
    return choiceIndex(bleLatencyEntries(_shown.bleBufferMs), _shown.bleBufferMs);
}

QString BleMidiSettingsModel::latencyText() const
{
    const std::vector<ChoiceEntry> entries = bleLatencyEntries(_shown.bleBufferMs);
    const int index = choiceIndex(entries, _shown.bleBufferMs);
    return index < 0 ? QString() : entries[size_t(index)].label;
}

bool BleMidiSettingsModel::interactive() const
{
    return _shown.enabled && !_shown.running && _shown.state &&
           _shown.state->phase != BleMidiPhase::closing;
}

int BleMidiSettingsModel::roleIndex() const
{
    return central() ? 1 : 0;
}

QString BleMidiSettingsModel::roleText() const
{
    return central() ? QStringLiteral("Host") : QStringLiteral("Device");
}

bool BleMidiSettingsModel::central() const
{
    return _shown.state && _shown.state->role == BleMidiRole::central;
}

QString BleMidiSettingsModel::statusLine() const
{
    return _shown.state ? bleMidiStatusLine(*_shown.state) : QString();
}

BleMidiAction BleMidiSettingsModel::action() const
{
    return bleMidiAction(_shown.state ? _shown.state->phase : BleMidiPhase::idle);
}

bool BleMidiSettingsModel::progressShown() const
{
    // Waiting shows no progress, although its status line also reads as reconnecting.
    return _shown.state && (_shown.state->phase == BleMidiPhase::scanning ||
                            _shown.state->phase == BleMidiPhase::connecting);
}

QString BleMidiSettingsModel::errorLine() const
{
    // A failed save takes precedence over the setup's own error.
    if (_shown.state && _shown.state->storageError) {
        return QStringLiteral("Could not save BLE MIDI settings.");
    }
    return _shown.error.value_or(QString());
}

QVariantList BleMidiSettingsModel::results() const
{
    QVariantList rows;
    for (const BleMidiScanEntry& entry : _results) {
        rows.push_back(QVariantMap{{QStringLiteral("name"), deviceName(entry.name)},
                                   {QStringLiteral("detail"), bleMidiResultDetail(entry)}});
    }
    return rows;
}

qreal BleMidiSettingsModel::resultListHeight() const
{
    // An empty list keeps the height of one row, and more than three rows add nothing: 0 results
    // give 76, 2 give 152 and 5 give 228.
    return qreal(std::clamp<size_t>(_results.size(), 1, 3)) * resultRowHeight;
}

void BleMidiSettingsModel::_run(QCoro::Task<void> task, const QString& what)
{
    runDetached(std::move(task), what);
}

void BleMidiSettingsModel::chooseLatency(int index)
{
    // Rebuilt from the same value as the labels, so the index means the same entry. Picking the
    // current value starts nothing.
    const std::vector<ChoiceEntry> entries = bleLatencyEntries(_shown.bleBufferMs);
    if (!_viewModel || !_shown.idle || index < 0 || size_t(index) >= entries.size() ||
        entries[size_t(index)].value == _shown.bleBufferMs) {
        return;
    }
    _run(_viewModel->setBleBufferMs(entries[size_t(index)].value),
         QStringLiteral("Changing the BLE MIDI latency"));
}

void BleMidiSettingsModel::chooseRole(int index)
{
    // With two roles only 0 and 1 are valid, and choosing the present role is ignored.
    if (!_setup || !interactive() || index < 0 || index > 1 || index == roleIndex()) {
        return;
    }
    _run(_setup->setRole(index == 1 ? BleMidiRole::central : BleMidiRole::peripheral),
         QStringLiteral("Changing the BLE MIDI role"));
}

void BleMidiSettingsModel::runAction()
{
    if (!_setup || !interactive()) {
        return;
    }
    // Comes from the same phase as the button's icon and tooltip, so a press does what the button
    // shows.
    switch (action().kind) {
    case BleMidiAction::Kind::cancel:
        _run(_setup->cancel(), QStringLiteral("Cancelling the BLE MIDI scan"));
        break;
    case BleMidiAction::Kind::disconnect:
        _run(_setup->disconnect(), QStringLiteral("Disconnecting BLE MIDI"));
        break;
    case BleMidiAction::Kind::scan:
        _run(_setup->scan(), QStringLiteral("Scanning for BLE MIDI devices"));
        break;
    }
}

void BleMidiSettingsModel::connectResult(int index)
{
    // The index refers to `_results`, the list from which the rows were made.
    if (!_setup || !interactive() || index < 0 || size_t(index) >= _results.size()) {
        return;
    }
    _run(_setup->connectResult(_results[size_t(index)]),
         QStringLiteral("Connecting to a BLE MIDI device"));
}

} // namespace vesk
