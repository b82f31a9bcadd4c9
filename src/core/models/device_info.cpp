/*
 * Turns payload maps into typed status records. The decoders check a map's entries before reading
 * them by key and then test ranges, so a caller gets a whole record or an exception. The combined
 * status decoder does not read the USB, BLE MIDI and Link values itself: it splits its map and
 * hands the pieces to the decoders of the single replies, so both forms obey the same rules.
 * Nothing is kept between calls.
 */
#include "core/models/device_info.h"

#include "core/protocol/control_frame.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

using Kind = PayloadValue::Kind;

[[noreturn]] void schemaError()
{
    throwProtocolError(QStringLiteral("schema"));
}

// The index is the enumerator's value, so a name table must follow enumerator order. at raises
// std::out_of_range for a value beyond the table.
template <size_t N>
QString enumName(const char* type, const std::array<const char*, N>& names, size_t index)
{
    return QString::fromLatin1(type) + u'.' + QString::fromLatin1(names.at(index));
}

} // namespace

bool firmwareAtLeast(const QString& text, FirmwareVersion minimum)
{
    const auto version = parseGateVersion(text);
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
    // The minimum may be negative but not above the maximum, and the maximum may not be below 0:
    // -5000 to 5000 passes, 100 to 50 is refused.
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
    // Only a size of exactly 13 adds the policy kind. Other sizes are held against the
    // twelve-entry list, so this also decides whether key 12 is read below.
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
    // Without key 12 the role stands in for the policy: role 2 gives policy 2, while role 0 falls
    // below the policy minimum of 1 and the reply is refused.
    usb.policy = hasPolicy ? map.integer(12) : usb.role;
    if (usb.role < 0 || usb.role > 2 || usb.policy < 1 || usb.policy > 3) {
        schemaError();
    }
    return usb;
}

// portCount takes part although the reply does not carry it, so a fresh record with 0 differs from
// one whose count has been filled in. A new field must be added here by hand.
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

BleMidiStatus bleMidiStatusFromIndex(int64_t index)
{
    // The bounds are the first and last enumerator and must move with the enum, because the cast
    // itself checks nothing.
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
    if (phase < 0 || phase > 6) {
        throwProtocolError(QStringLiteral("OTA phase"));
    }
    return OtaStatus{static_cast<OtaPhase>(phase), map.integer(1), map.integer(2), map.integer(3),
                     map.text(4)};
}

StatusSnapshot decodeStatusSnapshot(const PayloadMap& map)
{
    const PayloadValue* flagsValue = map.find(13);
    // Sixteen entries with distinct keys, all within 0 to 15, leave no key absent. The
    // dereferences of find below rely on that.
    bool keysInRange = map.size() == 16;
    for (const auto& [key, value] : map) {
        keysInRange = keysInRange && key >= 0 && key <= 15;
    }
    // Bit 0 is Wi-Fi online, bit 1 Link enabled, and the bits above hold the BLE MIDI status. The
    // limit 11 is binary 1011, status 2 with both bits set; 9 means status 2, online, Link not
    // enabled.
    if (!keysInRange || flagsValue == nullptr || !flagsValue->isInteger() ||
        flagsValue->toInteger() < 0 || flagsValue->toInteger() > 11) {
        throwProtocolError(QStringLiteral("status snapshot"));
    }
    const int64_t flags = flagsValue->toInteger();

    // Keys 0 to 12 make thirteen entries, so UsbStatus::fromMap takes the form with a policy and
    // checks the kinds and ranges.
    PayloadMap usbMap;
    for (int64_t key = 0; key <= 12; ++key) {
        usbMap.insert(key, *map.find(key));
    }
    StatusSnapshot snapshot;
    snapshot.usb = UsbStatus::fromMap(usbMap);
    snapshot.ble = bleMidiStatusFromIndex(flags >> 2);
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
    // The 32-bit range must hold first, since the loop sees only the low 32 bits. 0xD0 puts 13 in
    // output 1 and passes; 0xE0 puts 14 there and is refused.
    bool fieldsValid = cv >= 0 && cv <= 0xFFFFFFFFLL;
    for (int output = 0; fieldsValid && output < 8; ++output) {
        fieldsValid = ((cv >> (4 * output)) & 0xF) <= 13;
    }
    if (!fieldsValid) {
        throwProtocolError(QStringLiteral("cv_activity_mask"));
    }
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
    return ActivityRecord{0, midi};
}

int64_t decodeUsbPortCount(const PayloadMap& map)
{
    checkSchema(map, {Kind::integer});
    return map.integer(0);
}

} // namespace vesk
