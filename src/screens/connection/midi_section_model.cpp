/*
 * Turns a device snapshot into the rows, port names and summary texts of the MIDI section, and
 * turns switch presses back into requests. update() copies the displayed values from the view
 * model into _shown, and the row and port getters compute from that copy. The setters build a new
 * mask from _shown and hand it to the view model as a detached task without touching _shown, so a
 * switch moves for good only when a later update() brings the changed snapshot. signalFlow() alone
 * reads the snapshot straight from the view model.
 */
#include "screens/connection/midi_section_model.h"

#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"

#include <array>

namespace vesk {

namespace {

struct PortRow {
    const char* label;
    MidiPort port;
};
// The order of the rows; an input's key is its bit's position, an output's its value.
constexpr std::array<PortRow, 3> portRows{{
    {"USB MIDI", MidiPort::usb},
    {"TRS MIDI", MidiPort::trs},
    {"BLE MIDI", MidiPort::ble},
}};

// Only spells the row keys: USB, TRS and BLE give midi-input-1, midi-input-2 and midi-input-0.
// Masks are tested and built with wire() instead.
int bitPosition(MidiPort port)
{
    return port == MidiPort::ble ? 0 : port == MidiPort::usb ? 1 : 2;
}

QVariantMap row(const PortRow& port, const QString& key, bool checked, bool enabled,
                const QString& subtitle = {})
{
    return {
        {QStringLiteral("label"), QString::fromLatin1(port.label)},
        {QStringLiteral("key"), key},
        {QStringLiteral("bit"), qint64(wire(port.port))},
        {QStringLiteral("checked"), checked},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("subtitle"), subtitle},
    };
}

QString joined(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("None enabled") : names.join(QStringLiteral(" / "));
}

} // namespace

// The known names need vid, pid and port count to match together. With pid 0x0123 and three ports,
// index 1 reads "DIN"; if the same device reported four ports, index 1 would read "Port 2". The
// range checks also keep the list access valid, as an index outside it falls through to the
// numbered form.
QString usbPortName(const UsbStatus& status, int64_t index)
{
    static const QStringList threePorts{QStringLiteral("MIDI"), QStringLiteral("DIN"),
                                        QStringLiteral("DAW")};
    static const QStringList twoPorts{QStringLiteral("DAW"), QStringLiteral("MIDI")};
    if (status.vid == 0x1235 && status.pid == 0x0123 && status.portCount == 3 && index >= 0 &&
        index < 3) {
        return threePorts[int(index)];
    }
    if (status.vid == 0x1235 && status.pid == 0x0113 && status.portCount == 2 && index >= 0 &&
        index < 2) {
        return twoPorts[int(index)];
    }
    return QStringLiteral("Port %1").arg(index + 1);
}

MidiSignalFlow midiSignalFlow(const ConfigSnapshot& config, const std::optional<UsbStatus>& usb)
{
    const auto has = [](int64_t mask, MidiPort port) { return (mask & wire(port)) != 0; };
    QStringList inputs;
    // The first letter selects the port, and the loop order is the order in the text: USB and BLE
    // set gives "USB / BLE".
    for (const char* name : {"USB", "TRS", "BLE"}) {
        const MidiPort port = name[0] == 'U'   ? MidiPort::usb
                              : name[0] == 'T' ? MidiPort::trs
                                               : MidiPort::ble;
        if (has(config.midiInputs, port)) {
            inputs.push_back(QString::fromLatin1(name));
        }
    }
    QStringList outputs;
    // A set USB bit does not suffice for the summary: the port is listed in the device role, or
    // marked as unknown without a status. With only the USB bit set and the role host, the list
    // stays empty and reads "None enabled".
    if (has(config.outputs, MidiPort::usb)) {
        if (!usb) {
            outputs.push_back(QStringLiteral("USB (status unknown)"));
        } else if (usb->role == wire(UsbRole::device)) {
            outputs.push_back(QStringLiteral("USB"));
        }
    }
    if (has(config.outputs, MidiPort::trs)) {
        outputs.push_back(QStringLiteral("TRS"));
    }
    const bool bleOut = has(config.outputs, MidiPort::ble);
    if (bleOut) {
        outputs.push_back(QStringLiteral("BLE"));
    }
    // One USB note comes first, chosen by role; an unknown status gets the same plain note as the
    // device role. The BLE note follows only if BLE is an output.
    QStringList notes;
    if (usb && usb->role == wire(UsbRole::host)) {
        notes.push_back(
            QStringLiteral("USB Host receives only. USB input is not returned to USB."));
    } else if (usb && usb->role == wire(UsbRole::negotiating)) {
        notes.push_back(
            QStringLiteral("USB role is negotiating. USB input is not returned to USB."));
    } else {
        notes.push_back(QStringLiteral("USB input is not returned to USB."));
    }
    if (bleOut) {
        notes.push_back(QStringLiteral("BLE input is not returned to BLE."));
    }
    return {joined(inputs), joined(outputs), notes};
}

// nullopt means the row acts as a normal switch. A missing status counts as not blocked, so the
// switch is not locked merely because the role is unknown.
std::optional<QString> usbOutputBlockedText(const std::optional<UsbStatus>& usb)
{
    if (!usb || usb->role == wire(UsbRole::device)) {
        return std::nullopt;
    }
    return usb->host() ? QStringLiteral("Host currently receives only.")
                       : QStringLiteral("Available when USB is in Device role.");
}

