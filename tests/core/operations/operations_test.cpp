/*
 * Runs the CV, MIDI, gamepad, firmware, calibration, USB and Wi-Fi operations against a scripted
 * module instead of hardware. A test queues replies or sets standing ones, drives the operation's
 * coroutine to its end with runTask, then compares the result, the recorded requests and the
 * support flags. A command with no scripted reply is refused with status 2, so leaving one out is
 * how a test plays a module that lacks it. State carries over between calls on one module, so the
 * order of calls within a test matters. failureOf turns expected errors into strings.
 */
#include "core/models/cv_stream.h"
#include "core/operations/auxiliary_operations.h"
#include "core/operations/cv_operations.h"

#include "core/operations/scripted_module.h"
#include "support/failure_text.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace vesk;
using vesk::test::intMap;
using vesk::test::runTask;
using vesk::test::ScriptedModule;
using vesk::test::words;

namespace {

CvAssignment gate(int64_t inputs = 1)
{
    CvAssignment a;
    a.event = CvEvent::noteGate;
    a.inputs = inputs;
    return a;
}

// Sticks made here differ in the HID word alone, so two of them share hidExtra, as the stick pairs
// in the assign test do.
CvAssignment stick(int64_t word)
{
    CvAssignment a;
    a.event = CvEvent::hidStick;
    a.hidWord = word;
    a.hidExtra = 0x045E028E;
    return a;
}

// Puts a default gate on the given outputs and leaves the rest unassigned: listWith({1, 6}) has
// assignments at indexes 1 and 6. An index must be below cvOutputCount, since nothing checks it
// here.
std::vector<CvAssignment> listWith(std::initializer_list<int> taken)
{
    std::vector<CvAssignment> list(cvOutputCount, unassignedCvAssignment);
    for (int o : taken) {
        list[static_cast<size_t>(o)] = gate();
    }
    return list;
}

// Runs a task and gives its failure as one string: the bare reason of a ProtocolException, "code
// N" for a CommandException, the text of another VeskError, or "ok". CommandException is itself a
// VeskError, so its handler has to stand before the general one; otherwise a refusal would come
// back as message text and comparisons with "code 7" would fail. Other exception types pass
// through and fail the test.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const ProtocolException& e) {
        return e.reason();
    } catch (const CommandException& e) {
        return QStringLiteral("code %1").arg(e.code());
    } catch (const VeskError& e) {
        return e.text();
    }
    return QStringLiteral("ok");
}

} // namespace

// Support is found by trying the read commands 31, 21, 18 and 15 in that order and keeping the
// first that answers. With a standing reply for 18 alone, 31 and 21 are refused with status 2 and
// 18 settles the flags.
TEST(CvAssignmentOperations, ReadNegotiatesOncePerConnection)
{
    auto module = std::make_shared<ScriptedModule>();
    module->standing(Command::readCvRanges, words(listWith({2}), true));
    const auto first = runTask(readCvAssignments(module));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, listWith({2}));
    EXPECT_EQ(module->commands(), (std::vector<int>{31, 21, 18}));
    EXPECT_EQ(module->support, (CvAssignmentSupport{false, false, true}));
    // The flags are stored on the module now, so the second read adds a single 18 to the three
    // requests already recorded.
    runTask(readCvAssignments(module));
    EXPECT_EQ(module->commands(), (std::vector<int>{31, 21, 18, 18}));

    // With nothing scripted all four reads are refused, and the result is an empty optional rather
    // than an error.
    auto bare = std::make_shared<ScriptedModule>();
    EXPECT_EQ(runTask(readCvAssignments(bare)), std::nullopt);
    EXPECT_EQ(bare->commands(), (std::vector<int>{31, 21, 18, 15}));

    // A refusal other than "unknown command" is an error, not a step down.
    auto busy = std::make_shared<ScriptedModule>();
    busy->queue(Command::readCvGamepad, {4, {}});
    EXPECT_EQ(failureOf(readCvAssignments(busy)), "code 4");
    // The default flags are still in place, so a refusal of this kind is not remembered as lack of
    // support.
    EXPECT_EQ(busy->support, CvAssignmentSupport{});
}

