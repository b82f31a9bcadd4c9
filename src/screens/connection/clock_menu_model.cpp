/*
 * Turns a device snapshot into the clock menu's texts, list positions and enabled states, and
 * turns the menu's choices into writes on the view model. The free functions map source, ratio and
 * schema numbers to labels and offered lists. The getters feed them from _shown, a reduced copy of
 * the snapshot that show() replaces, emitting changed() only when something differs. The write
 * methods check _shown, start a detached task and leave _shown as it is, so a new value appears
 * only once update() brings a later snapshot.
 */
#include "screens/connection/clock_menu_model.h"

#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"

#include <array>

namespace vesk {

namespace {

struct SourceNames {
    const char* name;
    // Null where clockButtonLabel() builds the narrow text itself.
    const char* shortName;
};
// Indexed by the clock source number of the configuration, so the order is part of the meaning: 2
// is TRS MIDI.
constexpr std::array<SourceNames, 6> sourceNames{{
    {"BLE MIDI", "BLE"},
    {"USB MIDI", "USB"},
    {"TRS MIDI", "TRS"},
    {"Clock IN", "Clock IN"},
    {"Ableton Link", nullptr},
    {"Internal", nullptr},
}};
// Positions in sourceNames. ClockMenuModel::link() and internal() compare with the literals 4 and
// 5, so these change together.
constexpr int64_t linkSource = 4;
constexpr int64_t internalSource = 5;

// An unknown status counts as not ready.
bool linkReady(const std::optional<LinkStatus>& link)
{
    return link && link->wifiOnline && link->enabled && link->peers > 0;
}

} // namespace

// The -1 that source() returns without a snapshot ends up here too and gives an empty name.
QString clockSourceName(int64_t source)
{
    if (source < 0 || source >= int64_t(sourceNames.size())) {
        return {};
    }
    return QString::fromLatin1(sourceNames[size_t(source)].name);
}

QString clockButtonLabel(const ConfigSnapshot& config, const std::optional<LinkStatus>& link,
                         bool wide)
{
    const int64_t source = config.clockSource;
    if (source == linkSource) {
        if (wide) {
            // The wide label looks at Wi-Fi and peers only, while the narrow one below goes
            // through linkReady(), which also wants the enabled flag.
            return link && link->wifiOnline && link->peers >= 1 ? QStringLiteral("Link online")
                                                                : QStringLiteral("Link waiting");
        }
        if (!link) {
            return QStringLiteral("Link · ?");
        }
        return linkReady(link) ? QStringLiteral("Link · Ready") : QStringLiteral("Link · Waiting");
    }
    if (wide) {
        return clockSourceName(source);
    }
    if (source == internalSource) {
        return QStringLiteral("Internal · %1 BPM").arg(config.internalBpm);
    }
    // The number comes from the module, so it is checked before it is used as an index.
    if (source < 0 || source >= int64_t(sourceNames.size())) {
        return {};
    }
    // Link and Internal have returned above, so their null short names are never read here.
    return QString::fromLatin1(sourceNames[size_t(source)].shortName);
}

// The tests run from the outermost condition inwards, so the text names the first thing still
// missing: without Wi-Fi it says so, whatever the peer count.
QString linkStatusText(const std::optional<LinkStatus>& link)
{
    if (!link) {
        return QStringLiteral("Status unknown");
    }
    if (!link->wifiOnline) {
        return QStringLiteral("Waiting for Wi-Fi");
    }
    if (!link->enabled || link->peers == 0) {
        return QStringLiteral("Waiting for Link peers");
    }
    // The tempo is in thousandths of a BPM: 2 peers at 120500 read "2 peers · 120.50 BPM".
    return QStringLiteral("%1 peers · %2 BPM")
        .arg(link->peers)
        .arg(double(link->tempoMillibpm) / 1000.0, 0, 'f', 2);
}

// Schema 6 gives 0, 1, 2, 3; schema 7 adds 4 at the end; schema 10 also puts 5 in front. A
// position in this list is therefore not a source number, and sourceIndex() and chooseSource()
// have to translate between the two.
std::vector<int64_t> offeredClockSources(int64_t schema)
{
    std::vector<int64_t> sources;
    if (schema >= 10) {
        sources.push_back(internalSource);
    }
    sources.insert(sources.end(), {0, 1, 2, 3});
    if (schema >= 7) {
        sources.push_back(linkSource);
    }
    return sources;
}

QString clockRatioLabel(int64_t ratio)
{
    return ratio < 0 ? QStringLiteral("/%1").arg(-ratio) : QStringLiteral("x%1").arg(ratio);
}

// The list is static, so the returned reference stays valid. Both ratioIndex() and chooseRatio()
// count positions in it; position 1 is -4, shown as "/4".
const std::vector<int64_t>& offeredClockRatios()
{
    static const std::vector<int64_t> ratios{-8, -4, -2, 1, 2, 4, 8};
    return ratios;
}

// The version is compared as text with one release only; with schema 9 or later, any other string
// passes.
bool linkMidiClockSupported(int64_t schema, const QString& firmwareVersion)
{
    return schema >= 9 && firmwareVersion != QStringLiteral("0.1.0");
}

QString midiClockOutSubtitle(int64_t clockSource, bool linkMidiClock)
{
    if (clockSource != linkSource) {
        return QStringLiteral("Clock, transport and song position.");
    }
    return linkMidiClock ? QStringLiteral("24 PPQN clock and Link Start/Stop.")
                         : QStringLiteral("Link MIDI output requires firmware 0.1.1 or later.");
}

// --- The menu over the view model ---

void ClockMenuModel::update(const ConnectionViewModel* viewModel)
{
    // The pointer is kept non-const because the write methods call through it. As a QPointer it
    // turns null when the view model is destroyed, which is why each of them tests it first.
    _viewModel = const_cast<ConnectionViewModel*>(viewModel);
    if (viewModel) {
        show(viewModel->snapshot(), viewModel->busy(), viewModel->wifiConnectPending());
    } else {
        show(std::nullopt, false, false);
    }
}

void ClockMenuModel::show(const std::optional<DeviceSnapshot>& snapshot, bool busy,
                          bool joinPending)
{
    Shown now;
    // Without a snapshot the busy and pending flags keep their false defaults, so all disconnected
    // states compare equal.
    if (snapshot) {
        now.snapshot = Menu{snapshot->info.firmwareVersion, snapshot->config, snapshot->linkStatus};
        now.busy = busy;
        now.joinPending = joinPending;
    }
    // Changes in parts of the snapshot that Menu leaves out emit nothing. The new state is stored
    // before the signal because the getters read _shown when bindings react.
    if (!(now == _shown)) {
        _shown = std::move(now);
        emit changed();
    }
}

QString ClockMenuModel::wideLabel() const
{
    return _shown.snapshot
               ? clockButtonLabel(_shown.snapshot->config, _shown.snapshot->linkStatus, true)
               : QString();
}

QString ClockMenuModel::narrowLabel() const
{
    return _shown.snapshot
               ? clockButtonLabel(_shown.snapshot->config, _shown.snapshot->linkStatus, false)
               : QString();
}

// No separate answer is needed for a missing snapshot in schema(), which then gives 0.
bool ClockMenuModel::writable() const
{
    return _shown.snapshot && !_shown.busy && schema() >= 4;
}

QStringList ClockMenuModel::sourceNames() const
{
    QStringList names;
    for (int64_t source : offeredClockSources(schema())) {
        names.push_back(clockSourceName(source));
    }
    return names;
}

// Gives -1 when the current source is not in the list, as with no snapshot (source -1) or with
// source 4 on schema 6; sourceText() can still name the latter.
int ClockMenuModel::sourceIndex() const
{
    const std::vector<int64_t> sources = offeredClockSources(schema());
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == source()) {
            return int(i);
        }
    }
    return -1;
}

