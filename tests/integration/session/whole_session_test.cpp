// One demo connection from open to close, the way the application walks it, touching every
// command the application sends; then a second connection finds the module as it was left.

#include "integration/session/session_mock_fixture.h"

#include <set>

namespace vesk::test {
namespace {

// Sets only the event and its inputs, so the other fields keep the defaults of CvAssignment.
CvAssignment event(CvEvent e, int64_t inputs)
{
    CvAssignment a;
    a.event = e;
    a.inputs = inputs;
    return a;
}

// Builds a stick assignment, which is described by a HID word and extra value instead of an inputs
// mask. Both sticks placed below share the same extra and differ only in the word.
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
    std::set<int64_t> used;
    // Merges the commands sent so far into one set, so repeats do no harm. It has to run before
    // the second connection, because the comparison near the end is about the first one alone.
    const auto note = [&] {
        for (int64_t c : sent()) {
            used.insert(c);
        }
    };

    // Connect-time reads.
    const DeviceInfo info = open();
    EXPECT_EQ(info.sessionId, 1);
    EXPECT_EQ(run(session->readCapabilities()).channelsPerDac, 8);
    // Not const, because each later write returns a fresh snapshot that replaces this one.
    ConfigSnapshot config = run(session->readConfig());
    EXPECT_EQ(run(session->readCvAssignments())->at(0).event, CvEvent::notePitch);
    note();

    // Every setting, then one save.
    config = run(session->writeInternalBpm(100, config.revision));
    // Each write passes the revision from the snapshot the previous write returned, so these lines
    // form a chain and none may drop its result.
    config = run(session->writeLinkSnap(false, config.revision));
    config = run(session->writeClockRatio(-3, config.revision));
    config = run(session->writeMidiRouting(3, 5, 14, true, config.revision));
    config = run(session->writeBleBufferMs(20, config.revision));
    config = run(session->writeUsbRole(3, config.revision));
    // Without unsaved changes here, the clean state after the save would prove nothing.
    ASSERT_TRUE(config.dirty);
    config = run(session->saveConfig(config.revision));
    EXPECT_FALSE(config.dirty);
    // Six settings are written before the single save and the saved revision is 6, so adding or
    // removing a write above changes this number.
    EXPECT_EQ(config.savedRevision, 6);
    note();

    // CV assignments in every form the session negotiates, and a stick pair.
    const auto writeAt = [this](int64_t output, CvAssignment a) {
        return run(session->writeCvAssignment(output, a));
    };
    // Each pass writes output 7 and reads the list back, so both directions run in all three
    // forms.
    for (const CvAssignmentSupport support :
         {CvAssignmentSupport{false, false, false}, CvAssignmentSupport{false, false, true},
          CvAssignmentSupport{false, true, true}}) {
        setCvAssignmentSupport(support);
        writeAt(7, event(CvEvent::noteGate, 1));
        run(session->readCvAssignments());
    }
    // Replaces the form left over from the last pass before the remaining assignments are written.
    setCvAssignmentSupport({});
    // The write answers with assignments indexed by output, so element 6 is the one just written.
    EXPECT_EQ(writeAt(6, event(CvEvent::start, 7))[6].event, CvEvent::start);
    const CvPlacementResult sticks =
        run(session->assignCvOutputs(2, {stick(0x80000012LL), stick(0x80000013LL)}));
    EXPECT_EQ(sticks.outputs.size(), 2u);
    note();

    // A preset over it all.
    const DevicePreset preset(QStringLiteral("Live"), std::nullopt, 4, 0, 12, 2, 1, true);
    // The returned snapshot replaces config, since the restart needs its revision. It comes back
    // clean, so the preset is already saved and can be expected again after the restart.
    config = run(session->applyPresetToModule(preset));
    EXPECT_EQ(config.clockSource, 2);
    EXPECT_FALSE(config.dirty);