TEST(CvAssignmentOperations, WriteSettlesSupportThenPicksTheCommand)
{
    auto module = std::make_shared<ScriptedModule>();
    module->standing(Command::readCvVoices, words(listWith({}), true));
    module->standing(Command::writeCvVoices, words(listWith({3}), true));
    CvAssignment voiced = gate();
    voiced.voice = 2;
    const auto list = runTask(writeCvAssignment(module, 3, voiced, std::nullopt));
    EXPECT_EQ(list, listWith({3}));
    // 0 is the identify call. 31 is refused and 21 answers, which settles on the voices commands,
    // so the write goes out as 22.
    EXPECT_EQ(module->commands(), (std::vector<int>{0, 31, 21, 22}));
    const auto& write = module->sent.back();
    EXPECT_TRUE(write.session);
    // The whole map is compared, so an extra key would fail too. Key 0 names the output, key 1
    // holds the assignment's word, and key 4 is sent even though its value is 0.
    EXPECT_EQ(write.map, (PayloadMap{{0, PayloadValue::integer(3)},
                                     {1, PayloadValue::integer(encodeWord(voiced))},
                                     {4, PayloadValue::integer(0)}}));

    // Settled flags are not asked again; a gamepad write on this module fails before sending.
    EXPECT_EQ(failureOf(writeCvAssignment(module, 0, stick(0x80000012LL), std::nullopt)),
              "USB gamepad mapping requires newer firmware.");
    EXPECT_EQ(module->sent.size(), 4u);

    // Output 7 together with a second assignment is turned down on its arguments, before identify
    // or a support read goes out.
    auto fresh = std::make_shared<ScriptedModule>();
    EXPECT_EQ(failureOf(writeCvAssignment(fresh, 7, gate(), gate())), "Invalid value");
    EXPECT_TRUE(fresh->sent.empty());
}

TEST(CvAssignmentOperations, ClearWritesPairsThatHoldSomething)
{
    auto module = std::make_shared<ScriptedModule>();
    // Settling the flags by hand skips the negotiation, so the sole read is command 15.
    module->support = {false, false, false};
    module->standing(Command::readCvBasic, words(listWith({1, 6}), false));
    // One queued reply for each expected write shows the list shrinking: output 1 is gone after
    // the first, output 6 after the second. A third write would find the queue empty and be
    // refused with status 2.
    module->queue(Command::writeCvBasic, {0, words(listWith({6}), false)});
    module->queue(Command::writeCvBasic, {0, words(listWith({}), false)});
    EXPECT_EQ(runTask(clearCvAssignments(module)), listWith({}));
    EXPECT_EQ(module->commands(), (std::vector<int>{15, 16, 16}));
    // Outputs are cleared by pairs that start at an even number. Output 1 lies in pair 0/1, so the
    // first write names 0; output 6 starts its own pair, so the next one names 6. Pairs 2/3 and
    // 4/5 hold nothing and get no write.
    EXPECT_EQ(module->sent[1].map, (PayloadMap{{0, PayloadValue::integer(0)},
                                               {1, PayloadValue::integer(0)},
                                               {3, PayloadValue::integer(0)}}));
    EXPECT_EQ(module->sent[2].map.integer(0), 6);

    // All four reads are refused here, so there is no list to clear, and the caller gets an error
    // instead of an empty result.
    auto none = std::make_shared<ScriptedModule>();
    EXPECT_EQ(failureOf(clearCvAssignments(none)), "Bad state: CV assignments are unavailable.");
}

