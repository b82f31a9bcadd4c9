/*
 * Checks how CV assignments are written, read, cleared, placed from a learned group and learned
 * from live MIDI. An assignment names its input as a bit, and for events that need MIDI it must be
 * exactly one input the module has enabled; otherwise the call fails with kChooseInput before any
 * command goes out. Writes return the full list of eight outputs, and changes are announced
 * through cvAssignmentsChanged. The learn tests steer a running learn through the callbacks of
 * LearnProbe.
 */
#include "connection/operations/operations_fixture.h"
#include "connection/presets/factory_presets.h"
#include "support/cv_assignments.h"

#include <QSignalSpy>

namespace vesk::test {
namespace {

using CvOperationsTest = OperationsTest;

const QString kChooseInput = QStringLiteral("Bad state: Choose one enabled MIDI input.");

TEST_F(CvOperationsTest, WritesReadsAndClearsTheEightAssignments)
{
    connectDemo();
    const int64_t trs = 4; // the only input the module enables at first
    // The optional second assignment goes to the output after the chosen one, so a write at 2
    // fills 2 and 3.
    std::vector<CvAssignment> after = run(vm->setCvAssignment(
        2, cvAssignment(CvEvent::notePitch, trs, 1, 60), cvAssignment(CvEvent::noteGate, trs, 1)));
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after[2], cvAssignment(CvEvent::notePitch, trs, 1, 60));
    EXPECT_EQ(after[3], cvAssignment(CvEvent::noteGate, trs, 1));

    const std::optional<std::vector<CvAssignment>> read = run(vm->getCvAssignments());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, after);

    const std::vector<CvAssignment> cleared = run(vm->clearCvAssignments());
    ASSERT_EQ(cleared.size(), 8u);
    for (const CvAssignment& a : cleared) {
        EXPECT_EQ(a.event, CvEvent::unassigned);
    }
}

