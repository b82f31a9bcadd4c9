/*
 * Exercises the small records and request builders for Wi-Fi scans, BLE MIDI, CV calibration,
 * firmware images, USB host ports and gamepad learning. Helpers build integer-keyed reply maps;
 * decoders get well-formed and malformed ones, and refusals are compared by their reason text. The
 * later part runs the complete Wi-Fi scan against a scripted module on a manual clock, so retries
 * and the time limit are tested without real waiting. There the scan id from the start reply goes
 * into the page requests, and the cursor in a page selects the next one until it is 0.
 */
#include "core/models/ble_midi_state.h"
#include "core/models/cv_calibration.h"
#include "core/models/firmware_update.h"
#include "core/models/gamepad_learn.h"
#include "core/models/usb_host_port.h"
#include "core/models/wifi_scan.h"

#include "support/failure_text.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::errorOf;
using vesk::test::intMap;
using vesk::test::reasonOf;

namespace {

// Key 0 is the next cursor, followed by three keys per network: the first takes keys 1 to 3 (name,
// signal, secured), the second 4 to 6. `next` is not derived from the list, so a test can pair a
// page with a cursor that does not fit it.
PayloadMap wifiPage(int64_t next, std::initializer_list<WifiNetwork> networks)
{
    PayloadMap map{{0, PayloadValue::integer(next)}};
    int64_t key = 1;
    for (const auto& n : networks) {
        map.insert(key++, PayloadValue::text(n.ssid));
        map.insert(key++, PayloadValue::integer(n.rssi));
        map.insert(key++, PayloadValue::boolean(n.secured));
    }
    return map;
}

// An empty outputReady leaves key 7 out, giving the seven-entry form of the record. Values are not
// checked here, so refused states can be built as well.
PayloadMap bleState(bool central, int64_t phase, int64_t scanId, int64_t count,
                    std::optional<bool> outputReady)
{
    PayloadMap map{{0, PayloadValue::boolean(central)},
                   {1, PayloadValue::integer(phase)},
                   {2, PayloadValue::text(QStringLiteral("Keys"))},
                   {3, PayloadValue::integer(scanId)},
                   {4, PayloadValue::integer(count)},
                   {5, PayloadValue::boolean(false)},
                   {6, PayloadValue::boolean(true)}};
    if (outputReady) {
        map.insert(7, PayloadValue::boolean(*outputReady));
    }
    return map;
}

// Name, signal and suffix derive from the entry number: entry 2 is "Synth 2", -42 and 0x102. An
// entry lost, repeated or swapped between pages therefore shows up in the comparison.
PayloadMap blePage(int64_t next, int first, int count)
{
    PayloadMap map{{0, PayloadValue::integer(next)}};
    int64_t key = 1;
    for (int i = first; i < first + count; ++i) {
        map.insert(key++, PayloadValue::text(QStringLiteral("Synth %1").arg(i)));
        map.insert(key++, PayloadValue::integer(-40 - i));
        map.insert(key++, PayloadValue::integer(0x100 + i));
    }
    return map;
}

BleMidiState stateWith(int64_t scanId, int64_t count)
{
    BleMidiState s;
    s.scanId = scanId;
    s.count = count;
    return s;
}

// Byte i holds the low eight bits of i * 7, a pattern that repeats after 256 bytes. Neighbouring
// chunks of 248 bytes thus differ, and a swapped or repeated chunk spoils the reassembled image.
// Byte 0 is then replaced by `first`, which the image check looks at.
QByteArray image(qsizetype size, char first = char(0xE9))
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    // An empty image has no byte 0 to write.
    if (size > 0) {
        bytes[0] = first;
    }
    return bytes;
}

} // namespace

