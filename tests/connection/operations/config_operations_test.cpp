/*
 * Sends configuration edits through the view model to the simulated module and compares the
 * commands sent, the snapshot behind config() and the message shown. Each test connects first, and
 * newCommands() hands back what was sent since its previous call, so checks have to follow the
 * edits they belong to. An accepted edit goes out as a write and then a save, while a refused or
 * unchanged one stops after the write. Some edits add a step of their own, such as a link status
 * read or a restart.
 */
#include "connection/operations/operations_fixture.h"

namespace vesk::test {
namespace {

class ConfigOperationsTest : public OperationsTest {};

constexpr int64_t kWrite = 4;
constexpr int64_t kSave = 5;
constexpr int64_t kRestart = 8;
constexpr int64_t kLinkStatus = 9;

TEST_F(ConfigOperationsTest, EveryEditIsSavedAtOnceWithTheRevisionOfItsWrite)
{
    connectDemo();
    const int64_t before = config().revision;
    run(vm->setBleBufferMs(30));
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWrite, kSave}));
    EXPECT_EQ(config().bleBufferMs, 30);
    EXPECT_FALSE(config().dirty);
    EXPECT_GT(config().revision, before);
    EXPECT_FALSE(vm->message().has_value());

    // The next edit starts from the saved revision, so the module accepts it.
    run(vm->setInternalBpm(140));
    run(vm->setClockRatio(-2));
    run(vm->setLinkSnap(false));
    // The list covers all three edits. Write and save alternate because each edit is saved before
    // the next is written, rather than three writes sharing one save.
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWrite, kSave, kWrite, kSave, kWrite, kSave}));
    EXPECT_EQ(config().internalBpm, 140);
    EXPECT_EQ(config().clockRatio, -2);
    EXPECT_FALSE(config().linkSnap);
    EXPECT_FALSE(vm->message().has_value());

    // A value the module already holds changes nothing there, and nothing is saved.
    run(vm->setInternalBpm(140));
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWrite}));
}

TEST_F(ConfigOperationsTest, RefusedEditShowsTheValuesSetElsewhere)
{
    connectDemo();
    // The second client writes with the revision it has just read, so the module moves past the
    // revision the view model still holds, and the edit to 90 is refused.
    changeElsewhere([](std::shared_ptr<DeviceSession> other) -> QCoro::Task<void> {
        const ConfigSnapshot current = co_await other->readConfig();
        co_await other->writeInternalBpm(200, current.revision);
    });
    run(vm->setInternalBpm(90));
    EXPECT_EQ(vm->messageText(),
              "Configuration changed elsewhere. Current values loaded; review and retry.");
    ASSERT_TRUE(vm->connected());
    EXPECT_EQ(config().internalBpm, 200);
    // No configuration read follows the refused write, so the 200 now shown arrived with the
    // refusal itself.
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWrite}));

    // Retrying from the adopted values succeeds.
    run(vm->setInternalBpm(90));
    EXPECT_EQ(config().internalBpm, 90);
    EXPECT_FALSE(vm->message().has_value());
}

TEST_F(ConfigOperationsTest, SwitchingToTheInternalClockRoutesItSomewhere)
{
    struct Case {
        int64_t outputsBefore;
        std::optional<int64_t> outputsGiven;
        int64_t expectedOutputs;
    };
    // Outputs are bits: 12 is 4 | 8 and 10 is 2 | 8. Clock OUT (8) is added in both cases without
    // given outputs, TRS (4) only when nothing carries MIDI yet.
    const std::vector<Case> cases = {
        {0, std::nullopt, 12}, // TRS and Clock OUT
        {2, std::nullopt, 10}, // USB already carries MIDI: Clock OUT only
        {0, 1, 1},             // given outputs are kept as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputsBefore);
        connectDemo();
        // Starts from another clock source with the clock output off, so the true midiClockOut
        // checked below has to come from the switch, which passes no value for it.
        run(vm->setMidiRouting(std::nullopt, 2, c.outputsBefore, false));
        ASSERT_EQ(config().outputs, c.outputsBefore);
        run(vm->setMidiRouting(std::nullopt, 5, c.outputsGiven, std::nullopt));
        EXPECT_FALSE(vm->message().has_value()) << vm->messageText().toStdString();
        EXPECT_EQ(config().clockSource, 5);
        EXPECT_EQ(config().outputs, c.expectedOutputs);
        EXPECT_TRUE(config().midiClockOut);
        run(vm->disconnect());
    }
}

TEST_F(ConfigOperationsTest, SwitchingToLinkReadsTheLinkStatusAgain)
{
    connectDemo();
    run(vm->setMidiRouting(std::nullopt, 4, std::nullopt, std::nullopt));
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWrite, kSave, kLinkStatus}));
    EXPECT_EQ(config().clockSource, 4);
    EXPECT_TRUE(vm->snapshot()->linkStatus.has_value());
}

TEST_F(ConfigOperationsTest, UsbRoleChangeSavesRestartsAndEndsTheConnection)
{
    connectDemo();
    // Unlike an unchanged tempo, which is still written, an unchanged role is stopped in the view
    // model.
    run(vm->setUsbRole(config().usbRole));
    EXPECT_TRUE(newCommands().empty()) << "the current role sends nothing";

    run(vm->setUsbRole(2));
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWrite, kSave, kRestart}));
    EXPECT_FALSE(vm->connected());
    EXPECT_FALSE(vm->canReconnect());
    EXPECT_EQ(vm->messageText(),
              "USB role changed. The module is restarting; reconnect to continue.");

    connectDemo();
    EXPECT_EQ(config().usbRole, 2) << "the new role was saved before the restart";
}

TEST_F(ConfigOperationsTest, RefreshReloadsTheSnapshot)
{
    connectDemo();
    changeElsewhere([](std::shared_ptr<DeviceSession> other) -> QCoro::Task<void> {
        const ConfigSnapshot current = co_await other->readConfig();
        co_await other->writeBleBufferMs(120, current.revision);
    });
    run(vm->refresh());
    EXPECT_EQ(config().bleBufferMs, 120);
    // The other client wrote without saving, and the reload shows that unsaved state too.
    EXPECT_TRUE(config().dirty);
}

} // namespace
} // namespace vesk::test