TEST(CvAssignmentOperations, AssignPlacesPairsAndStickPairs)
{
    auto module = std::make_shared<ScriptedModule>();
    module->support = {true, true, true};
    module->standing(Command::readCvGamepad, words(listWith({}), true));
    module->standing(Command::writeCvGamepad, words(listWith({3, 4, 5, 6}), true));
    // Four assignments from output 3 go out as two pair writes, at 3 and then at 5. Pairs are
    // counted from the starting output here, not from even numbers as in clearing.
    const auto placed = runTask(assignCvOutputs(module, 3, std::vector<CvAssignment>(4, gate(2))));
    EXPECT_EQ(placed.outputs, (std::vector<int64_t>{3, 4, 5, 6}));
    EXPECT_EQ(placed.assignments, listWith({3, 4, 5, 6}));
    EXPECT_EQ(module->commands(), (std::vector<int>{31, 32, 32}));
    EXPECT_EQ(module->sent[1].map.integer(0), 3);
    EXPECT_EQ(module->sent[2].map.integer(0), 5);

    auto pads = std::make_shared<ScriptedModule>();
    pads->support = {true, true, true};
    // Outputs 0 and 1 are taken, so with the first stick on 7 the second one lands on 2.
    pads->standing(Command::readCvGamepad, words(listWith({0, 1}), true));
    pads->standing(Command::writeGamepadStickPair, words(listWith({0, 1, 2, 7}), true));
    const auto pair = runTask(assignCvOutputs(pads, 7, {stick(0x80000012LL), stick(0x80000013LL)}));
    EXPECT_EQ(pair.outputs, (std::vector<int64_t>{7, 2}));
    // Both sticks travel in one session request, command 33, with the second output under key 5.
    EXPECT_EQ(pads->commands(), (std::vector<int>{31, 33}));
    EXPECT_TRUE(pads->sent[1].session);
    EXPECT_EQ(pads->sent[1].map.integer(5), 2);

    // The answer to 21 settles support without gamepads. The read is needed to learn that, but no
    // write follows it.
    auto old = std::make_shared<ScriptedModule>();
    old->standing(Command::readCvVoices, words(listWith({}), true));
    EXPECT_EQ(failureOf(assignCvOutputs(old, 0, {stick(0x80000012LL), stick(0x80000013LL)})),
              "USB gamepad mapping requires newer firmware.");
    EXPECT_EQ(old->commands(), (std::vector<int>{31, 21}));
}

TEST(AuxOperations, MonitorFallsBackToThePlainRequest)
{
    auto module = std::make_shared<ScriptedModule>();
    // The queued status 1 is used up by the filtered request; the standing reply then answers the
    // plain one.
    module->queue(Command::midiMonitor, {1, {}});
    module->standing(Command::midiMonitor, intMap({4, 4, 0, 0}));
    const MidiMonitorBatch batch =
        runTask(readMidiMonitor(module, 4, MidiMonitorFilter::cvLearn, 6, 9));
    EXPECT_EQ(batch.cursor, 4);
    EXPECT_FALSE(module->filter);
    ASSERT_EQ(module->sent.size(), 2u);
    // The refused request had four keys. The retry keeps the cursor 4 and the 6, drops the filter
    // and the 9, and the module's filter flag is cleared.
    EXPECT_EQ(module->sent[0].map.size(), 4u);
    EXPECT_EQ(module->sent[1].map, intMap({4, 6}));

    // With the flag cleared the filtered form is not tried again, so this call adds one request
    // instead of two.
    runTask(readMidiMonitor(module, 4, MidiMonitorFilter::cvLearn, 6, 9));
    EXPECT_EQ(module->sent.size(), 3u);
    EXPECT_EQ(module->sent[2].map, intMap({4, 6}));

    // This call is refused on its arguments, so the count stays at 3.
    EXPECT_EQ(failureOf(readMidiMonitor(module, 0, MidiMonitorFilter::all, 7, std::nullopt)),
              "argument");
    EXPECT_EQ(module->sent.size(), 3u);
}