TEST(WifiScan, DecodesPagesAndChecksTheCursor)
{
    const WifiScanPage page = decodeWifiScanPage(
        wifiPage(2, {{QStringLiteral("Home"), -50, true}, {QStringLiteral("Cafe"), -70, false}}),
        0);
    EXPECT_EQ(page.nextCursor, 2);
    EXPECT_EQ(page.networks, (std::vector<WifiNetwork>{{QStringLiteral("Home"), -50, true},
                                                       {QStringLiteral("Cafe"), -70, false}}));
    // From cursor 22, a next cursor of 0 ends the list and 24 is still in range, while 25 is
    // refused below. A page may be empty and still move the cursor on.
    EXPECT_EQ(decodeWifiScanPage(wifiPage(0, {}), 22).nextCursor, 0);
    EXPECT_EQ(decodeWifiScanPage(wifiPage(24, {}), 22).nextCursor, 24);

    // A next cursor other than 0 must lie above the requested one. Accepting 2 after 2, or 1 after
    // 2, would let a scan read the same pages without end.
    EXPECT_EQ(reasonOf([] { decodeWifiScanPage(wifiPage(2, {}), 2); }), "wifi scan cursor");
    EXPECT_EQ(reasonOf([] { decodeWifiScanPage(wifiPage(1, {}), 2); }), "wifi scan cursor");
    EXPECT_EQ(reasonOf([] { decodeWifiScanPage(wifiPage(25, {}), 2); }), "wifi scan cursor");
    PayloadMap partial = wifiPage(0, {{QStringLiteral("Home"), -50, true}});
    // Without key 3 the network has a name and a signal but no secured flag, so the entry count no
    // longer fits one cursor plus three per network.
    partial.remove(3);
    EXPECT_EQ(reasonOf([&] { decodeWifiScanPage(partial, 0); }), "schema");
    // Four entries fit one network by count, but key 1 holds an integer where text belongs.
    EXPECT_EQ(reasonOf([] { decodeWifiScanPage(intMap({0, 1, 2, 3}), 0); }), "schema");

    EXPECT_EQ(decodeWifiScanId(intMap({17})), 17);
    EXPECT_EQ(reasonOf([] { decodeWifiScanId(intMap({17, 1})); }), "schema");
    EXPECT_EQ(wifiScanPageRequest(17, 4), intMap({17, 4}));
    EXPECT_EQ(wifiCredentialsRequest(QStringLiteral("Home"), QStringLiteral("secret")),
              (PayloadMap{{0, PayloadValue::text(QStringLiteral("Home"))},
                          {1, PayloadValue::text(QStringLiteral("secret"))}}));
    EXPECT_EQ(wifiDisconnectRequest(), (PayloadMap{{0, PayloadValue::boolean(false)}}));
}

TEST(WifiScan, WindowEndsOnCancelOrAfterSevenSeconds)
{
    // A start time other than 0 shows that the window counts from its construction and not from
    // the zero of the clock.
    vesk::test::ManualClock clock(5'000'000);
    const WifiScanWindow window(clock);
    bool cancelled = false;
    const auto isCancelled = [&] { return cancelled; };
    EXPECT_EQ(errorOf<VeskError>([&] { window.check(isCancelled); }), "ok");
    // One microsecond short of seven seconds still passes; the limit itself does not.
    clock.advanceMicros(6'999'999);
    EXPECT_EQ(errorOf<VeskError>([&] { window.check(isCancelled); }), "ok");
    clock.advanceMicros(1);
    EXPECT_EQ(errorOf<TimeoutError>([&] { window.check(isCancelled); }), "Wi-Fi scan timed out");
    // The window has expired by now too, so this also fixes the order of the checks: cancellation
    // is reported before the timeout.
    cancelled = true;
    EXPECT_EQ(errorOf<StateError>([&] { window.check(isCancelled); }),
              "Bad state: Wi-Fi scan cancelled");
}

