// Any payload, decoded as a map, given to every decoder of the module's records: each either
// makes a record that keeps its own rules or refuses with ProtocolException, and a combined
// record agrees with the records it is made of.
#include "core/models/ble_midi_state.h"
#include "core/models/config_snapshot.h"
#include "core/models/cv_assignment.h"
#include "core/models/cv_calibration.h"
#include "core/models/cv_stream.h"
#include "core/models/device_info.h"
#include "core/models/gamepad_learn.h"
#include "core/models/midi_monitor.h"
#include "core/models/wifi_scan.h"
#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <cstdlib>
#include <limits>
#include <optional>

using namespace vesk;

namespace {

// Aborts instead of throwing, so tryDecode cannot mistake a broken rule for a refusal, and the
// check stays active in builds that drop assert.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// False when the decoder refused.
template <typename Decode> bool tryDecode(Decode decode)
{
    // Only ProtocolException counts as a refusal. Any other exception passes through and ends the
    // run as a finding.
    try {
        decode();
        return true;
    } catch (const ProtocolException&) {
        return false;
    }
}

// Copies keys 0 to count - 1 and skips the ones the map lacks, so the result may hold fewer than
// count entries. It is used to cut out the part of a combined record that has a decoder of its
// own.
PayloadMap firstEntries(const PayloadMap& map, int64_t count)
{
    PayloadMap part;
    for (int64_t key = 0; key < count; ++key) {
        if (const PayloadValue* value = map.find(key)) {
            part.insert(key, *value);
        }
    }
    return part;
}

void checkSingleIntegers(const PayloadMap& map)
{
    // Both token decoders share one rule: the map has a single entry, an integer under key 0, and
    // the token is that integer unchanged.
    const auto isToken = [&](int64_t token) {
        check(map.size() == 1 && map.find(0)->isInteger() && token == map.integer(0));
    };
    tryDecode([&] { isToken(decodeGamepadLearnToken(map)); });
    tryDecode([&] { isToken(decodeWifiScanId(map)); });
}

void checkMonitorBatch(const PayloadMap& map)
{
    std::optional<MidiMonitorBatch> plain;
    // The result is kept outside the lambda for the comparison below. It stays empty when the
    // decoder refuses, which is itself an outcome to compare.
    tryDecode([&] {
        plain = decodeMidiMonitorBatch(map, false);
        // With captures switched off, neither a binding nor a pair word may appear, whatever the
        // map holds.
        check(!plain->binding && !plain->pairWord && plain->cursor >= 0 && plain->latest >= 0 &&
              plain->lost >= 0 && plain->events.size() <= size_t(midiMonitorMaxEvents));
        for (const MidiMonitorEvent& event : plain->events) {
            check(event.stamp >= 0 && isValidMonitorMessage(event.message));
        }
    });
    // A gamepad capture never takes the place of an event batch.
    std::optional<MidiMonitorBatch> withCapture;
    // Decodes the same map again, this time with captures allowed.
    tryDecode([&] { withCapture = decodeMidiMonitorBatch(map, true); });
    if (withCapture && withCapture->binding) {
        // A map read as a capture must have been refused by the plain decode. It carries no
        // events, and its pair word is present exactly when the map has three entries.
        check(!plain && withCapture->events.empty() &&
              withCapture->pairWord.has_value() == (map.size() == 3));
    } else {
        // Without a binding the flag must make no difference: both calls give equal batches, or
        // both refuse and leave two empty optionals, which compare equal.
        check(withCapture == plain);
    }
}

void checkBleMidiState(const PayloadMap& map)
{
    tryDecode([&] {
        const BleMidiState state = decodeBleMidiState(map);
        // A list with entries needs a nonzero scan id, while an empty list may have id 0. The
        // output can be reported ready only by a map of eight entries.
        check(toString(state.phase).startsWith(u"BleMidiPhase.") && state.count >= 0 &&
              state.count <= bleMidiMaxScanEntries && state.scanId >= 0 &&
              (state.count == 0 || state.scanId != 0) && (!state.outputReady || map.size() == 8));
    });
}

// The map as the next page of scan lists of several lengths, read from the start or after a
// first page of two entries.
void checkBleMidiScanPage(const PayloadMap& map)
{
    constexpr int64_t session = 7;
    constexpr int64_t scanId = 3;
    for (const int64_t count : {int64_t{1}, int64_t{5}, bleMidiMaxScanEntries}) {
        for (const int64_t held : {int64_t{0}, int64_t{2}}) {
            // A first page may not already fill the list: with count 1, the case of two held
            // entries is skipped.
            if (held >= count) {
                continue;
            }
            BleMidiState state;
            state.count = count;
            state.scanId = scanId;
            BleMidiScanListReader reader(state, session);
            if (held > 0) {
                // Key 0 holds the next cursor and each entry takes three keys after it. For two
                // held entries the cursor is 2, entry 0 uses keys 1 to 3 and entry 1 uses keys 4
                // to 6.
                PayloadMap first{{0, PayloadValue::integer(held)}};
                for (int64_t i = 0; i < held; ++i) {
                    first.insert(1 + 3 * i, PayloadValue::text(QStringLiteral("Keys")));
                    first.insert(2 + 3 * i, PayloadValue::integer(-60));
                    first.insert(3 + 3 * i, PayloadValue::integer(i));
                }
                // This page is well formed, so it is added outside tryDecode: a refusal here
                // escapes and ends the run.
                reader.addPage(first, session);
            }
            // A page from another session must be refused whatever it holds. The attempt is made
            // on a copy, so it cannot disturb the reader used next.
            BleMidiScanListReader restarted = reader;
            check(!tryDecode([&] { restarted.addPage(map, session + 1); }));
            if (!tryDecode([&] { reader.addPage(map, session); })) {
                continue;
            }
            const auto& entries = reader.entries();
            // An accepted page brings at least one new entry and never takes the list past the
            // announced count.
            check(int64_t(entries.size()) > held && int64_t(entries.size()) <= count);
            for (size_t i = 0; i < entries.size(); ++i) {
                // Indices run on from 0 across both pages without gaps, and each entry carries the
                // scan and session the reader was made with.
                check(entries[i].index == int64_t(i) && entries[i].scanId == scanId &&
                      entries[i].sessionId == session);
            }
            // The module's next cursor is the one asked for next, and 0 ends the list.
            check(reader.needsMore() == (map.integer(0) != 0));
            check(!reader.needsMore() || reader.nextRequest().integer(1) == map.integer(0));
        }
    }
}

void checkWifiScanPage(const PayloadMap& map)
{
    // A later cursor only narrows which next cursors are accepted.
    std::optional<WifiScanPage> fromStart;
    // Cursor 0 has to come first, because its page is the reference for the later ones.
    for (const int64_t cursor : {int64_t{0}, int64_t{1}, int64_t{12}, int64_t{23}, int64_t{24}}) {
        tryDecode([&] {
            const WifiScanPage page = decodeWifiScanPage(map, cursor);
            if (cursor == 0) {
                fromStart = page;
            }
            // The next cursor is either 0 or strictly ahead of the current one, so following it
            // cannot loop.
            check(page.nextCursor == 0 ||
                  (page.nextCursor > cursor && page.nextCursor <= wifiScanMaxCursor));
            // One entry is the next cursor and each network takes three: a map of 7 entries holds
            // (7 - 1) / 3 = 2 networks.
            check(page.networks.size() == (map.size() - 1) / 3);
            // If a later cursor accepts a map that cursor 0 refused, fromStart is empty and the
            // check fails.
            check(fromStart && fromStart->nextCursor == page.nextCursor &&
                  fromStart->networks == page.networks);
        });
    }
}

void checkCvStream(const PayloadMap& map)
{
    tryDecode([&] {
        decodeCvStreamRecord(map);
        check(map.size() == 3);
    });
    tryDecode([&] {
        const CvStreamStatus status = decodeCvStreamStatus(map);
        check(status.tick >= std::numeric_limits<int32_t>::min() &&
              status.tick <= std::numeric_limits<int32_t>::max());
        // A status begins with a stream record in keys 0 to 2, so decoding those alone is compared
        // with the stream inside the status.
        check(decodeCvStreamRecord(firstEntries(map, 3)) == status.stream);
        if (const auto position = syncPosition(status)) {
            check(position->offset >= -0.5 && position->offset <= 0.5);
        }
        // A status compared with itself must not look like a restart.
        check(!syncRestarted(status, status, true));
    });
}

void checkCalibrationProgress(const PayloadMap& map)
{
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    const std::optional<int64_t> none;
    // An empty field means no expectation. The extreme values try the comparisons at the ends of
    // the integer range. No valid progress can match a lowest token or a highest step, so a map
    // accepted for those rows fails the checks below.
    const struct {
        std::optional<int64_t> step;
        std::optional<int64_t> token;
    } expectations[] = {{none, none}, {0, 1}, {23, highest}, {lowest, lowest}, {highest, none}};
    for (const auto& expected : expectations) {
        tryDecode([&] {
            const CvCalibrationProgress progress =
                decodeCvCalibrationProgress(map, expected.step, expected.token);
            check(progress.token > 0 && progress.step >= 0 &&
                  progress.step <= cvCalibrationMaxStep);
            check(!expected.token || progress.token == *expected.token);
            // The reported step is one past the expected one: expecting 0 means receiving 1.
            // Subtracting from the received step, already known to be at least 0, avoids the
            // overflow that adding 1 to the highest expected step would cause.
            check(!expected.step || progress.step - 1 == *expected.step);
        });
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
        // Bytes that are no map at all have nothing to offer the record decoders.
        return 0;
    }
    tryDecode([&] { check(DeviceInfo::fromMap(map).sessionId > 0); });
    tryDecode([&] {
        const DeviceCapabilities caps = DeviceCapabilities::fromMap(map);
        check(caps.minCvMv <= caps.maxCvMv && caps.maxPayloadBytes >= 1 &&
              caps.maxPayloadBytes <= maxPayloadLength);
    });
    // The result is dropped here and in the similar calls below: the only demand is that nothing
    // but ProtocolException comes out.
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
        // The first 13 entries of a status snapshot are laid out as a USB status, so both ways of
        // reading them are compared.
        check(UsbStatus::fromMap(firstEntries(map, 13)) == status.usb);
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
                // Each assignment is packed into its two words and unpacked again, and must come
                // back equal, with and without the voltage field.
                check(fromWord(encodeWord(a), secondWord(a)) == a);
            }
        });
    }
    checkSingleIntegers(map);
    checkMonitorBatch(map);
    checkBleMidiState(map);
    checkBleMidiScanPage(map);
    checkWifiScanPage(map);
    checkCvStream(map);
    checkCalibrationProgress(map);
    return 0;
}
