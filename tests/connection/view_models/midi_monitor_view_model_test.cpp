// The 50 ms activity poll over a scripted module in virtual time: its generations, the skip
// while the session is busy, the fallback read, and how it ends.

#include "connection/view_models/midi_monitor_view_model.h"
#include "core/models/reply_maps.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/scripted_transport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

int64_t count(const std::vector<int64_t>& commands, int64_t command)
{
    return std::count(commands.begin(), commands.end(), command);
}

class MidiMonitorTest : public ::testing::Test {
protected:
    MidiMonitorTest()
    {
        transport->push(ScriptedReply::ok(deviceInfoMap()));
        runTask(session->confirmDeviceSession(), *clock);
        transport->clearSent();
        transport->answer(17, [this](const SentRequest&) {
            return ScriptedReply::ok({{0, I(midi)}, {1, I(cv)}});
        });
    }
    ~MidiMonitorTest() override { monitor->dispose(); }

    int64_t reads() const { return count(transport->sentCommands(), 17); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedTransport> transport = ScriptedTransport::create(clock);
    std::shared_ptr<DeviceSession> session = DeviceSession::create(transport, clock);
    std::shared_ptr<MidiMonitorViewModel> monitor = std::make_shared<MidiMonitorViewModel>(session);
    int64_t midi = 5;
    int64_t cv = 0x31;
};

TEST_F(MidiMonitorTest, PollsEvery50MsAndNotifiesOnlyOnChange)
{
    QSignalSpy midiSpy(monitor.get(), &MidiMonitorViewModel::midiActivityChanged);
    QSignalSpy cvSpy(monitor.get(), &MidiMonitorViewModel::cvActivityChanged);
    runTask(monitor->start(), *clock);
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(monitor->midiActivity(), 5);
    EXPECT_EQ(monitor->cvActivity(), 0x31);

    clock->advance(49);
    EXPECT_EQ(reads(), 1);
    clock->advance(1);
    EXPECT_EQ(reads(), 2);
    midi = 1;
    clock->advance(50);
    EXPECT_EQ(reads(), 3);
    EXPECT_EQ(monitor->midiActivity(), 1);
    EXPECT_EQ(midiSpy.count(), 2);
    EXPECT_EQ(cvSpy.count(), 1);

    // A second start while running starts no second loop.
    runTask(monitor->start(), *clock);
    clock->advance(500);
    EXPECT_EQ(reads(), 13);
}

TEST_F(MidiMonitorTest, StopClearsAtOnceAndALateReadOfTheOldGenerationChangesNothing)
{
    runTask(monitor->start(), *clock);
    SharedCompletion<void> gate;
    transport->push(ScriptedReply::ok({{0, I(63)}, {1, I(0x11)}}).heldBy(gate));
    clock->advance(50); // the read is now waiting for its reply
    monitor->stop();
    EXPECT_EQ(monitor->midiActivity(), 0);
    EXPECT_EQ(monitor->cvActivity(), 0);

    gate.complete();
    drainEvents();
    clock->advance(500);
    EXPECT_EQ(monitor->midiActivity(), 0);
    EXPECT_EQ(monitor->cvActivity(), 0);
    EXPECT_EQ(reads(), 2);
    EXPECT_FALSE(monitor->running());
}

TEST_F(MidiMonitorTest, InactiveKeepsTheValuesAndReadsNothingUntilActiveAgain)
{
    runTask(monitor->start(), *clock);
    monitor->setActive(false);
    clock->advance(1000);
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(monitor->midiActivity(), 5);

    midi = 2;
    monitor->setActive(true); // polls at once, without waiting 50 ms
    drainEvents();
    EXPECT_EQ(reads(), 2);
    EXPECT_EQ(monitor->midiActivity(), 2);
}

TEST_F(MidiMonitorTest, SkipsTheReadWhileTheSessionHasPendingRequests)
{
    runTask(monitor->start(), *clock);
    SharedCompletion<void> gate;
    transport->push(ScriptedReply::ok(configMap(11)).heldBy(gate));
    auto config = session->readConfig(); // stays pending until the gate opens
    clock->advance(500);
    EXPECT_EQ(reads(), 1);
    EXPECT_TRUE(monitor->running());

    gate.complete();
    runTask(std::move(config), *clock);
    clock->advance(50);
    EXPECT_EQ(reads(), 2);
}

TEST_F(MidiMonitorTest, OlderFirmwareFallsBackToTheMidiOnlyRead)
{
    transport->answer(17, ScriptedReply::withStatus(2));
    transport->answer(13, ScriptedReply::ok({{0, I(12)}}));
    runTask(monitor->start(), *clock);
    clock->advance(50);
    EXPECT_EQ(monitor->midiActivity(), 12);
    EXPECT_EQ(monitor->cvActivity(), 0);
    EXPECT_EQ(transport->sentCommands(), (std::vector<int64_t>{17, 13, 13}));
}

TEST_F(MidiMonitorTest, AFailedReadStopsPollingAndClearsTheValues)
{
    runTask(monitor->start(), *clock);
    transport->push(ScriptedReply::withStatus(4));
    clock->advance(50);
    EXPECT_FALSE(monitor->running());
    EXPECT_EQ(monitor->midiActivity(), 0);
    clock->advance(500);
    EXPECT_EQ(reads(), 2);

    runTask(monitor->start(), *clock); // a new start polls again
    EXPECT_EQ(monitor->midiActivity(), 5);
}

TEST_F(MidiMonitorTest, DisposedMonitorIgnoresStartAndStop)
{
    runTask(monitor->start(), *clock);
    monitor->dispose();
    clock->advance(500);
    runTask(monitor->start(), *clock);
    monitor->stop();
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(monitor->midiActivity(), 5); // stop after disposal does nothing
}

} // namespace
} // namespace vesk::test