TEST(BleMidiState, DecodesStateRecords)
{
    const BleMidiState s = decodeBleMidiState(bleState(true, 3, 9, 2, true));
    EXPECT_EQ(s.role, BleMidiRole::central);
    EXPECT_EQ(s.phase, BleMidiPhase::ready);
    EXPECT_EQ(s.name, "Keys");
    EXPECT_EQ(s.scanId, 9);
    EXPECT_EQ(s.count, 2);
    EXPECT_FALSE(s.storageError);
    EXPECT_TRUE(s.reconnect);
    EXPECT_TRUE(s.outputReady);
    // A missing key 7 reads as not ready.
    EXPECT_FALSE(decodeBleMidiState(bleState(false, 0, 0, 0, std::nullopt)).outputReady);
    EXPECT_EQ(decodeBleMidiState(bleState(false, 0, 0, 0, std::nullopt)).role,
              BleMidiRole::peripheral);
    EXPECT_EQ(toString(BleMidiPhase::closing), "BleMidiPhase.closing");

    PayloadMap intReady = bleState(false, 0, 0, 0, std::nullopt);
    intReady.insert(7, PayloadValue::integer(1));
    PayloadMap textScan = bleState(false, 0, 0, 0, std::nullopt);
    textScan.insert(3, PayloadValue::text(QStringLiteral("9")));
    struct Case {
        const char* name;
        PayloadMap map;
    };
    // Results need a scan to belong to, so a count of 3 with scan id 0 is refused; with scan id 4
    // it is the count of 13 that is too large. The refusals share one reason, hence the case name
    // in the failure output.
    const std::vector<Case> refused = {
        {"results without a scan", bleState(false, 1, 0, 3, std::nullopt)},
        {"13 results", bleState(false, 1, 4, 13, std::nullopt)},
        {"phase 7", bleState(false, 7, 0, 0, std::nullopt)},
        {"negative scan id", bleState(false, 0, -1, 0, std::nullopt)},
        {"key 7 not a bool", intReady},
        {"key 3 of the wrong kind", textScan},
        {"six entries", intMap({0, 0, 0, 0, 0, 0})},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(reasonOf([&] { decodeBleMidiState(c.map); }), "BLE MIDI state") << c.name;
    }
}

TEST(BleMidiState, ReadsTheScanListPageByPage)
{
    // 77 is the session in which the list is read. It is passed again with each page, so that a
    // page arriving under another session can be refused, and it is stored in the entries.
    BleMidiScanListReader reader(stateWith(9, 3), 77);
    ASSERT_TRUE(reader.needsMore());
    // The request holds the scan id and the offset of the first entry still wanted: 0 here, then
    // 2.
    EXPECT_EQ(reader.nextRequest(), intMap({9, 0}));
    reader.addPage(blePage(2, 0, 2), 77);
    EXPECT_EQ(reader.nextRequest(), intMap({9, 2}));
    // The last page must give 0 as next offset: two entries are held and this one makes three, the
    // count in the state.
    reader.addPage(blePage(0, 2, 1), 77);
    EXPECT_FALSE(reader.needsMore());
    ASSERT_EQ(reader.entries().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const BleMidiScanEntry& e = reader.entries()[static_cast<size_t>(i)];
        EXPECT_EQ(
            e, (BleMidiScanEntry{i, QStringLiteral("Synth %1").arg(i), -40 - i, 9, 77, 0x100 + i}));
    }

    EXPECT_FALSE(BleMidiScanListReader(stateWith(0, 0), 1).needsMore());
    // Entries are tied to a session, so the reader cannot be built without one.
    EXPECT_EQ(errorOf<StateError>([] { BleMidiScanListReader(stateWith(9, 3), std::nullopt); }),
              "Bad state: Identify the device first");

    struct Case {
        const char* name;
        PayloadMap page;
        std::optional<int64_t> session;
    };
    PayloadMap wrongKind = blePage(0, 0, 3);
    wrongKind.insert(3, PayloadValue::text(QStringLiteral("x")));
    // With a count of 3, two entries and next offset 0 end too early, while three entries and next
    // offset 3 fail to say that the list has ended. Key 3, changed in `wrongKind`, is the suffix
    // of the first entry.
    const std::vector<Case> refused = {
        {"next offset 0 before the end", blePage(0, 0, 2), 77},
        {"next offset at the end", blePage(3, 0, 3), 77},
        {"more than the count", blePage(0, 0, 4), 77},
        {"empty page", blePage(0, 0, 0), 77},
        {"session changed", blePage(0, 0, 3), 78},
        {"session forgotten", blePage(0, 0, 3), std::nullopt},
        {"suffix of the wrong kind", wrongKind, 77},
    };
    for (const auto& c : refused) {
        // A new reader per case keeps one refused page from influencing the next case.
        BleMidiScanListReader fresh(stateWith(9, 3), 77);
        EXPECT_EQ(reasonOf([&] { fresh.addPage(c.page, c.session); }), "BLE MIDI page") << c.name;
    }
}