void MidiSectionModel::update(const ConnectionViewModel* viewModel)
{
    // The const is dropped because the setters later call changing methods on the view model;
    // update() itself only reads.
    _viewModel = const_cast<ConnectionViewModel*>(viewModel);
    // Without a view model or snapshot the defaults stay: not idle and schema 0, so writable() is
    // false and oldFirmware() is true.
    Shown now;
    if (viewModel && viewModel->snapshot()) {
        const DeviceSnapshot& snapshot = *viewModel->snapshot();
        now.idle = !viewModel->busy();
        now.schema = snapshot.config.schemaVersion;
        now.inputs = snapshot.config.midiInputs;
        now.outputs = snapshot.config.outputs;
        now.usb = snapshot.usbStatus;
    }
    // UsbStatus leaves its traffic counters out of ==; they are not shown.
    if (!(now == _shown)) {
        _shown = std::move(now);
        emit changed();
    }
}

QVariantList MidiSectionModel::inputRows() const
{
    QVariantList rows;
    for (const PortRow& port : portRows) {
        rows.push_back(row(port, QStringLiteral("midi-input-%1").arg(bitPosition(port.port)),
                           (_shown.inputs & wire(port.port)) != 0, writable()));
    }
    return rows;
}

QVariantList MidiSectionModel::outputRows() const
{
    QVariantList rows;
    // Rows are never left out; "shown" tells the view which to display, so the row positions stay
    // fixed across schemas.
    for (const PortRow& port : portRows) {
        // Every row is listed; the BLE row is shown from the schema that has BLE MIDI out.
        const bool shown = port.port != MidiPort::ble || _shown.schema >= bleMidiOutSchema;
        const QString key = QStringLiteral("midi-output-%1").arg(wire(port.port));
        const std::optional<QString> blocked =
            port.port == MidiPort::usb ? usbOutputBlockedText(_shown.usb) : std::nullopt;
        // A blocked USB row is drawn off and disabled even if its bit is set in the mask. The bit
        // itself stays in _shown.outputs, so switching TRS meanwhile sends it along unchanged.
        QVariantMap entry =
            blocked ? row(port, key, false, false, *blocked)
                    : row(port, key, (_shown.outputs & wire(port.port)) != 0, writable());
        entry.insert(QStringLiteral("shown"), shown);
        rows.push_back(entry);
    }
    return rows;
}

bool MidiSectionModel::usbPortShown() const
{
    // A single port leaves nothing to choose, so the choice needs at least two. The other port
    // getters rely on this check before they dereference the status.
    return _shown.usb && _shown.usb->host() && _shown.usb->mounted && _shown.usb->portCount > 1;
}

QStringList MidiSectionModel::usbPortNames() const
{
    QStringList names;
    if (usbPortShown()) {
        for (int64_t i = 0; i < _shown.usb->portCount; ++i) {
            names.push_back(usbPortName(*_shown.usb, i));
        }
    }
    return names;
}

int MidiSectionModel::usbPortIndex() const
{
    // Also -1 while the choice is hidden. With three ports, a reported port of 2 is valid and 3
    // gives -1, for which usbPortText() is empty.
    if (!usbPortShown() || _shown.usb->port < 0 || _shown.usb->port >= _shown.usb->portCount) {
        return -1;
    }
    return int(_shown.usb->port);
}

QString MidiSectionModel::usbPortText() const
{
    const int index = usbPortIndex();
    return index < 0 ? QString() : usbPortName(*_shown.usb, index);
}

void MidiSectionModel::setInput(qint64 bit, bool on)
{
    if (!_viewModel || !writable()) {
        return;
    }
    // The whole mask is sent, so the other bits are carried over: inputs 0b011 with bit 0b100 on
    // gives 0b111, and with bit 0b001 off gives 0b010.
    const int64_t mask = on ? (_shown.inputs | bit) : (_shown.inputs & ~bit);
    runDetached(_viewModel->setMidiRouting(mask, std::nullopt, std::nullopt, std::nullopt),
                QStringLiteral("Changing the MIDI inputs"));
}

void MidiSectionModel::setOutput(qint64 bit, bool on)
{
    // A request for the Clock OUT bit is dropped here; for other bits the mask below carries its
    // present state along.
    if (!_viewModel || !writable() || bit == wire(MidiPort::clockOut)) {
        return;
    }
    const int64_t mask = on ? (_shown.outputs | bit) : (_shown.outputs & ~bit);
    runDetached(_viewModel->setMidiRouting(std::nullopt, std::nullopt, mask, std::nullopt),
                QStringLiteral("Changing the MIDI outputs"));
}

void MidiSectionModel::chooseUsbPort(int index)
{
    // Needs an idle module but not the schema that writable() asks for. Choosing the current port
    // sends nothing; if the reported port is out of range, each listed index counts as a change.
    if (!_viewModel || !_shown.idle || !usbPortShown() || index < 0 ||
        index >= _shown.usb->portCount || index == _shown.usb->port) {
        return;
    }
    runDetached(_viewModel->setUsbHostPort(*_shown.usb, index),
                QStringLiteral("Choosing the USB MIDI port"));
}

QVariantMap MidiSectionModel::signalFlow() const
{
    // Without a snapshot the texts stay empty, which differs from "None enabled" for a snapshot
    // whose masks are zero.
    MidiSignalFlow flow;
    if (_viewModel && _viewModel->snapshot()) {
        flow = midiSignalFlow(_viewModel->snapshot()->config, _viewModel->snapshot()->usbStatus);
    }
    return {{QStringLiteral("inputs"), flow.inputs},
            {QStringLiteral("outputs"), flow.outputs},
            {QStringLiteral("notes"), flow.notes}};
}

} // namespace vesk