QString ClockMenuModel::sourceText() const
{
    return clockSourceName(source());
}

// 120 only fills the field while no snapshot is there.
int ClockMenuModel::bpm() const
{
    return _shown.snapshot ? int(_shown.snapshot->config.internalBpm) : 120;
}

QString ClockMenuModel::linkText() const
{
    // A pending join goes before the status, which would otherwise still say that it waits for
    // Wi-Fi.
    if (_shown.joinPending) {
        return QStringLiteral("Connecting to Wi-Fi…");
    }
    return linkStatusText(_shown.snapshot ? _shown.snapshot->linkStatus : std::nullopt);
}

bool ClockMenuModel::clockOut() const
{
    return _shown.snapshot && (_shown.snapshot->config.outputs & wire(MidiPort::clockOut)) != 0;
}

QStringList ClockMenuModel::ratioLabels() const
{
    QStringList labels;
    for (int64_t ratio : offeredClockRatios()) {
        labels.push_back(clockRatioLabel(ratio));
    }
    return labels;
}

// Gives -1 both without a snapshot and for a ratio outside the list, such as 3; ratioHint() then
// still gives "x3".
int ClockMenuModel::ratioIndex() const
{
    if (!_shown.snapshot) {
        return -1;
    }
    const std::vector<int64_t>& ratios = offeredClockRatios();
    for (size_t i = 0; i < ratios.size(); ++i) {
        if (ratios[i] == _shown.snapshot->config.clockRatio) {
            return int(i);
        }
    }
    return -1;
}

