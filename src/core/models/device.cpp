/*
 * Turns the module's payload maps into typed records, and reads version texts for the firmware
 * gates. A decoder fixes the expected entries with checkSchema, then reads them by key and checks
 * the values, so a bad reply ends in an exception and not in a half-filled record. The combined
 * status has its own key check and then hands rebuilt maps to the USB and Link decoders. The
 * configuration decoder first looks at the schema number in the reply, because that number decides
 * which entries must follow. The functions share no state.
 */
#include "core/models/device.h"

#include "core/protocol/control_codec.h"

#include <QStringList>

#include <vector>

namespace vesk {

namespace {

using Kind = PayloadValue::Kind;

// Shared exit for the value checks below; being noreturn, it lets the code after a failed check
// count on the value being in range.
[[noreturn]] void schemaError()
{
    throwProtocolError(QStringLiteral("schema"));
}

// The array's at() throws std::out_of_range for an index past the names, so an enumerator added
// without its name fails loudly instead of reading beyond the array.
template <size_t N>
QString enumName(const char* type, const std::array<const char*, N>& names, size_t index)
{
    return QString::fromLatin1(type) + u'.' + QString::fromLatin1(names.at(index));
}

// A plain run of decimal digits; long enough for any real version, short enough not to overflow.
std::optional<int64_t> parseVersionPart(const QString& part)
{
    // Eighteen digits give at most 999999999999999999, which is below the int64_t limit of about
    // 9.22e18, so the loop needs no overflow check.
    if (part.isEmpty() || part.size() > 18) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const QChar c : part) {
        // Compares with the ASCII digits, so signs, spaces, suffixes and digits of other scripts
        // are refused: "5-rc1" gives no value.
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<FirmwareVersion> parseFirmwareVersion(const QString& text)
{
    // The split keeps empty parts, so "1..5" still yields three parts and is then refused for its
    // empty middle one.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto major = parseVersionPart(parts[0]);
    const auto minor = parseVersionPart(parts[1]);
    const auto patch = parseVersionPart(parts[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return FirmwareVersion{*major, *minor, *patch};
}

bool firmwareAtLeast(const QString& text, FirmwareVersion minimum)
{
    const auto version = parseFirmwareVersion(text);
    // The version is tested before it is dereferenced; an unreadable text ends here as false.
    return version && *version >= minimum;
}

DeviceInfo DeviceInfo::fromMap(const PayloadMap& map)
{
    checkSchema(map, {Kind::text, Kind::text, Kind::text, Kind::integer});
    DeviceInfo info;
    info.model = map.text(0);
    info.hardwareRevision = map.text(1);
    info.firmwareVersion = map.text(2);
    info.sessionId = map.integer(3);
    // The identifier must be positive, so the record's default of 0 can't come out of a successful
    // decode.
    if (info.sessionId <= 0) {
        schemaError();
    }
    return info;
}

DeviceCapabilities DeviceCapabilities::fromMap(const PayloadMap& map)
{
    checkSchema(map, {Kind::boolean, Kind::boolean, Kind::boolean, Kind::boolean, Kind::integer,
                      Kind::integer, Kind::integer, Kind::integer, Kind::integer, Kind::integer});
    DeviceCapabilities caps;
    caps.bleMidi = map.boolean(0);
    caps.usbMidi = map.boolean(1);
    caps.cvOutput = map.boolean(2);
    caps.moduleAutoDetect = map.boolean(3);
    caps.configuredModules = map.integer(4);
    caps.outputChannels = map.integer(5);
    caps.channelsPerDac = map.integer(6);
    caps.minCvMv = map.integer(7);
    caps.maxCvMv = map.integer(8);
    caps.maxPayloadBytes = map.integer(9);
    // The minimum voltage may be negative; only the maximum must be at least 0 and not below the
    // minimum. The payload limit must lie in 1..256.
    if (caps.configuredModules < 0 || caps.outputChannels < 0 || caps.channelsPerDac < 0 ||
        caps.maxCvMv < 0 || caps.maxCvMv < caps.minCvMv || caps.maxPayloadBytes < 1 ||
        caps.maxPayloadBytes > 256) {
        schemaError();
    }
    return caps;
}

LinkStatus LinkStatus::fromMap(const PayloadMap& map)
{
    checkSchema(map, {Kind::boolean, Kind::boolean, Kind::integer, Kind::integer});
    return LinkStatus{map.boolean(0), map.boolean(1), map.integer(2), map.integer(3)};
}

UsbStatus UsbStatus::fromMap(const PayloadMap& map)
{
    std::vector<Kind> kinds{Kind::integer, Kind::boolean, Kind::boolean, Kind::boolean,
                            Kind::integer, Kind::integer, Kind::integer, Kind::integer,
                            Kind::integer, Kind::integer, Kind::integer, Kind::text};
    // The thirteenth entry is the configured role. Any other size is checked against the
    // twelve-entry form, so a map of the wrong size fails there.
    const bool hasPolicy = map.size() == 13;
    if (hasPolicy) {
        kinds.push_back(Kind::integer);
    }
    checkSchema(map, kinds);
    UsbStatus usb;
    usb.role = map.integer(0);
    usb.enabled = map.boolean(1);
    usb.mounted = map.boolean(2);
    usb.vbus = map.boolean(3);
    usb.vid = map.integer(4);
    usb.pid = map.integer(5);
    usb.port = map.integer(6);
    usb.cable = map.integer(7);
    usb.received = map.integer(8);
    usb.dropped = map.integer(9);
    usb.errors = map.integer(10);
    usb.product = map.text(11);
    usb.policy = hasPolicy ? map.integer(12) : usb.role;
    if (usb.role < 0 || usb.role > 2 || usb.policy < 1 || usb.policy > 3) {
        schemaError();
    }
    return usb;
}

// Besides the three counters left out, a new field must be added here by hand, or its changes will
// go unnoticed by comparisons.
bool UsbStatus::operator==(const UsbStatus& other) const
{
    return role == other.role && policy == other.policy && enabled == other.enabled &&
           mounted == other.mounted && vbus == other.vbus && vid == other.vid && pid == other.pid &&
           port == other.port && portCount == other.portCount && cable == other.cable &&
           product == other.product;
}

QString toString(BleMidiStatus value)
{
    return enumName("BleMidiStatus", bleMidiStatusNames, size_t(value));
}

QString toString(OtaPhase value)
{
    return enumName("OtaPhase", otaPhaseNames, size_t(value));
}

QString toString(BleMidiRole value)
{
    return enumName("BleMidiRole", bleMidiRoleNames, size_t(value));
}

// Shared by the single status reply and the combined one. The check must precede the cast, and its
// upper bound must follow the enumeration.
BleMidiStatus bleMidiStatusFromIndex(int64_t index)
{
    if (index < 0 || index > 2) {
        throwProtocolError(QStringLiteral("BLE MIDI status"));
    }
    return static_cast<BleMidiStatus>(index);
}

BleMidiStatus bleMidiStatusFromMap(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer});
    return bleMidiStatusFromIndex(map.integer(0));
}

OtaStatus decodeOtaStatus(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer, Kind::integer, Kind::integer, Kind::integer, Kind::text});
    const int64_t phase = map.integer(0);
    // The bounds match the seven phases, 0 idle to 6 current; checking before the cast keeps
    // toString within its name table.
    if (phase < 0 || phase > 6) {
        throwProtocolError(QStringLiteral("OTA phase"));
    }
    return OtaStatus{static_cast<OtaPhase>(phase), map.integer(1), map.integer(2), map.integer(3),
                     map.text(4)};
}

StatusSnapshot decodeStatusSnapshot(const PayloadMap& map)
{
    // Key 13 packs three states: bit 0 is Wi-Fi online, bit 1 is Link enabled, and the bits from 2
    // up are the BLE MIDI status.
    const PayloadValue* flagsValue = map.find(13);
    // Sixteen entries with keys all within 0..15 must fill every key, which is what allows the
    // results of find to be dereferenced below without a null test.
    bool keysInRange = map.size() == 16;
    for (const auto& [key, value] : map) {
        keysInRange = keysInRange && key >= 0 && key <= 15;
    }
    // The limit 11 is binary 1011: BLE status 2 with both low bits set. A larger value would give
    // a status of 3 or more.
    if (!keysInRange || flagsValue == nullptr || !flagsValue->isInteger() ||
        flagsValue->toInteger() < 0 || flagsValue->toInteger() > 11) {
        throwProtocolError(QStringLiteral("status snapshot"));
    }
    const int64_t flags = flagsValue->toInteger();

    // Keys 0 to 12 have the layout of a thirteen-entry USB reply, so the USB decoder takes its
    // policy from key 12. A wrong kind or range in them raises that decoder's "schema", not
    // "status snapshot".
    PayloadMap usbMap;
    for (int64_t key = 0; key <= 12; ++key) {
        usbMap.insert(key, *map.find(key));
    }
    StatusSnapshot snapshot;
    snapshot.usb = UsbStatus::fromMap(usbMap);
    // For example, flags 9 (binary 1001) give BLE status 2, connected, with Wi-Fi online and Link
    // not enabled.
    snapshot.ble = bleMidiStatusFromIndex(flags >> 2);
    // The Link decoder expects keys 0 to 3, so the two flag bits become bools and keys 14 and 15
    // move to 2 and 3.
    snapshot.link = LinkStatus::fromMap({{0, PayloadValue::boolean((flags & 1) != 0)},
                                         {1, PayloadValue::boolean((flags & 2) != 0)},
                                         {2, *map.find(14)},
                                         {3, *map.find(15)}});
    return snapshot;
}

ActivityRecord decodeActivity(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer, Kind::integer});
    const int64_t cv = map.integer(1);
    // The 32-bit range is checked first, and the loop stops at the first bad field. For example,
    // 0xE0 puts 14 in output 1's field and is refused, while 0xD0 passes with 13.
    bool fieldsValid = cv >= 0 && cv <= 0xFFFFFFFFLL;
    for (int output = 0; fieldsValid && output < 8; ++output) {
        fieldsValid = ((cv >> (4 * output)) & 0xF) <= 13;
    }
    if (!fieldsValid) {
        throwProtocolError(QStringLiteral("cv_activity_mask"));
    }
    // Read after the CV fields, so a reply with both values wrong reports "cv_activity_mask".
    const int64_t midi = map.integer(0);
    if (midi < 0 || midi > 63) {
        throwProtocolError(QStringLiteral("activity_mask"));
    }
    return ActivityRecord{cv, midi};
}