TEST(AuxOperations, GamepadLearnStartAndStop)
{
    auto module = std::make_shared<ScriptedModule>();
    // Status 1 makes the start retry with 1 in place of 3 as its first value. The 42 in the second
    // reply is what the caller gets back.
    module->queue(Command::gamepadLearn, {1, {}});
    module->queue(Command::gamepadLearn, {0, intMap({42})});
    EXPECT_EQ(runTask(startGamepadLearn(module)), 42);
    ASSERT_EQ(module->sent.size(), 2u);
    EXPECT_EQ(module->sent[0].map, intMap({3, 0}));
    EXPECT_EQ(module->sent[1].map, intMap({1, 0}));

    // Nothing is scripted, so the reply is status 2. That is taken as lack of support: no value
    // comes back, the flag becomes false, and the second start sends nothing, which keeps the
    // count at 1.
    auto old = std::make_shared<ScriptedModule>();
    EXPECT_EQ(runTask(startGamepadLearn(old)), std::nullopt);
    EXPECT_EQ(old->support.gamepadAssignments, false);
    EXPECT_EQ(runTask(startGamepadLearn(old)), std::nullopt);
    EXPECT_EQ(old->sent.size(), 1u);
    // The stop goes out even where the module is known not to support gamepads.
    old->standing(Command::gamepadLearn, {});
    runTask(stopGamepadLearn(old, 42));
    EXPECT_EQ(old->sent.back().map, intMap({0, 42}));
    EXPECT_TRUE(old->sent.back().session);
}

TEST(AuxOperations, FirmwareImageTransfer)
{
    auto module = std::make_shared<ScriptedModule>();
    module->standing(Command::firmwareImage, {});
    // 1000 bytes at 248 image bytes per block give four full blocks and a rest of 8.
    QByteArray image(1000, '\x11');
    image[0] = char(0xE9);
    std::vector<int> progress;
    runTask(writeFirmwareImage(module, image, [&](int p) { progress.push_back(p); }));
    // Percentages are rounded down: 248 of 1000 gives 24, 496 gives 49, 744 gives 74, 992 gives
    // 99, and the last 8 bytes bring it to 100.
    EXPECT_EQ(progress, (std::vector<int>{24, 49, 74, 99, 100}));
    // One opening request with an empty map, sent outside the session form, and then five raw
    // blocks.
    ASSERT_EQ(module->sent.size(), 6u);
    EXPECT_EQ(module->sent[0].map, PayloadMap{});
    EXPECT_FALSE(module->sent[0].session);
    EXPECT_EQ(module->sent[1].raw.size(), 256);
    // In the last block e8030000 is the total size 1000 and e0030000 the offset 992, both
    // little-endian, followed by the 8 remaining image bytes. The same 8-byte head accounts for
    // the 256 bytes of a full block: 8 + 248.
    EXPECT_EQ(module->sent[5].raw.toHex(), QByteArray("e8030000e00300001111111111111111"));

    // A refused opening request ends the transfer, so no block follows it.
    auto refusing = std::make_shared<ScriptedModule>();
    refusing->queue(Command::firmwareImage, {2, {}});
    EXPECT_EQ(failureOf(writeFirmwareImage(refusing, image, {})), "code 2");
    EXPECT_EQ(refusing->sent.size(), 1u);

    // The scripted pairing check throws code 7 without recording anything, so the empty record
    // shows that these three operations check pairing before they send.
    auto unpaired = std::make_shared<ScriptedModule>();
    unpaired->paired = false;
    EXPECT_EQ(failureOf(writeFirmwareImage(unpaired, image, {})), "code 7");
    EXPECT_EQ(
        failureOf(setWifiCredentials(unpaired, QStringLiteral("Home"), QStringLiteral("secret"))),
        "code 7");
    EXPECT_EQ(failureOf(startWifiUpdate(unpaired, true, std::nullopt)), "code 7");
    EXPECT_TRUE(unpaired->sent.empty());
    // The content is unchanged and just the length is cut, so this refusal is about size. It comes
    // before the opening request and leaves the count at 6.
    EXPECT_EQ(failureOf(writeFirmwareImage(module, image.left(287), {})),
              "Select a signed QV Vesk application .bin.");
    EXPECT_EQ(module->sent.size(), 6u);
}

