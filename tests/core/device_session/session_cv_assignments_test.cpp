/*
 * Checks how the session reads, writes, clears and places CV assignments against a scripted module
 * that refuses the commands in `unknown` and keeps its assignments in `outputs`. A read tries the
 * command generations newest first, 31, 21, 18, then 15, and keeps what it learns in the support
 * flags. Those flags pick the matching write command until the connection ends; a write made
 * before they are settled triggers the read first. The order of sentCommands() is the main
 * evidence, so open() and clearSent() drop earlier traffic between stages.
 */
#include "cv_session_fixture.h"

using namespace vesk;
using namespace vesk::test;

namespace {

using Commands = std::vector<int64_t>;

} // namespace

TEST_F(CvSessionTest, TheReadSettlesTheSessionFlagsOncePerConnection)
{
    open();
    // Refusing 31 and 21 makes the read fall through to 18. The flags follow the same steps: 31
    // refused means no gamepad assignments, 21 refused means no voice allocation, 18 answered
    // means voltage ranges work.
    unknown = {31, 21};
    outputs[1] = notePitch(2, 60, CvVoltageRange{50, -50});
    const auto list = run(session->readCvAssignments());
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, outputs);
    EXPECT_EQ(sentCommands(), (Commands{31, 21, 18}));
    EXPECT_EQ(session->gamepadAssignmentsSupported, false);
    EXPECT_EQ(session->voiceAllocationSupported, false);
    EXPECT_EQ(session->voltageRangeSupported, true);

    transport->clearSent();
    run(session->readCvAssignments());
    EXPECT_EQ(sentCommands(), (Commands{18})) << "the refused generations are not asked again";

    // A write picks the generation the read settled and carries the session identifier.
    transport->clearSent();
    const auto written =
        run(session->writeCvAssignment(3, notePitch(4, 48, CvVoltageRange{50, 0})));
    EXPECT_EQ(sentCommands(), (Commands{19}));
    // Key 0 is the output and key 2 the identifier 7 that open() gives. The word under key 1 is
    // that of the same assignment without a range, so the range has to travel outside it.
    EXPECT_EQ(
        lastMap(),
        (PayloadMap{{0, I(3)}, {1, I(encodeWord(notePitch(4, 48)))}, {2, I(7)}, {4, I(6501)}}));
    EXPECT_EQ(written[3], notePitch(4, 48, CvVoltageRange{50, 0}));

    run(session->close());
    open();
    // The flags must be unset again here: a false kept from the last connection would send the
    // next read to 18 and skip 31.
    EXPECT_EQ(session->voltageRangeSupported, std::nullopt);
    unknown.clear();
    run(session->readCvAssignments());
    EXPECT_EQ(sentCommands(), (Commands{31})) << "a new connection negotiates again";
    EXPECT_EQ(session->gamepadAssignmentsSupported, true);
}

TEST_F(CvSessionTest, AWriteOnUnsettledFlagsIdentifiesThenReadsFirst)
{
    open();
    // A module restart answered with status 8 makes the session forget its identifier.
    transport->push(ScriptedReply::withStatus(8));
    EXPECT_EQ(failure(session->startBleMidiScan()), "Module error (code 8).");
    ASSERT_EQ(session->sessionId(), std::nullopt);

    transport->clearSent();
    // Command 1 needs an answer because a write without an identifier first identifies the module.
    // It then settles the flags with 31 and only after that sends 32, under the new identifier 9
    // instead of 7.
    transport->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.9", 9)));
    run(session->writeCvAssignment(0, notePitch()));
    EXPECT_EQ(sentCommands(), (Commands{1, 31, 32}));
    EXPECT_EQ(lastMap().integer(2), 9);
    EXPECT_EQ(session->gamepadAssignmentsSupported, true);
}

TEST_F(CvSessionTest, FirmwareAndRangeRefusalsSendNoWrite)
{
    struct Row {
        const char* name;
        // Commands the module refuses in this row.
        std::set<int64_t> unknown;
        std::function<QCoro::Task<std::vector<CvAssignment>>(DeviceSession&)> call;
        const char* text;
        // What goes out before the refusal: at most the read that settles the flags, never a
        // write.
        Commands sent;
    };
    // The read stops at the first generation that is answered. With 31 refused and 21 answered,
    // the stick write is turned down after two requests; the range row has to go down to 15 before
    // ranges are known to be missing. Output 7 is the last one, so a second assignment next to it
    // is rejected before anything is sent.
    const Row rows[] = {
        {"gamepad without command 31",
         {31, 32},
         [](DeviceSession& s) { return s.writeCvAssignment(0, stick(1)); },
         "USB gamepad mapping requires newer firmware.",
         {31, 21}},
        {"voltage range on the basic commands",
         {31, 21, 18},
         [](DeviceSession& s) {
             return s.writeCvAssignment(0, notePitch(2, 60, CvVoltageRange{50, 0}));
         },
         "CV voltage range requires newer firmware.",
         {31, 21, 18, 15}},
        {"next beyond the last output",
         {},
         [](DeviceSession& s) { return s.writeCvAssignment(7, notePitch(), notePitch()); },
         "Invalid value",
         {}},
        {"clear on a module without assignments",
         {31, 21, 18, 15},
         [](DeviceSession& s) { return s.clearCvAssignments(); },
         "Bad state: CV assignments are unavailable.",
         {31, 21, 18, 15}},
    };
    for (const Row& row : rows) {
        // A fresh connection for each row leaves the flags unset, so one row's requests do not
        // depend on what the row before it settled.
        open();
        unknown = row.unknown;
        EXPECT_EQ(failure(row.call(*session)), QString::fromUtf8(row.text)) << row.name;
        EXPECT_EQ(sentCommands(), row.sent) << row.name;
        run(session->close());
    }
}