ActivityRecord decodeLegacyActivity(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer});
    const int64_t midi = map.integer(0);
    if (midi < 0 || midi > 63) {
        throwProtocolError(QStringLiteral("activity_mask"));
    }
    // The older reply has no CV fields, so they are reported as 0 for all eight outputs.
    return ActivityRecord{0, midi};
}

int64_t decodeUsbPortCount(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer});
    return map.integer(0);
}

ConfigSnapshot decodeConfigSnapshot(const PayloadMap& map)
{
    // Kinds for keys 0 to 6, which all schemas share. A kind's position is its key, so the
    // additions below must stay in ascending key order.
    std::vector<Kind> kinds{Kind::integer, Kind::integer, Kind::boolean, Kind::boolean,
                            Kind::boolean, Kind::integer, Kind::boolean};
    const PayloadValue* versionValue = map.find(0);
    // Read before the schema check because it chooses the check's shape. A missing or non-integer
    // version counts as 0, which leaves the seven base kinds, and checkSchema then refuses key 0.
    const int64_t announced =
        versionValue != nullptr && versionValue->isInteger() ? versionValue->toInteger() : 0;
    if (announced > 1) {
        kinds.push_back(Kind::integer); // 7
    }
    if (announced > 2) {
        kinds.push_back(Kind::integer); // 8
    }
    if (announced > 3) {
        kinds.insert(kinds.end(), {Kind::integer, Kind::integer, Kind::boolean}); // 9..11
    }
    if (announced > 4) {
        kinds.push_back(Kind::integer); // 12
    }
    // Schemas 5 to 7 carry the same entries, keys 0 to 12, and differ only in the values allowed.
    // Schema 8, for example, expects fourteen entries, keys 0 to 13.
    if (announced > 7) {
        kinds.push_back(Kind::integer); // 13
    }
    if (announced > 8) {
        kinds.push_back(Kind::boolean); // 14
    }
    if (announced > 9) {
        kinds.push_back(Kind::integer); // 15
    }
    checkSchema(map, kinds);

    ConfigSnapshot c;
    const int64_t schema = map.integer(0);
    c.schemaVersion = schema;
    c.revision = map.integer(1);
    c.storageReady = map.boolean(3);
    c.savedValid = map.boolean(4);
    c.savedRevision = map.integer(5);
    c.dirty = map.boolean(6);

    // Key 7 changes meaning here: from schema 4 on it is a mask of inputs, while in schemas 2 and
    // 3 it is a single input number.
    if (schema >= 4) {
        const int64_t source = map.integer(9);
        // The single input can only name a MIDI source, so Clock IN, Link and the internal clock
        // show as 2, TRS. Source 4 gives midiInput 2 and clockSource 4; a negative source is kept
        // and refused by the final check.
        c.midiInput = source <= 2 ? source : 2;
        c.midiInputs = map.integer(7);
        c.clockSource = source;
        c.outputs = map.integer(10);
        c.midiClockOut = map.boolean(11);
    } else {
        c.midiInput = schema >= 2 ? map.integer(7) : 2;
        // Refused before the mask is formed: a wild input must not become a wild shift.
        if (c.midiInput < 0 || c.midiInput > 2) {
            schemaError();
        }
        // Input 2 becomes mask 4, the TRS bit, which is also what schema 1 gets, since it has no
        // input entry.
        c.midiInputs = int64_t(1) << c.midiInput;
        c.clockSource = c.midiInput;
        // 12 is 4 + 8, TRS and Clock OUT.
        c.outputs = 12;
        c.midiClockOut = true;
    }
    c.usbRole = schema >= 5 ? map.integer(12) : 1;
    c.bleBufferMs = schema >= 3 ? map.integer(8) : 0;
    c.linkSnap = schema >= 9 ? map.boolean(14) : true;
    c.clockRatio = schema >= 8 ? map.integer(13) : 1;
    c.internalBpm = schema >= 10 ? map.integer(15) : 120;

    const int64_t maxUsbRole = schema >= 6 ? 3 : 2;
    const int64_t maxClockSource = schema >= 10 ? 5 : schema >= 7 ? 4 : 3;
    // Outputs of 1 are refused for schema 10, as bit 0 is outside its mask of 14, and accepted for
    // schema 11, whose mask is 15.
    const int64_t allowedOutputs = schema >= 11 ? (1 | 2 | 4 | 8) : (2 | 4 | 8);
    // One check covers all schemas, after the fields are filled. It also refuses schema numbers
    // below 1, which took the older branch above, and those past the newest, which were read like
    // the newest.
    if (c.internalBpm < 20 || c.internalBpm > 300 || schema < 1 || schema > newestConfigSchema ||
        !isClockRatio(c.clockRatio) || c.usbRole < 1 || c.usbRole > maxUsbRole ||
        c.midiInputs < 0 || c.midiInputs > 7 || c.clockSource < 0 ||
        c.clockSource > maxClockSource || c.outputs < 0 || (c.outputs & ~allowedOutputs) != 0 ||
        c.bleBufferMs < 0 || c.bleBufferMs > 250 || c.midiInput < 0 || c.midiInput > 2 ||
        c.revision < 0 || c.savedRevision < 0) {
        schemaError();
    }
    return c;
}

} // namespace vesk