TEST(BleMidiState, OperationRequests)
{
    EXPECT_EQ(bleMidiRoleRequest(BleMidiRole::peripheral), intMap({1}));
    EXPECT_EQ(bleMidiRoleRequest(BleMidiRole::central), intMap({2}));
    EXPECT_EQ(bleMidiStartScanRequest(), intMap({3}));
    EXPECT_EQ(bleMidiStopScanRequest(), intMap({4}));
    EXPECT_EQ(bleMidiDisconnectRequest(), intMap({6}));

    // The entry has index 2, scan id 9 and session 77. Index and scan id go into the request at
    // keys 3 and 1; the session is compared but not sent.
    const BleMidiScanEntry entry{2, QStringLiteral("Synth"), -50, 9, 77, 1};
    EXPECT_EQ(bleMidiConnectRequest(entry, 77), (PayloadMap{{0, PayloadValue::integer(5)},
                                                            {1, PayloadValue::integer(9)},
                                                            {3, PayloadValue::integer(2)}}));
    // A changed session and a forgotten one are refused alike. The exception comes from building
    // the request, before a module is involved, and has code 8 with no details.
    for (std::optional<int64_t> session : {std::optional<int64_t>(78), std::optional<int64_t>()}) {
        try {
            bleMidiConnectRequest(entry, session);
            // Reached when nothing was thrown; without this line an accepted stale entry would
            // pass unnoticed.
            ADD_FAILURE() << "stale entry accepted";
        } catch (const CommandException& e) {
            EXPECT_EQ(e.code(), 8);
            EXPECT_TRUE(e.details().isEmpty());
        }
    }
}

TEST(CvCalibration, RequestsCarryOnlyWhatIsGiven)
{
    EXPECT_EQ(cvCalibrationRequest(CvCalibrationAction::begin, {}, {}, {}), intMap({0}));
    // The token goes to key 1, the step to key 3 and the measured value to key 4. An argument left
    // empty leaves out its key, so cancelling run 31 sends just keys 0 and 1.
    EXPECT_EQ(cvCalibrationRequest(CvCalibrationAction::measure, -4998, 5, 31),
              (PayloadMap{{0, PayloadValue::integer(1)},
                          {1, PayloadValue::integer(31)},
                          {3, PayloadValue::integer(5)},
                          {4, PayloadValue::integer(-4998)}}));
    EXPECT_EQ(cvCalibrationRequest(CvCalibrationAction::cancel, {}, {}, 31),
              (PayloadMap{{0, PayloadValue::integer(3)}, {1, PayloadValue::integer(31)}}));

    // The reply holds the token and then the step, while the record lists the step first. The last
    // two arguments are the step just measured and the token of the run; both are empty for begin.
    EXPECT_EQ(decodeCvCalibrationProgress(intMap({31, 0}), {}, {}), (CvCalibrationProgress{0, 31}));
    EXPECT_EQ(decodeCvCalibrationProgress(intMap({31, 6}), 5, 31), (CvCalibrationProgress{6, 31}));
    EXPECT_EQ(decodeCvCalibrationProgress(intMap({31, 24}), 23, 31).step, 24);

    struct Case {
        const char* name;
        PayloadMap reply;
        std::optional<int64_t> step;
        std::optional<int64_t> token;
    };
    PayloadMap boolStep = intMap({31});
    boolStep.insert(1, PayloadValue::boolean(true));
    // After step 5 was measured the reply must move on, so 5 again is refused, and token 32 does
    // not belong to run 31. Token 0 is refused even for begin, where there is no earlier token to
    // compare. Step 25 is one past the highest accepted step.
    const std::vector<Case> refused = {
        {"measure answered with the same step", intMap({31, 5}), 5, 31},
        {"begin answered with token 0", intMap({0, 0}), {}, {}},
        {"another run's token", intMap({32, 6}), 5, 31},
        {"step 25", intMap({31, 25}), {}, {}},
        {"negative step", intMap({31, -1}), {}, {}},
        {"three entries", intMap({31, 0, 0}), {}, {}},
        {"step not an integer", boolStep, {}, {}},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(reasonOf([&] { decodeCvCalibrationProgress(c.reply, c.step, c.token); }),
                  "calibration progress")
            << c.name;
    }
}

