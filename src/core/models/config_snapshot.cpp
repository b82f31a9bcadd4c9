/*
 * Decodes a configuration reply of whichever schema it announces into one ConfigSnapshot. The
 * announced schema selects from configFields the kinds the map is checked against; then the fields
 * that schema has are copied and the rest keep the record's defaults. Before schema 4 a single
 * input stands for both the input mask and the clock source, so either form is translated into the
 * other. Range checks come last, over copied and default values alike.
 */
#include "core/models/config_snapshot.h"

#include "core/protocol/control_frame.h"

#include <vector>

namespace vesk {

namespace {

using Kind = PayloadValue::Kind;

[[noreturn]] void schemaError()
{
    throwProtocolError(QStringLiteral("schema"));
}

} // namespace

ConfigSnapshot decodeConfigSnapshot(const PayloadMap& map)
{
    const PayloadValue* versionValue = map.find(configField(ConfigField::schemaVersion).readKey);
    // A missing or non-integer version becomes 0 and is looked up as schema 1, whose list asks for
    // an integer under key 0.
    const int64_t announced =
        versionValue != nullptr && versionValue->isInteger() ? versionValue->toInteger() : 0;
    // The keys of the announced schema, each once: the single input of schemas 2 and 3 and the
    // input mask of later ones share their key.
    std::vector<Kind> kinds;
    kinds.reserve(configFields.size());
    for (const ConfigFieldInfo& info : configFields) {
        // Taking a field only when its key equals the list's length keeps position and key in
        // step. For schema 4, midiInput fills key 7, the length becomes 8 and midiInputs is passed
        // over; both are integers, so the kind is right either way.
        if (info.readKey == int64_t(kinds.size()) &&
            configFieldPresent(info.field, std::max<int64_t>(announced, 1))) {
            kinds.push_back(info.kind);
        }
    }
    checkSchema(map, kinds);

    const auto integer = [&map](ConfigField field) {
        return map.integer(configField(field).readKey);
    };
    const auto boolean = [&map](ConfigField field) {
        return map.boolean(configField(field).readKey);
    };
    const int64_t schema = integer(ConfigField::schemaVersion);
    const auto present = [schema](ConfigField field) { return configFieldPresent(field, schema); };

    ConfigSnapshot c; // its defaults are what an older schema lacks
    c.schemaVersion = schema;
    c.revision = integer(ConfigField::revision);
    c.storageReady = boolean(ConfigField::storageReady);
    c.savedValid = boolean(ConfigField::savedValid);
    c.savedRevision = integer(ConfigField::savedRevision);
    c.dirty = boolean(ConfigField::dirty);

    if (present(ConfigField::clockSource)) {
        const int64_t source = integer(ConfigField::clockSource);
        // The single input is derived here: source 1 stays 1, while a non-MIDI source such as 5
        // becomes 2. A negative source is copied and then refused by the range checks.
        c.midiInput = source <= wire(ClockSource::trsMidi) ? source : wire(ClockSource::trsMidi);
        c.midiInputs = integer(ConfigField::midiInputs);
        c.clockSource = source;
        c.outputs = integer(ConfigField::outputs);
        c.midiClockOut = boolean(ConfigField::midiClockOut);
    } else {
        if (present(ConfigField::midiInput)) {
            c.midiInput = integer(ConfigField::midiInput);
        }
        // Refused before the mask is formed: a wild input must not become a wild shift.
        if (!configWriteInRange(ConfigField::midiInput, c.midiInput)) {
            schemaError();
        }
        // Schema 1 has no input entry, so the default 2 applies: the mask is 1 << 2 = 4 and the
        // clock source 2.
        c.midiInputs = midiPortBit(c.midiInput);
        c.clockSource = c.midiInput;
    }
    if (present(ConfigField::usbRole)) {
        c.usbRole = integer(ConfigField::usbRole);
    }
    if (present(ConfigField::bleBufferMs)) {
        c.bleBufferMs = integer(ConfigField::bleBufferMs);
    }
    if (present(ConfigField::linkSnap)) {
        c.linkSnap = boolean(ConfigField::linkSnap);
    }
    if (present(ConfigField::clockRatio)) {
        c.clockRatio = integer(ConfigField::clockRatio);
    }
    if (present(ConfigField::internalBpm)) {
        c.internalBpm = integer(ConfigField::internalBpm);
    }

    const auto inRange = [](ConfigField field, int64_t value) {
        return value >= configField(field).lowest && value <= configField(field).highest;
    };
    // The table holds the limits of the newest schema, so older replies need tighter ones: usbRole
    // 3 is refused in schema 5 and clock source 5 in schema 9.
    const int64_t maxUsbRole =
        wire(schema >= automaticUsbRoleSchema ? UsbRole::automatic : UsbRole::host);
    const int64_t maxClockSource =
        wire(schema >= internalClockSchema      ? ClockSource::internal
             : schema >= abletonLinkClockSchema ? ClockSource::abletonLink
                                                : ClockSource::clockIn);
    // Without the BLE bit the widest mask is 14 instead of 15, so outputs 9 is refused in schema
    // 10 and accepted in schema 11.
    const int64_t allowedOutputs =
        schema >= bleMidiOutSchema ? allOutputs : allOutputs & ~wire(MidiPort::ble);
    // The ratio needs isClockRatio because -1 and 0 lie inside the table's -8 to 8.
    if (!inRange(ConfigField::internalBpm, c.internalBpm) ||
        !inRange(ConfigField::schemaVersion, schema) || !isClockRatio(c.clockRatio) ||
        !inRange(ConfigField::usbRole, c.usbRole) || c.usbRole > maxUsbRole ||
        !inRange(ConfigField::midiInputs, c.midiInputs) || c.clockSource < 0 ||
        c.clockSource > maxClockSource || c.outputs < 0 || (c.outputs & ~allowedOutputs) != 0 ||
        !inRange(ConfigField::bleBufferMs, c.bleBufferMs) ||
        !inRange(ConfigField::midiInput, c.midiInput) || c.revision < 0 || c.savedRevision < 0) {
        schemaError();
    }
    return c;
}

} // namespace vesk