TEST(AuxOperations, CalibrationUsbPortAndWifiRequests)
{
    auto module = std::make_shared<ScriptedModule>();
    // Two equal replies, each used once. After step 5 the number 6 counts as progress; after step
    // 6 it does not, so the second call fails on the same data. The reply has 31 first, while
    // CvCalibrationProgress has it second.
    module->queue(Command::calibrationStep, {0, intMap({31, 6})});
    module->queue(Command::calibrationStep, {0, intMap({31, 6})});
    EXPECT_EQ(runTask(runCalibrationStep(module, CvCalibrationAction::measure, 1200, 5, 31)),
              (CvCalibrationProgress{6, 31}));
    EXPECT_EQ(failureOf(runCalibrationStep(module, CvCalibrationAction::measure, 1200, 6, 31)),
              "calibration progress");
    EXPECT_TRUE(module->sent[0].session);

    // Equal last arguments, 1 and 1, are refused before sending; the count of 2 is what the
    // calibration calls left.
    EXPECT_EQ(failureOf(selectUsbHostPort(module, 0x1234, 0x5678, 1, 1)), "Invalid value");
    EXPECT_EQ(module->sent.size(), 2u);
    module->standing(Command::usbHostPorts, {});
    runTask(selectUsbHostPort(module, 0x1234, 0x5678, 2, 1));
    // The two 16-bit ids share one integer, the first in the high half: 0x1234 and 0x5678 become
    // 0x12345678.
    EXPECT_EQ(module->sent.back().map, intMap({1, 0x12345678LL}));

    module->standing(Command::wifiJoin, {});
    runTask(setWifiCredentials(module, QStringLiteral("Home"), QStringLiteral("secret")));
    EXPECT_EQ(module->sent.back().command, 12);
    EXPECT_TRUE(module->sent.back().session);
    // Disconnecting has no reply of its own in the script, so it passes by using a command already
    // answered here. Its map is a lone false under key 0.
    runTask(disconnectWifi(module));
    EXPECT_EQ(module->sent.back().map, (PayloadMap{{0, PayloadValue::boolean(false)}}));
}

TEST(AuxOperations, BleMidiOperations)
{
    auto module = std::make_shared<ScriptedModule>();
    module->standing(Command::bleMidi, {});
    runTask(setBleMidiRole(module, BleMidiRole::central));
    runTask(startBleMidiScan(module));
    runTask(stopBleMidiScan(module));
    runTask(disconnectBleMidi(module));
    // The entry carries 77 as its session id, which equals the scripted module's default session.
    const BleMidiScanEntry entry{2, QStringLiteral("Synth"), -50, 9, 77, 1};
    runTask(connectBleMidi(module, entry));
    std::vector<PayloadMap> maps;
    for (const auto& s : module->sent) {
        EXPECT_TRUE(s.session);
        EXPECT_EQ(s.command, 34);
        maps.push_back(s.map);
    }
    // The five operations share command 34 and differ in key 0. Connecting sends 5 there, with the
    // entry's 9 and its index 2 under keys 1 and 3; key 2 is left out.
    EXPECT_EQ(maps, (std::vector<PayloadMap>{intMap({2}),
                                             intMap({3}),
                                             intMap({4}),
                                             intMap({6}),
                                             {{0, PayloadValue::integer(5)},
                                              {1, PayloadValue::integer(9)},
                                              {3, PayloadValue::integer(2)}}}));

    // The entry still belongs to session 77, so connecting in session 78 fails with code 8 before
    // sending, and the count stays at 5.
    module->session = 78;
    EXPECT_EQ(failureOf(connectBleMidi(module, entry)), "code 8");
    EXPECT_EQ(module->sent.size(), 5u);
}

namespace {

// Pages served one by one; the module may restart (new session id) after a given page.
class ScriptedPages final : public BleMidiScanPages {
public:
    // Serves pages in order of the calls, whatever the request asks for, so a test has to compare
    // the requests afterwards. Asking beyond the last page makes at() throw std::out_of_range,
    // which failureOf does not catch.
    QCoro::Task<PayloadMap> readBleMidiScanPage(PayloadMap request) override
    {
        requests.push_back(request);
        PayloadMap page = pages.at(requests.size() - 1);
        // The request is stored first, so pages count from 1 and the default 0 matches none. The
        // page is still returned, and the next sessionId() call shows the new id.
        if (restartAfterPage == requests.size()) {
            session = session.value_or(0) + 1;
        }
        co_return page;
    }
    std::optional<int64_t> sessionId() const override { return session; }