    // The CV stream: lease, timed frames, release.
    const CvStreamRecord lease = run(session->leaseCvStream());
    // Three frames of eight samples, one sample for each of the eight outputs in the mask checked
    // below.
    const std::vector<std::vector<int64_t>> frames(3, std::vector<int64_t>(8, -1200));
    // The start time is counted from the module's own clock, as given in the lease, and lies 10 ms
    // ahead of it. Three frames leaving 61 free fits an empty queue of 64.
    EXPECT_EQ(run(session->writeCvStreamSamples(lease.lease, frames, lease.deviceUs + 10'000, 5000))
                  .freeFrames,
              61);
    const auto streamStatus = run(session->readCvStreamStatus());
    ASSERT_TRUE(streamStatus);
    // 255 is eight set bits, so the stream holds outputs 0 to 7.
    EXPECT_EQ(streamStatus->outputMask, 255);
    run(session->releaseCvStream(std::nullopt));
    EXPECT_TRUE(session->isConnected()) << "the release succeeded";
    const auto released = run(session->readCvStreamStatus());
    ASSERT_TRUE(released);
    // The module's own status confirms the release: no lease and no outputs held.
    EXPECT_EQ(released->stream.lease, 0);
    EXPECT_EQ(released->outputMask, 0);
    note();

    // Auxiliary operations.
    const MidiMonitorBatch batch = run(session->readMidiMonitor(0));
    EXPECT_EQ(batch.events.size(), 1u);
    const auto token = run(session->startGamepadLearn());
    ASSERT_TRUE(token);
    // The token from the start call is needed to stop learning. failure() yields text even on
    // success, so a mismatch shows the actual error.
    EXPECT_EQ(failure(session->stopGamepadLearn(*token)), "no failure");
    EXPECT_EQ(run(session->scanWifiNetworks([] { return false; })).size(), 2u);
    EXPECT_EQ(failure(session->setWifiCredentials(QStringLiteral("Studio 2.4G"),
                                                  QStringLiteral("correct horse"))),
              "no failure");
    EXPECT_EQ(failure(session->setBleMidiRole(BleMidiRole::central)), "no failure");
    EXPECT_EQ(failure(session->startBleMidiScan()), "no failure");
    // The order matters: the list is read with this state, which is taken after the scan has
    // started, and the connection then uses an entry from that list.
    const auto bleState = run(session->readBleMidiState());
    ASSERT_TRUE(bleState);
    const auto entries = run(session->readBleMidiScanList(*bleState));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(failure(session->connectBleMidi(entries[0])), "no failure");
    UsbStatus keyboard;
    keyboard.vid = 0x1235;
    keyboard.pid = 0x0113;
    keyboard.portCount = 2;
    // A refusal by the module still counts towards the coverage below, because the command had to
    // be sent to be refused.
    EXPECT_EQ(failure(session->selectUsbHostPort(keyboard, 1)), "Module error (code 3).")
        << "the module is not the USB host";
    note();

    // Status reads, the older activity command, and what the module does not know.
    EXPECT_TRUE(run(session->readUsbStatus()));
    EXPECT_TRUE(run(session->readLinkStatus())->wifiOnline);
    // Follows from the connectBleMidi call above.
    EXPECT_EQ(run(session->readBleMidiStatus()), BleMidiStatus::connected);
    EXPECT_EQ(run(session->readOtaStatus()), std::nullopt);
    EXPECT_EQ(run(session->readStatus())->ble, BleMidiStatus::connected);
    run(session->readActivity());
    // Switching the flag off makes the next read fall back to the older command, so both activity
    // commands end up in the set. The fallback reports 0 for cv.
    session->cvActivitySupported = false;
    EXPECT_EQ(run(session->readActivity()).cv, 0);
    QByteArray image(600, '\x11');
    image[0] = '\xE9';
    const QString unknown = QStringLiteral("Module error (code 2).");
    // The module answers these three requests with an error, yet each one puts its command into
    // the set.
    EXPECT_EQ(failure(session->writeFirmwareImage(image, {})), unknown);
    EXPECT_EQ(failure(session->startWifiUpdate(true, QStringLiteral("0.2.0"))), unknown);
    EXPECT_EQ(failure(session->runCalibrationStep(CvCalibrationAction::begin)), unknown);
    note();

    // The saved configuration survives a restart.
    run(session->restartModule(config.revision));
    note();
    std::set<int64_t> everyCommand;
    // Commands 1 to 34 without 14, which makes 33. The comparison is for equality, so it fails
    // both when a command is no longer sent and when one outside this list appears.
    for (int64_t c = 1; c <= 34; ++c) {
        if (c != 14) {
            everyCommand.insert(c);
        }
    }
    EXPECT_EQ(used, everyCommand);
    EXPECT_EQ(session->pendingRequests(), 0);
    // Read after the restart but before connect(), to be compared with what the second connection
    // reads.
    const std::vector<CvAssignment> before = *run(session->readCvAssignments());

    connect();
    EXPECT_EQ(open().sessionId, 2);
    // The settings outlive the restart but the revision counters begin again at 0, so only those
    // two fields are reset in the expected snapshot.
    ConfigSnapshot expected = config;
    expected.revision = 0;
    expected.savedRevision = 0;
    EXPECT_EQ(run(session->readConfig()), expected);
    // The role 3 written among the settings is still in force; neither the preset nor the restart
    // changed it.
    EXPECT_EQ(run(session->readUsbStatus())->policy, 3);
    EXPECT_EQ(run(session->readConfigAndAssignments()), (ConfigAndAssignments{expected, before}));
}

} // namespace
} // namespace vesk::test
