// Any payload, decoded as a map, given to every decoder of the module's records: each either
// makes a record that keeps its own rules or refuses with ProtocolException, and the combined
// status agrees with the records it is made of.
#include "core/models/cv_assignment.h"
#include "core/models/device.h"
#include "core/protocol/control_codec.h"
#include "core/protocol/protocol_errors.h"

#include <cstdlib>

using namespace vesk;

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

template <typename Decode> void tryDecode(Decode decode)
{
    try {
        decode();
    } catch (const ProtocolException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PayloadMap map;
    try {
        map =
            decodePayloadMap(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ProtocolException&) {
        return 0;
    }
    tryDecode([&] { check(DeviceInfo::fromMap(map).sessionId > 0); });
    tryDecode([&] {
        const DeviceCapabilities caps = DeviceCapabilities::fromMap(map);
        check(caps.minCvMv <= caps.maxCvMv && caps.maxPayloadBytes >= 1 &&
              caps.maxPayloadBytes <= maxPayloadLength);
    });
    tryDecode([&] { LinkStatus::fromMap(map); });
    tryDecode([&] {
        const UsbStatus usb = UsbStatus::fromMap(map);
        check(usb.role >= 0 && usb.role <= 2 && usb.policy >= 1 && usb.policy <= 3);
    });
    tryDecode([&] { bleMidiStatusFromMap(map); });
    tryDecode([&] { check(toString(decodeOtaStatus(map).phase).startsWith(u"OtaPhase.")); });
    tryDecode([&] {
        const StatusSnapshot status = decodeStatusSnapshot(map);
        check(toString(status.ble).startsWith(u"BleMidiStatus."));
        PayloadMap usbPart;
        for (int64_t key = 0; key <= 12; ++key) {
            usbPart.insert(key, *map.find(key));
        }
        check(UsbStatus::fromMap(usbPart) == status.usb);
    });
    tryDecode([&] {
        const ActivityRecord activity = decodeActivity(map);
        check(activity.midi >= 0 && activity.midi <= 63 && activity.cv >= 0);
    });
    tryDecode([&] { decodeLegacyActivity(map); });
    tryDecode([&] { decodeUsbPortCount(map); });
    tryDecode([&] {
        const ConfigSnapshot config = decodeConfigSnapshot(map);
        check(config.schemaVersion >= 1 && config.schemaVersion <= newestConfigSchema &&
              isClockRatio(config.clockRatio) && config.midiInputs >= 0 && config.midiInputs <= 7);
    });
    for (const bool withVoltage : {false, true}) {
        tryDecode([&] {
            for (const CvAssignment& a : CvAssignment::decode(map, withVoltage)) {
                check(fromWord(encodeWord(a), secondWord(a)) == a);
            }
        });
    }
    return 0;
}