TEST_F(CvSessionTest, ClearingHoldsTheQueueForAllItsWrites)
{
    open();
    outputs[0] = notePitch();
    outputs[5] = notePitch(4, 36);
    transport->answer(17, ScriptedReply::ok({{0, I(0)}, {1, I(0)}}));
    SharedCompletion<void> read;
    // The pushed reply answers the next request, the read with 31, and is held until `read`
    // completes. The clear is then still running while the activity request waits behind it, hence
    // two pending.
    transport->push(ScriptedReply::ok(words(outputs, true)).heldBy(read));
    auto clear = session->clearCvAssignments();
    auto activity = session->readActivity();
    drainEvents();
    EXPECT_EQ(session->pendingRequests(), 2);
    read.complete();
    EXPECT_EQ(run(std::move(clear)), std::vector<CvAssignment>(cvOutputCount));
    run(std::move(activity));
    EXPECT_EQ(sentCommands(), (Commands{31, 32, 32, 17}));
    // Command 32 writes a pair of outputs, so output 5 is cleared through the pair that starts at
    // 4. The pairs 2-3 and 6-7 are already empty and get no write. Command 17 comes last because
    // the clear keeps its turn for the read and both writes.
    EXPECT_EQ(transport->sent()[2].map->integer(0), 4);
    EXPECT_EQ(session->pendingRequests(), 0);
}

TEST_F(CvSessionTest, PlacementWritesPairsOrOneStickPairRequest)
{
    open();
    outputs[6] = notePitch();
    const CvPlacementResult pairs = run(session->assignCvOutputs(
        3, {notePitch(1, 40), notePitch(1, 41), notePitch(1, 42), notePitch(1, 43)}));
    // Four notes asked for from output 3 land on 0 to 3, which two pair writes cover.
    EXPECT_EQ(pairs.outputs, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(pairs.assignments, outputs);
    EXPECT_EQ(sentCommands(), (Commands{31, 32, 32}));

    transport->clearSent();
    const CvPlacementResult sticks = run(session->assignCvOutputs(7, {stick(1), stick(2)}));
    // Outputs 0 to 3 and 6 are taken by now, so the second stick goes to 4, and a single command
    // 33 sets both outputs.
    EXPECT_EQ(sticks.outputs, (std::vector<int64_t>{7, 4}));
    EXPECT_EQ(sentCommands(), (Commands{31, 33}));
    // Keys 0 and 2 both hold 7 by coincidence: the first is the output of stick 1, the second the
    // session identifier. Key 5 names the output of stick 2.
    EXPECT_EQ(lastMap(), (PayloadMap{{0, I(7)},
                                     {1, I(stick(1).hidWord)},
                                     {2, I(7)},
                                     {3, I(stick(2).hidWord)},
                                     {4, I(0x12345678)},
                                     {5, I(4)}}));
    EXPECT_EQ(sticks.assignments[4], stick(2));
}

TEST_F(CvSessionTest, ConfigurationAndAssignmentsComeFromOneQueuedOperation)
{
    open();
    transport->answer(3, ScriptedReply::ok(configMap(11)));
    transport->answer(17, ScriptedReply::ok({{0, I(0)}, {1, I(0)}}));
    outputs[2] = notePitch();
    SharedCompletion<void> read;
    // Only the configuration read is held, yet the activity request still goes out after the
    // assignment read 31, so both reads share one turn in the queue.
    transport->push(ScriptedReply::ok(configMap(11)).heldBy(read));
    auto both = session->readConfigAndAssignments();
    auto activity = session->readActivity();
    drainEvents();
    EXPECT_EQ(session->pendingRequests(), 2);
    read.complete();
    const ConfigAndAssignments result = run(std::move(both));
    run(std::move(activity));
    EXPECT_EQ(result.config, decodeConfigSnapshot(configMap(11)));
    EXPECT_EQ(result.assignments, outputs);
    EXPECT_EQ(sentCommands(), (Commands{3, 31, 17}));
    EXPECT_EQ(transport->sent()[0].map, (PayloadMap{{13, I(11)}}));

    transport->clearSent();
    // Setting the three flags by hand replaces an earlier read and sends this one straight to 15.
    // Its refusal gives an empty optional instead of a failure, so the configuration is still
    // returned.
    session->gamepadAssignmentsSupported = false;
    session->voiceAllocationSupported = false;
    session->voltageRangeSupported = false;
    unknown = {15};
    EXPECT_EQ(run(session->readConfigAndAssignments()).assignments, std::nullopt);
    EXPECT_EQ(sentCommands(), (Commands{3, 15}));
}
