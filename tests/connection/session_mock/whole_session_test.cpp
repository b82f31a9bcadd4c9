// One demo connection from open to close, the way the application walks it, touching every
// command the application sends; then a second connection finds the module as it was left.

#include "connection/session_mock/session_mock_fixture.h"
#include "core/models/aux_operations.h"
#include "core/models/cv_assignment_operations.h"
#include "core/models/cv_stream.h"
#include "core/models/device_preset_operations.h"

#include <set>

namespace vesk::test {
namespace {

using R = std::shared_ptr<SessionRequests>;

// inputs is a bit mask: tests here pass 1 for one input and 7 for all three. The remaining fields
// keep their defaults, so the result carries no voltage range and no gamepad word.
CvAssignment event(CvEvent e, int64_t inputs)
{
    CvAssignment a;
    a.event = e;
    a.inputs = inputs;
    return a;
}

// Both halves of a pair are built with the same hidExtra, because the stick pair request has room
// for one extra word that serves both outputs. The halves differ in hidWord alone.
CvAssignment stick(int64_t word)
{
    CvAssignment a;
    a.event = CvEvent::hidStick;
    a.hidWord = word;
    a.hidExtra = 0x045E028E;
    return a;
}

TEST_F(SessionMockTest, AWholeDemoSession)
{
    // A set, since commands such as the configuration read are sent several times and the final
    // comparison asks whether a command was sent, not how often.
    std::set<int64_t> used;
    // Called after each stage and once more after the restart, before connect() starts the second
    // connection. A stage added without a following note() may leave its commands out of the final
    // comparison.
    const auto note = [&] {
        for (int64_t c : sent()) {
            used.insert(c);
        }
    };

    // Connect-time reads.
    const DeviceInfo info = open();
    EXPECT_EQ(info.sessionId, 1);
    EXPECT_EQ(run(session->readCapabilities()).channelsPerDac, 8);
    // The snapshot is replaced by the reply to each write below. It carries the revision that the
    // next write has to name, so the variable must be reassigned and the order kept.
    ConfigSnapshot config = run(session->readConfig());
    const auto read = [](R r) { return readCvAssignments(r); };
    EXPECT_EQ(run(queued<std::optional<std::vector<CvAssignment>>>(read))->at(0).event,
              CvEvent::notePitch);
    note();

    // Every setting, then one save.
    config = run(session->writeInternalBpm(100, config.revision));
    config = run(session->writeLinkSnap(false, config.revision));
    config = run(session->writeClockRatio(-3, config.revision));
    config = run(session->writeMidiRouting(3, 5, 14, true, config.revision));
    config = run(session->writeBleBufferMs(20, config.revision));
    config = run(session->writeUsbRole(3, config.revision));
    ASSERT_TRUE(config.dirty);
    config = run(session->saveConfig(config.revision));
    EXPECT_FALSE(config.dirty);
    // The module starts at revision 0 and each accepted write adds one: tempo, link snap, ratio,
    // routing, buffer and USB role make 6, and the save records that number. Another write above
    // the save moves this value.
    EXPECT_EQ(config.savedRevision, 6);
    note();

    // CV assignments in every form the session negotiates, and a stick pair.
    const auto writeAt = [this](int64_t output, CvAssignment a) {
        return run(queued<std::vector<CvAssignment>>(
            [output, a](R r) { return writeCvAssignment(r, output, a, std::nullopt); }));
    };
    // The support flags decide which command numbers the application uses for reading and writing
    // assignments. Each round does one write and one read, so both commands of that form end up in
    // the used set.
    for (const CvAssignmentSupport support :
         {CvAssignmentSupport{false, false, false}, CvAssignmentSupport{false, false, true},
          CvAssignmentSupport{false, true, true}}) {
        requests->setCvAssignmentSupport(support);
        writeAt(7, event(CvEvent::noteGate, 1));
        run(queued<std::optional<std::vector<CvAssignment>>>(read));
    }
    // Back to the default support, which the first read of the test also used. The writes below,
    // stick pair included, go out under it.
    requests->setCvAssignmentSupport({});
    // The reply lists all outputs, so the written one is found at its own index.
    EXPECT_EQ(writeAt(6, event(CvEvent::start, 7))[6].event, CvEvent::start);
    const CvPlacementResult sticks = run(queued<CvPlacementResult>([](R r) {
        return assignCvOutputs(r, 2, {stick(0x80000012LL), stick(0x80000013LL)});
    }));
    // Two words were given with output 2 as the first place, and the result names both outputs
    // that received them.
    EXPECT_EQ(sticks.outputs.size(), 2u);
    note();

    // A preset over it all.
    const DevicePreset preset(QStringLiteral("Live"), std::nullopt, 4, 0, 12, 2, 1, true);
    config = run(queued<ConfigSnapshot>(
        [preset](R r) { return applyPresetToModule<ConfigSnapshot>(r, preset); }));
    EXPECT_EQ(config.clockSource, 2);
    // Nothing is left unsaved once the preset is in, which is what allows this snapshot to serve
    // as the expected configuration after the restart.
    EXPECT_FALSE(config.dirty);

    // The CV stream: lease, timed frames, release.
    const auto stream = [this](PayloadMap request) {
        return run(
            queued<CvStreamRecord>([request](R r) { return sendCvStreamCommand(r, request); }));
    };
    // The lease number and the module's clock reading from this reply are both needed below:
    // frames must name the lease, and their start time is counted on the module's clock, not the
    // application's.
    const CvStreamRecord lease = stream(cvStreamLeaseRequest());
    const std::vector<std::vector<int64_t>> frames(3, std::vector<int64_t>(8, -1200));
    // Three frames starting 10 ms ahead and 5 ms apart take three of the 64 queue places, leaving
    // 61.
    EXPECT_EQ(stream(cvStreamSamplesRequest(lease.lease, frames, lease.deviceUs + 10'000, 5000))
                  .freeFrames,
              61);
    const auto streamStatus = run(session->requestIfSupported<CvStreamStatus>(
        commandNumber(Command::cvStream), &decodeCvStreamStatus, cvStreamStatusRequest()));
    ASSERT_TRUE(streamStatus);
    // One bit per output: 255 says that the lease covers all eight.
    EXPECT_EQ(streamStatus->outputMask, 255);
    // Release drops the queued frames: 64 places are free again although the module's clock still
    // reads 0 and the first frame was due 10 ms later.
    EXPECT_EQ(stream(cvStreamReleaseRequest(lease.lease)), (CvStreamRecord{0, 64, 0}));
    note();

    // Auxiliary operations.
    const auto step = [this](std::function<QCoro::Task<void>(R)> operation) {
        // failure() gives the error text, or "no failure" when the operation succeeds, so accepted
        // and refused steps can be compared the same way.
        return failure(queued<void>(std::move(operation)));
    };
    const MidiMonitorBatch batch = run(queued<MidiMonitorBatch>(
        [](R r) { return readMidiMonitor(r, 0, MidiMonitorFilter::all, 6, std::nullopt); }));
    EXPECT_EQ(batch.events.size(), 1u);
    const auto token =
        run(queued<std::optional<int64_t>>([](R r) { return startGamepadLearn(r); }));
    // Must stop the test when empty, as the token is dereferenced in the next step.
    ASSERT_TRUE(token);
    EXPECT_EQ(step([t = *token](R r) { return stopGamepadLearn(r, t); }), "no failure");
    EXPECT_EQ(run(scanWifiNetworks(requests, *clock, [] { return false; })).size(), 2u);
    EXPECT_EQ(step([](R r) {
                  return setWifiCredentials(r, QStringLiteral("Studio 2.4G"),
                                            QStringLiteral("correct horse"));
              }),
              "no failure");
    EXPECT_EQ(step([](R r) { return setBleMidiRole(r, BleMidiRole::central); }), "no failure");
    EXPECT_EQ(step([](R r) { return startBleMidiScan(r); }), "no failure");
    // The scan list is read with this state record, so the state has to be fetched after the scan
    // was started and before the list.
    const auto bleState = run(session->requestIfSupported<BleMidiState>(
        commandNumber(Command::bleMidi), &decodeBleMidiState));
    ASSERT_TRUE(bleState);
    const auto entries = run(readBleMidiScanList(requests, *bleState));
    // Guards entries[0] below. The connection made from that entry is also why the later status
    // reads expect BLE MIDI to be connected.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(step([entry = entries[0]](R r) { return connectBleMidi(r, entry); }), "no failure");
    EXPECT_EQ(step([](R r) { return selectUsbHostPort(r, 0x1235, 0x0113, 2, 1); }),
              "Module error (code 3).")
        << "the module is not the USB host";
    note();

    // Status reads, the older activity command, and what the module does not know.
    EXPECT_TRUE(run(session->readUsbStatus()));
    EXPECT_TRUE(run(session->readLinkStatus())->wifiOnline);
    EXPECT_EQ(run(session->readBleMidiStatus()), BleMidiStatus::connected);
    EXPECT_EQ(run(session->readOtaStatus()), std::nullopt);
    EXPECT_EQ(run(session->readStatus())->ble, BleMidiStatus::connected);
    run(session->readActivity());
    // Switches the session to the older activity command. The call before and the call after this
    // line therefore use different commands, and the older one yields 0 for cv.
    session->cvActivitySupported = false;
    EXPECT_EQ(run(session->readActivity()).cv, 0);
    QByteArray image(600, '\x11');
    image[0] = '\xE9';
    // Code 2 is the answer to a command the module does not implement. The three refused
    // operations still belong here, because their commands count as sent.
    const QString unknown = QStringLiteral("Module error (code 2).");
    EXPECT_EQ(step([image](R r) { return writeFirmwareImage(r, image, {}); }), unknown);
    EXPECT_EQ(step([](R r) { return startWifiUpdate(r, true, QStringLiteral("0.2.0")); }), unknown);
    EXPECT_EQ(failure(queued<CvCalibrationProgress>([](R r) {
                  return runCalibrationStep(r, CvCalibrationAction::begin, {}, {}, {});
              })),
              unknown);
    note();

    // The saved configuration survives a restart.
    run(session->restartModule(config.revision));
    note();
    std::set<int64_t> everyCommand;
    // Commands 1 to 34 without 14, so 33 numbers. The comparison is exact in both directions: a
    // command the walk misses fails it, and so does one outside this range.
    for (int64_t c = 1; c <= 34; ++c) {
        if (c != 14) {
            everyCommand.insert(c);
        }
    }
    EXPECT_EQ(used, everyCommand);
    EXPECT_EQ(session->pendingRequests(), 0);
    // Read after the restart and kept for the last check, where the second connection must find
    // the same assignments.
    const std::vector<CvAssignment> before =
        *run(queued<std::optional<std::vector<CvAssignment>>>(read));

    connect();
    EXPECT_EQ(open().sessionId, 2);
    // A restart sets both revision counters back to 0 while the saved settings stay, so the last
    // snapshot is compared with just those two fields cleared.
    ConfigSnapshot expected = config;
    expected.revision = 0;
    expected.savedRevision = 0;
    EXPECT_EQ(run(session->readConfig()), expected);
    // The USB role written as 3 during the first connection.
    EXPECT_EQ(run(session->readUsbStatus())->policy, 3);
    EXPECT_EQ(run(queued<std::optional<std::vector<CvAssignment>>>(read)), before);
}

} // namespace
} // namespace vesk::test
