/*
 * Applies presets through the view model to a simulated module and checks how each attempt ends:
 * stored, refused part way, or cut off by a restart. Each test connects first and only then
 * injects its fault. The outcome is read from the returned flag, the user message, the connection
 * state and the configuration on show.
 */
#include "connection/operations/operations_fixture.h"

namespace vesk::test {
namespace {

class PresetOperationsTest : public OperationsTest {
protected:
    // Tests that read the configuration back look for the tempo of 150 and the buffer of 20 ms.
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
    EXPECT_FALSE(config().dirty);
    EXPECT_FALSE(vm->message().has_value());
}

TEST_F(PresetOperationsTest, RefusalReloadsTheConfigurationAndKeepsTheConnection)
{
    connectDemo();
    // The tempo write lands, the buffer write is refused.
    FaultPlan busy(Fault::moduleStatus, kWrite, /*skipFirst*/ 1);
    // Status 4 is what the expected message words as a busy device.
    busy.status = 4;
    inject(busy);
    EXPECT_FALSE(run(vm->applyPreset(tempoAndBuffer())));
    EXPECT_EQ(vm->messageText(), "Could not complete the preset. Reload it to retry. Device busy. "
                                 "Disconnect other clients or try later.");
    ASSERT_TRUE(vm->connected());
    const std::vector<int64_t> sent = newCommands();
    // A read as the last command means the values below were fetched after the refusal.
    EXPECT_EQ(sent.back(), kReadConfig);
    EXPECT_EQ(config().internalBpm, 150) << "the module's working copy as re-read";
    // The accepted tempo is in the working copy, but no save followed it.
    EXPECT_TRUE(config().dirty);
}

TEST_F(PresetOperationsTest, RestartedModuleEndsTheConnection)
{
    connectDemo();
    inject(FaultPlan(Fault::restartedModule, kWrite));
    EXPECT_FALSE(run(vm->applyPreset(tempoAndBuffer())));
    EXPECT_EQ(vm->messageText(), "Device restarted. Please reconnect.");
    // Unlike a refusal, a restart leaves nothing to retry on until the user reconnects.
    EXPECT_FALSE(vm->connected());
}

TEST_F(PresetOperationsTest, PresetSourceIsTheModulesConfigurationAndAssignments)
{
    connectDemo();
    const ConfigAndAssignments source = run(vm->readPresetSource());
    EXPECT_EQ(source.config.midiInputs, config().midiInputs);
    ASSERT_TRUE(source.assignments.has_value());
    EXPECT_EQ(source.assignments->size(), 8u);
}

} // namespace
} // namespace vesk::test
