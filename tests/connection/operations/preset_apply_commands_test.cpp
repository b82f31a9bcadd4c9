/*
 * Applies whole presets through the view model and checks what remains when one succeeds, is
 * refused halfway, meets a restart or needs newer firmware. applyPreset gives true once the preset
 * is stored and false otherwise, with the reason in the message. A preset is sent as several
 * writes, so a failure can leave the module partly changed, and the snapshot must then be read
 * again.
 */
#include "connection/operations/operations_fixture.h"

namespace vesk::test {
namespace {

class PresetOperationsTest : public OperationsTest {
protected:
    // Carries no CV assignments, so the tests can concentrate on the configuration writes, where
    // the tempo goes before the buffer.
    static DevicePreset tempoAndBuffer()
    {
        return DevicePreset(QStringLiteral("Live"), std::nullopt, /*midiInputs*/ 4,
                            /*bleBufferMs*/ 20, /*outputs*/ 12, /*clockSource*/ 2,
                            /*clockRatio*/ 1, /*midiClockOut*/ true, /*internalBpm*/ 150);
    }
};

constexpr int64_t kReadConfig = 3;
constexpr int64_t kWrite = 4;

TEST_F(PresetOperationsTest, AppliedPresetIsStoredAndShown)
{
    connectDemo();
    EXPECT_TRUE(run(vm->applyPreset(tempoAndBuffer())));
    EXPECT_EQ(config().internalBpm, 150);
    EXPECT_EQ(config().bleBufferMs, 20);
    // Not dirty means that the apply ended with a save.
    EXPECT_FALSE(config().dirty);
    EXPECT_FALSE(vm->message().has_value());
}

TEST_F(PresetOperationsTest, RefusalReloadsTheConfigurationAndKeepsTheConnection)
{
    connectDemo();
    // The tempo write lands, the buffer write is refused.
    FaultPlan busy(Fault::moduleStatus, kWrite, /*skipFirst*/ 1);
    busy.status = 4;
    inject(busy);
    EXPECT_FALSE(run(vm->applyPreset(tempoAndBuffer())));
    EXPECT_EQ(vm->messageText(), "Could not complete the preset. Reload it to retry. Device busy. "
                                 "Disconnect other clients or try later.");
    ASSERT_TRUE(vm->connected());
    const std::vector<int64_t> sent = newCommands();
    // After a partial apply neither the old snapshot nor the preset matches the module, so its
    // configuration is read last. It shows the new tempo of 150, still unsaved.
    EXPECT_EQ(sent.back(), kReadConfig);
    EXPECT_EQ(config().internalBpm, 150) << "the module's working copy as re-read";
    EXPECT_TRUE(config().dirty);
}

TEST_F(PresetOperationsTest, RestartedModuleEndsTheConnection)
{
    connectDemo();
    // Strikes at the first write. The restart text appears alone, without the advice to reload the
    // preset.
    inject(FaultPlan(Fault::restartedModule, kWrite));
    EXPECT_FALSE(run(vm->applyPreset(tempoAndBuffer())));
    EXPECT_EQ(vm->messageText(), "Device restarted. Please reconnect.");
    EXPECT_FALSE(vm->connected());
}

TEST_F(PresetOperationsTest, PresetNeedingNewerFirmwareIsRefusedBeforeAnythingIsSent)
{
    // Over USB the simulated module is not the demo: its firmware 0.1.1 has neither feature.
    connectUsbDevice();
    struct Case {
        CvEvent event;
        int64_t voice;
        QString text;
    };
    const std::vector<Case> cases = {
        {CvEvent::polyAftertouch, 1, "Update the module firmware to use Poly Aftertouch."},
        {CvEvent::clock, 0, "Update the module firmware to use CV Clock."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Seven outputs stay at their defaults; one event the firmware lacks is enough to refuse
        // the whole preset.
        std::vector<CvAssignment> assignments(8);
        assignments[5].event = c.event;
        assignments[5].inputs = 4;
        assignments[5].voice = c.voice;
        const DevicePreset preset(QStringLiteral("Needs more"), assignments, 4, 0, 12, 2, 1, true);
        EXPECT_FALSE(run(vm->applyPreset(preset)));
        EXPECT_EQ(vm->messageText(), c.text);
        EXPECT_TRUE(vm->connected());
        EXPECT_TRUE(newCommands().empty());
    }
}

TEST_F(PresetOperationsTest, PresetSourceIsTheModulesConfigurationAndAssignments)
{
    connectDemo();
    const ConfigAndAssignments source = run(vm->readPresetSource());
    // Nothing was edited since connecting, so a fresh read must agree with the snapshot.
    EXPECT_EQ(source.config.midiInputs, config().midiInputs);
    ASSERT_TRUE(source.assignments.has_value());
    EXPECT_EQ(source.assignments->size(), 8u);
}

} // namespace
} // namespace vesk::test