QString ClockMenuModel::ratioHint() const
{
    return _shown.snapshot ? clockRatioLabel(_shown.snapshot->config.clockRatio) : QString();
}

QString ClockMenuModel::midiClockOutSubtitleText() const
{
    if (!_shown.snapshot) {
        return {};
    }
    return midiClockOutSubtitle(source(),
                                linkMidiClockSupported(schema(), _shown.snapshot->firmwareVersion));
}

bool ClockMenuModel::midiClockOutEnabled() const
{
    // writable() comes first because it is false without a snapshot, which makes the dereference
    // behind it valid.
    return writable() &&
           (!link() || linkMidiClockSupported(schema(), _shown.snapshot->firmwareVersion));
}

void ClockMenuModel::chooseSource(int index)
{
    // The index counts in the list for the shown schema: 0 means source 5 on schema 10 but source
    // 0 on schema 7. Choosing the current source again writes nothing.
    const std::vector<int64_t> sources = offeredClockSources(schema());
    if (!_viewModel || !writable() || index < 0 || index >= int(sources.size()) ||
        sources[size_t(index)] == source()) {
        return;
    }
    runDetached(_viewModel->setMidiRouting(std::nullopt, sources[size_t(index)], std::nullopt,
                                           std::nullopt),
                QStringLiteral("Choosing the clock source"));
}

void ClockMenuModel::setInternalBpm(int bpm)
{
    if (!_viewModel || !writable() || bpm == this->bpm()) {
        return;
    }
    runDetached(_viewModel->setInternalBpm(bpm), QStringLiteral("Setting the tempo"));
}

void ClockMenuModel::refreshLinkStatus()
{
    // Asks for less than writable(): any schema will do, as long as the view model is not busy.
    if (_viewModel && !_shown.busy) {
        runDetached(_viewModel->refreshLinkStatus(),
                    QStringLiteral("Refreshing the Ableton Link status"));
    }
}

void ClockMenuModel::openWifiSettings()
{
    // _wifi is empty until setWifiAction() has been called, and calling an empty std::function
    // throws.
    if (_wifi && !_shown.busy) {
        _wifi();
    }
}

void ClockMenuModel::setLinkSnap(bool on)
{
    if (_viewModel && _shown.snapshot && !_shown.busy) {
        runDetached(_viewModel->setLinkSnap(on), QStringLiteral("Changing Link snap"));
    }
}

void ClockMenuModel::setClockOut(bool on)
{
    if (!_viewModel || !writable()) {
        return;
    }
    // The outputs are one bit mask, so the other ports' bits are carried over from the snapshot.
    // With outputs 3 and a port bit of 4, on writes 7 and off writes 3.
    const int64_t bit = wire(MidiPort::clockOut);
    const int64_t outputs = _shown.snapshot->config.outputs;
    runDetached(_viewModel->setMidiRouting(std::nullopt, std::nullopt,
                                           on ? (outputs | bit) : (outputs & ~bit), std::nullopt),
                QStringLiteral("Changing Clock OUT"));
}

void ClockMenuModel::chooseRatio(int index)
{
    const std::vector<int64_t>& ratios = offeredClockRatios();
    // Does not go through writable(), so no schema is checked here; the row's visibility,
    // ratioShown(), starts at schema 8.
    if (!_viewModel || !_shown.snapshot || _shown.busy || index < 0 ||
        index >= int(ratios.size()) || index == ratioIndex()) {
        return;
    }
    runDetached(_viewModel->setClockRatio(ratios[size_t(index)]),
                QStringLiteral("Changing the clock ratio"));
}

void ClockMenuModel::setMidiClockOut(bool on)
{
    // midiClockOutEnabled() includes writable(), so a busy or missing snapshot stops the write
    // too.
    if (_viewModel && midiClockOutEnabled()) {
        runDetached(_viewModel->setMidiRouting(std::nullopt, std::nullopt, std::nullopt, on),
                    QStringLiteral("Changing MIDI clock out"));
    }
}

} // namespace vesk