TEST(FirmwareImage, ChecksTheImage)
{
    const QString text = QStringLiteral("Select a signed QV Vesk application .bin.");
    // Accepted sizes run from 288 to 4'194'304 bytes, both included, and the first byte must be
    // 0xE9. Failures of size and of first byte give the same text.
    EXPECT_EQ(errorOf<FormatError>([] { checkFirmwareImage(image(287)); }), text);
    EXPECT_EQ(errorOf<FormatError>([] { checkFirmwareImage(image(0)); }), text);
    EXPECT_EQ(errorOf<FormatError>([] { checkFirmwareImage(image(1000, 0x00)); }), text);
    EXPECT_EQ(errorOf<FormatError>([] { checkFirmwareImage(image(4'194'305)); }), text);
    EXPECT_EQ(errorOf<FormatError>([] { checkFirmwareImage(image(288)); }), "ok");
    EXPECT_EQ(errorOf<FormatError>([] { checkFirmwareImage(image(4'194'304)); }), "ok");
    // Creating the chunker applies the same check, so sending cannot begin with a refused image.
    EXPECT_EQ(errorOf<FormatError>([] { FirmwareChunker chunker(image(100)); }), text);
}

TEST(FirmwareImage, SendsChunksWithHeaderAndReportsProgress)
{
    const QByteArray bytes = image(1000);
    FirmwareChunker chunker(bytes);
    std::vector<qsizetype> offsets;
    std::vector<qsizetype> sizes;
    std::vector<int> progress;
    QByteArray reassembled;
    while (!chunker.done()) {
        const QByteArray chunk = chunker.nextChunk();
        // ASSERT leaves the test here, because le32 would read past the end of a chunk shorter
        // than its header.
        ASSERT_GE(chunk.size(), 8);
        // Reads four bytes, lowest first. The cast to uint8_t matters where char is signed: 1000
        // is stored as E8 03 00 00, and E8 would otherwise be widened with one bits and spoil the
        // upper bytes.
        const auto le32 = [&](int at) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) {
                v = (v << 8) | static_cast<uint8_t>(chunk[at + i]);
            }
            return static_cast<qsizetype>(v);
        };
        // The header gives the size of the whole image at byte 0 and the offset of this chunk at
        // byte 4; up to 248 image bytes follow.
        EXPECT_EQ(le32(0), 1000);
        offsets.push_back(le32(4));
        sizes.push_back(chunk.size() - 8);
        reassembled += chunk.mid(8);
        if (auto p = chunker.progress()) {
            progress.push_back(*p);
        }
    }
    EXPECT_EQ(offsets, (std::vector<qsizetype>{0, 248, 496, 744, 992}));
    EXPECT_EQ(sizes, (std::vector<qsizetype>{248, 248, 248, 248, 8}));
    // Percentages are rounded down: 248 of 1000 bytes give 24 and 992 give 99, so 100 appears
    // after the last 8 bytes.
    EXPECT_EQ(progress, (std::vector<int>{24, 49, 74, 99, 100}));
    EXPECT_EQ(reassembled, bytes);

    // A large image reports each percent once, not once per chunk; its first chunk reports 0.
    FirmwareChunker large(image(100'000));
    std::vector<int> reported;
    int chunks = 0;
    while (!large.done()) {
        large.nextChunk();
        ++chunks;
        if (auto p = large.progress()) {
            reported.push_back(*p);
        }
    }
    // 403 full chunks hold 99'944 bytes, and one more carries the remaining 56.
    EXPECT_EQ(chunks, 404);
    // 0 to 100 make 101 reports. ASSERT guards front() and back(), which must not be called on an
    // empty vector.
    ASSERT_EQ(reported.size(), 101u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
}

TEST(FirmwareUpdate, WifiUpdateRequests)
{
    EXPECT_EQ(wifiUpdateRequest(false, std::nullopt),
              (PayloadMap{{0, PayloadValue::boolean(false)}}));
    EXPECT_EQ(wifiUpdateRequest(true, QStringLiteral("1.0.9")),
              (PayloadMap{{0, PayloadValue::boolean(true)},
                          {1, PayloadValue::text(QStringLiteral("1.0.9"))}}));
    EXPECT_EQ(otaRestartConfirmRequest(), (PayloadMap{{0, PayloadValue::boolean(true)}}));
}

TEST(UsbHostPort, SelectsAPortOfTheAttachedDevice)
{
    // The vendor id fills the upper 16 bits and the product id the lower 16. The largest pair
    // takes 32 bits, so the value needs a 64-bit integer to stay positive.
    EXPECT_EQ(usbHostPortRequest(1, 2, 0x1234, 0xABCD), intMap({1, 0x1234ABCDLL}));
    EXPECT_EQ(usbHostPortRequest(0, 1, 0xFFFF, 0xFFFF), intMap({0, 0xFFFFFFFFLL}));
    // Ports count from 0, so port 1 of 1 is out of range and a count of 0 leaves no valid port.
    // Both ids must lie within 0 to 0xFFFF.
    for (auto [port, count, vid, pid] : std::vector<std::array<int64_t, 4>>{
             {1, 1, 1, 1}, {0, 0, 1, 1}, {-1, 2, 1, 1}, {0, 1, 0x10000, 1}, {0, 1, 1, -1}}) {
        EXPECT_EQ(errorOf<RangeError>([&] { usbHostPortRequest(port, count, vid, pid); }),
                  "Invalid value")
            << port << " " << count;
    }
}

TEST(GamepadLearn, RequestsAndToken)
{
    EXPECT_EQ(gamepadLearnStartRequest(), intMap({3, 0}));
    EXPECT_EQ(gamepadLearnLegacyStartRequest(), intMap({1, 0}));
    // Stopping names the run by its token; the start forms send 0 in that place.
    EXPECT_EQ(gamepadLearnStopRequest(42), intMap({0, 42}));
    EXPECT_EQ(decodeGamepadLearnToken(intMap({42})), 42);
    EXPECT_EQ(reasonOf([] { decodeGamepadLearnToken(intMap({42, 1})); }), "schema");
    EXPECT_EQ(reasonOf([] { decodeGamepadLearnToken({}); }), "schema");
}

namespace {

// A module scripted reply by reply; records when each request arrived (virtual µs).
class ScriptedWifi final : public WifiScanRequests {
public:
    // A status other than 0 makes the request throw, and the map is then ignored.
    struct Reply {
        int status = 0;
        PayloadMap map;
    };
    ScriptedWifi(const Clock& clock, std::vector<Reply> replies)
        : _clock(clock), _replies(std::move(replies))
    {}

    QCoro::Task<PayloadMap> startWifiScan() override
    {
        // Logged before next(), so that refused requests are recorded too and onRequest finds the
        // current request already in the log.
        log.push_back({10, _clock.nowMicros() / 1000, {}});
        co_return next();
    }
    QCoro::Task<PayloadMap> readWifiScanPage(PayloadMap request) override
    {
        log.push_back({11, _clock.nowMicros() / 1000, request});
        co_return next();
    }

    struct Sent {
        int command;
        // Virtual time in whole milliseconds; the division of the clock value drops the rest.
        int64_t atMs;
        PayloadMap request;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> log;
    // Optional hook, run before the reply is chosen.
    std::function<void()> onRequest;

private:
    PayloadMap next()
    {
        if (onRequest) {
            onRequest();
        }
        // Code 4 is the busy answer that the scan retries, so a used-up script acts like a module
        // that stays busy.
        if (_replies.empty()) {
            throw CommandException(4);
        }
        Reply r = _replies.front();
        _replies.erase(_replies.begin());
        if (r.status != 0) {
            throw CommandException(r.status);
        }
        return r.map;
    }
    // Held by reference, so the clock must outlive the module; the tests declare it first.
    const Clock& _clock;
    std::vector<Reply> _replies;
};

ScriptedWifi::Reply ok(PayloadMap map)
{
    return {0, std::move(map)};
}

ScriptedWifi::Reply status(int code)
{
    return {code, {}};
}

// Runs a scan with `first` answering the start request and `more` the requests after it, then
// turns the outcome into text: the reason of a ProtocolException, the message of another
// VeskError, or "ok". An empty isCancelled means that the scan is not cancelled.
QString scanError(ScriptedWifi::Reply first, std::vector<ScriptedWifi::Reply> more = {},
                  std::function<bool()> isCancelled = {})
{
    vesk::test::ManualClock clock;
    more.insert(more.begin(), first);
    auto module = std::make_shared<ScriptedWifi>(clock, more);
    try {
        vesk::test::runTask(scanWifiNetworks(module, clock, isCancelled), clock);
    } catch (const ProtocolException& e) {
        return e.reason();
    } catch (const VeskError& e) {
        return e.text();
    }
    return QStringLiteral("ok");
}

} // namespace

TEST(WifiScanRun, RetriesBusyRequestsAndReadsEveryPage)
{
    vesk::test::ManualClock clock;
    const WifiNetwork home{QStringLiteral("Home"), -50, true};
    const WifiNetwork cafe{QStringLiteral("Cafe"), -70, false};
    auto module = std::make_shared<ScriptedWifi>(
        clock, std::vector<ScriptedWifi::Reply>{status(4), status(4), status(4), ok(intMap({17})),
                                                ok(wifiPage(1, {home})), status(4),
                                                ok(wifiPage(0, {cafe}))});
    const auto networks = vesk::test::runTask(scanWifiNetworks(module, clock, {}), clock);
    EXPECT_EQ(networks, (std::vector<WifiNetwork>{home, cafe}));
    using Sent = ScriptedWifi::Sent;
    // A busy answer is retried after 300 ms with the same request: the start goes out at 0, 300,
    // 600 and 900 ms, and the page at cursor 1 at 900 and 1200 ms. After a successful answer the
    // next request follows without delay.
    EXPECT_EQ(module->log, (std::vector<Sent>{{10, 0, {}},
                                              {10, 300, {}},
                                              {10, 600, {}},
                                              {10, 900, {}},
                                              {11, 900, intMap({17, 0})},
                                              {11, 900, intMap({17, 1})},
                                              {11, 1200, intMap({17, 1})}}));
}

TEST(WifiScanRun, EndsWithTheRightError)
{
    // Codes 2 and 6 end the scan at once, unlike the busy code 4; for 2 the message becomes advice
    // to the user.
    EXPECT_EQ(scanError(status(2)), "Update firmware to configure Wi-Fi");
    EXPECT_EQ(scanError(status(6)), "Module error (code 6).");
    EXPECT_EQ(scanError(ok(intMap({17, 1}))), "schema");
    // The module stays busy: the window closes after 7 s of virtual time.
    EXPECT_EQ(scanError(status(4)), "Wi-Fi scan timed out");
    // The first page leads to cursor 3 and the page read there names 3 again, so the scan would
    // not advance.
    EXPECT_EQ(scanError(ok(intMap({17})), {ok(wifiPage(3, {})), ok(wifiPage(3, {}))}),
              "wifi scan cursor");
    EXPECT_EQ(scanError(ok(intMap({17})), {ok(wifiPage(25, {}))}), "wifi scan cursor");
    EXPECT_EQ(scanError(ok(intMap({17})), {}, [] { return true; }),
              "Bad state: Wi-Fi scan cancelled");
}

TEST(WifiScanRun, CancellationIsSeenAfterARequest)
{
    vesk::test::ManualClock clock;
    auto module = std::make_shared<ScriptedWifi>(
        clock, std::vector<ScriptedWifi::Reply>{ok(intMap({17})), ok(wifiPage(2, {})),
                                                ok(wifiPage(0, {}))});
    bool cancelled = false;
    // The flag is set while the second request, the first page, is being answered. A third request
    // would set it back to false, so a scan that carried on would finish normally and fail this
    // test.
    module->onRequest = [&] { cancelled = module->log.size() == 2; };
    EXPECT_EQ(errorOf<StateError>([&] {
                  vesk::test::runTask(scanWifiNetworks(module, clock, [&] { return cancelled; }),
                                      clock);
              }),
              "Bad state: Wi-Fi scan cancelled");
    EXPECT_EQ(module->log.size(), 2u);
}