TEST_F(CvOperationsTest, AssignmentsNeedExactlyOneEnabledInputBeforeAnythingIsSent)
{
    connectDemo();
    CvAssignment start;
    start.event = CvEvent::start;
    // Three input bits would fail the one-input rule, so accepting this assignment shows that the
    // rule is skipped for an event that takes no MIDI input.
    start.inputs = 7;
    struct Case {
        const char* what;
        CvAssignment assignment;
        std::optional<CvAssignment> next;
        bool accepted;
    };
    // Only input 4 is enabled here. 4 | 2 names two inputs, 1 names one that is off and 0 names
    // none. In the fourth case the first assignment is valid and its partner is not, and the pair
    // is refused as a whole.
    const std::vector<Case> cases = {
        {"two inputs", cvAssignment(CvEvent::notePitch, 4 | 2, 1, 60), std::nullopt, false},
        {"input not enabled", cvAssignment(CvEvent::notePitch, 1, 1, 60), std::nullopt, false},
        {"no input", cvAssignment(CvEvent::notePitch, 0, 1, 60), std::nullopt, false},
        {"second output of the pair", cvAssignment(CvEvent::notePitch, 4, 1, 60),
         cvAssignment(CvEvent::noteGate, 1, 1), false},
        {"event without MIDI input", start, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = failure(vm->setCvAssignment(0, c.assignment, c.next));
        if (c.accepted) {
            EXPECT_EQ(text.toStdString(), "no failure");
            // Discards the commands of the accepted write, because the check after the loop
            // expects an empty list.
            newCommands();
        } else {
            EXPECT_EQ(text, kChooseInput);
            EXPECT_TRUE(newCommands().empty());
        }
    }

    // The first entry is valid and the second names input 1, which is off. One bad entry is enough
    // to stop the whole group.
    std::vector<CvAssignment> group{cvAssignment(CvEvent::notePitch, 4, 1, 60, 1),
                                    cvAssignment(CvEvent::noteGate, 1, 1, 0, 1)};
    try {
        run(vm->applyLearnedCvGroup(0, group));
        ADD_FAILURE() << "a learned group with a disabled input was written";
    } catch (const StateError& e) {
        EXPECT_EQ(e.text(), kChooseInput);
    }
    EXPECT_TRUE(newCommands().empty());
}

TEST_F(CvOperationsTest, LearnedGroupIsPlacedFromTheChosenOutput)
{
    connectDemo();
    // Four entries placed from output 4 take 4, 5, 6 and 7 in their given order, which just fits
    // the eight outputs. The last entry therefore lands at index 7.
    const CvPlacementResult placed =
        run(vm->applyLearnedCvGroup(4, {cvAssignment(CvEvent::notePitch, 4, 1, 60, 1),
                                        cvAssignment(CvEvent::noteGate, 4, 1, 0, 1),
                                        cvAssignment(CvEvent::notePitch, 4, 1, 60, 2),
                                        cvAssignment(CvEvent::noteGate, 4, 1, 0, 2)}));
    ASSERT_EQ(placed.assignments.size(), 8u);
    ASSERT_EQ(placed.outputs.size(), 4u);
    EXPECT_EQ(placed.outputs.front(), 4);
    EXPECT_EQ(placed.assignments[4], cvAssignment(CvEvent::notePitch, 4, 1, 60, 1));
    EXPECT_EQ(placed.assignments[7], cvAssignment(CvEvent::noteGate, 4, 1, 0, 2));
}

TEST_F(CvOperationsTest, EveryWayTheAssignmentsMayChangeIsAnnounced)
{
    // Over USB: a connection that is reloaded when the application returns to the front.
    connectUsbDevice();
    QSignalSpy announced(vm.get(), &ConnectionViewModel::cvAssignmentsChanged);
    const CvAssignment velocity = cvAssignment(CvEvent::velocity, 4);
    const DevicePreset preset = factoryPresets(vm->snapshot()->config.bleBufferMs).front();
    // The steps share one connection and run in order. Each gives the number of notices it alone
    // should cause.
    const struct {
        const char* what;
        std::function<void()> act;
        int notices;
    } steps[] = {
        {"a CV write", [&] { run(vm->setCvAssignment(0, velocity)); }, 1},
        {"a write refused before sending",
         [&] { failure(vm->setCvAssignment(0, cvAssignment(CvEvent::velocity, 1))); }, 0},
        {"a write the module refuses",
         [&] {
             // This write reaches the module and is refused there. It still counts as a possible
             // change and gives one notice, whereas the write stopped beforehand gives none.
             FaultPlan busy(Fault::moduleStatus);
             busy.status = 4;
             fault->inject(busy);
             failure(vm->setCvAssignment(1, velocity));
         },
         1},
        {"clearing", [&] { run(vm->clearCvAssignments()); }, 1},
        {"a learned group",
         [&] {
             run(vm->applyLearnedCvGroup(0, {cvAssignment(CvEvent::notePitch, 4, 1, 60, 1),
                                             cvAssignment(CvEvent::noteGate, 4, 1, 0, 1)}));
         },
         1},
        {"a read", [&] { run(vm->getCvAssignments()); }, 0},
        {"a preset", [&] { EXPECT_TRUE(run(vm->applyPreset(preset))); }, 1},
        {"the state line's refresh", [&] { run(vm->refresh()); }, 1},
        {"the reload on returning to the front",
         [&] {
             // Leaving and returning give one notice between them, the one for the reload.
             run(vm->setForeground(false));
             run(vm->setForeground(true));
         },
         1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Drops the notices of earlier steps, so the count below belongs to this step.
        announced.clear();
        step.act();
        EXPECT_EQ(announced.count(), step.notices);
    }
}

// The simulated module's monitor plays a BLE note that never ends, so a learn there runs until
// it is cancelled or the connection goes.
struct LearnProbe {
    int armed = 0;
    int notes = 0;
    int asked = 0;
    // Has to be set before the learn starts, since calling an empty std::function throws.
    std::function<bool()> stopWhen;
    // The callbacks capture this, so the probe must outlive the learn. The counter asked goes up
    // before stopWhen runs, so the condition already sees the current call: asked > 12 first holds
    // on the 13th question.
    CvLearnCallbacks callbacks()
    {
        return {[this] { ++armed; },
                [this] {
                    ++asked;
                    return stopWhen();
                },
                [this] { ++notes; }};
    }
};

constexpr int64_t kGamepadLearn = 30;

int64_t count(const std::vector<int64_t>& commands, int64_t command)
{
    return std::count(commands.begin(), commands.end(), command);
}

TEST_F(CvOperationsTest, LearnFollowsTheEnabledInputsAndEndsCleanlyWhenCancelled)
{
    // The two rounds use inputs 4 and 5. 4 & 1 is 0, so no note is expected in the first round; 5
    // & 1 is 1, so one is expected in the second.
    for (const int64_t inputs : {4, 1 | 4}) {
        SCOPED_TRACE(inputs);
        connectDemo();
        run(vm->setMidiRouting(inputs, std::nullopt, std::nullopt, std::nullopt));
        // The monitor has to be running before the learn, or the check that it runs again
        // afterwards would prove nothing.
        run(vm->midiMonitorModel()->start());
        newCommands();

        LearnProbe probe;
        probe.stopWhen = [&probe] { return probe.asked > 12; };
        const std::optional<std::vector<CvAssignment>> result = run(vm->learnCv(probe.callbacks()));
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(probe.armed, 1);
        // Only a BLE note can start a chord, and only when BLE is an enabled input.
        EXPECT_EQ(probe.notes, inputs & 1 ? 1 : 0);
        const std::vector<int64_t> sent = newCommands();
        // Start and stop travel under the same command number, so a learn that was cancelled
        // properly counts two.
        EXPECT_EQ(count(sent, kGamepadLearn), 2) << "started and stopped";
        EXPECT_TRUE(vm->midiMonitorModel()->running()) << "activity resumes after the learn";
        run(vm->disconnect());
    }
}

TEST_F(CvOperationsTest, LearnEndsWithNothingWhenTheConnectionGoes)
{
    connectDemo();
    std::optional<QCoro::Task<void>> disconnecting;
    LearnProbe probe;
    // The disconnect begins inside the learn's own callback, on the fourth question. Its task is
    // kept outside the lambda so that it survives the callback and can be finished after the learn
    // returns. Returning false throughout means that the lost connection ends the learn, not a
    // cancel.
    probe.stopWhen = [this, &probe, &disconnecting] {
        if (probe.asked == 4 && !disconnecting) {
            disconnecting.emplace(vm->disconnect());
        }
        return false;
    };
    const std::optional<std::vector<CvAssignment>> result = run(vm->learnCv(probe.callbacks()));
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(disconnecting.has_value());
    run(std::move(*disconnecting));
    EXPECT_EQ(count(seen(), kGamepadLearn), 1) << "no stop is sent over a closed connection";
}

} // namespace
} // namespace vesk::test