    std::vector<PayloadMap> pages;
    std::vector<PayloadMap> requests;
    std::optional<int64_t> session = 77;
    size_t restartAfterPage = 0;
};

// Builds one reply page: key 0 holds the index to ask for next, with 0 as the end, then three keys
// per entry hold its name, -40 and its index. page(2, 0, 2) puts entry 0 under keys 1 to 3 and
// entry 1 under keys 4 to 6.
PayloadMap page(int64_t next, int first, int count)
{
    PayloadMap map{{0, PayloadValue::integer(next)}};
    int64_t key = 1;
    for (int i = first; i < first + count; ++i) {
        map.insert(key++, PayloadValue::text(QStringLiteral("Synth %1").arg(i)));
        map.insert(key++, PayloadValue::integer(-40));
        map.insert(key++, PayloadValue::integer(i));
    }
    return map;
}

} // namespace

TEST(AuxOperations, BleMidiScanListPages)
{
    BleMidiState state;
    state.scanId = 9;
    state.count = 3;
    auto pages = std::make_shared<ScriptedPages>();
    // Three entries over two pages: the first page points on to 2, so the second request is {9,
    // 2}, and the 0 in the second page ends the reading.
    pages->pages = {page(2, 0, 2), page(0, 2, 1)};
    const auto entries = runTask(readBleMidiScanList(pages, state));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].index, 2);
    // connectBleMidi depends on this id to turn down an entry from another session.
    EXPECT_EQ(entries[2].sessionId, 77);
    EXPECT_EQ(pages->requests, (std::vector<PayloadMap>{intMap({9, 0}), intMap({9, 2})}));

    auto restarting = std::make_shared<ScriptedPages>();
    restarting->pages = {page(2, 0, 2), page(0, 2, 1)};
    // The id changes from 77 to 78 with the last page, when no request is left to make. The list
    // is still refused, so the id is compared after the final page too.
    restarting->restartAfterPage = 2;
    EXPECT_EQ(failureOf(readBleMidiScanList(restarting, state)), "BLE MIDI page");

    // Without a session id there is nothing to tie the entries to, and the reading fails before
    // the first page is requested.
    auto anonymous = std::make_shared<ScriptedPages>();
    anonymous->session.reset();
    EXPECT_EQ(failureOf(readBleMidiScanList(anonymous, state)),
              "Bad state: Identify the device first");
    EXPECT_TRUE(anonymous->requests.empty());
}

TEST(CvStreamOperations, StreamCommandsGoWithTheSessionAndDecodeTheRecord)
{
    auto module = std::make_shared<ScriptedModule>();
    // Replies are used in this order: a full record first, then one that lacks its third value.
    module->queue(Command::cvStream, {0, intMap({5, 60, 1234})});
    module->queue(Command::cvStream, {0, intMap({5, 60})});
    // The record's fields run opposite to the reply: 5, 60, 1234 on the wire becomes {1234, 60,
    // 5}.
    EXPECT_EQ(runTask(sendCvStreamCommand(module, cvStreamLeaseRequest())),
              (CvStreamRecord{1234, 60, 5}));
    EXPECT_TRUE(module->sent[0].session);
    EXPECT_EQ(module->sent[0].map, intMap({1, 255}));
    // The short reply gives a schema error rather than a record with a default in the gap.
    EXPECT_EQ(failureOf(sendCvStreamCommand(module, cvStreamReleaseRequest(5))), "schema");
    // A refusal by the module keeps its own code and is not reported as a schema error.
    module->queue(Command::cvStream, {4, {}});
    EXPECT_EQ(failureOf(sendCvStreamCommand(module, cvStreamLeaseRequest())), "code 4");
}
