/*
 * Drives a DeviceSession over a scripted transport and checks opening, confirmation, queueing,
 * reply checking, loss and closing. A test scripts replies first, starts operations, lets the
 * event loop run, then compares results with the commands that reached the transport. Pushed
 * replies are used once, in order, and go ahead of the standing ones set with answer(). Time comes
 * from a manual clock, so waits of many seconds are checked to the microsecond. The open() helper
 * leaves the list of sent commands empty, so the expected lists start after the open.
 */
#include "core/device_session/session_fixture.h"

#include <QSignalSpy>

using namespace vesk;
using namespace vesk::test;

namespace {

// With the rejected status, true under key 0 means the module still waits for its user to confirm;
// false there is a plain rejection.
const PayloadMap awaitingConfirmation{{0, PayloadValue::boolean(true)}};
// The failure() helper returns the exception's text, and a StateError puts "Bad state: " in front
// of its message.
const QString alreadyOpen =
    QStringLiteral("Bad state: A device session is already open or closing");

// Gives 0 when the body returns normally, so a refusal that fails to happen shows up as a mismatch
// with the expected code. Exceptions of other types pass through and fail the test.
int commandCode(const std::function<void()>& body)
{
    try {
        body();
    } catch (const CommandException& e) {
        return e.code();
    }
    return 0;
}

} // namespace

TEST(SequenceNumbers, RunFromOneAndNeverUseZero)
{
    EXPECT_EQ(nextSequenceNumber(1), 2u);
    EXPECT_EQ(nextSequenceNumber(0xFFFFFFFEu), 0xFFFFFFFFu);
    // A plain increment would wrap this 32-bit value to 0.
    EXPECT_EQ(nextSequenceNumber(0xFFFFFFFFu), 1u);
}

TEST_F(SessionTest, AFreshOpenStartsAtSequenceOneAndEveryRequestAdvancesIt)
{
    transport->answer(1, ScriptedReply::ok(deviceInfoMap()));
    transport->answer(2, ScriptedReply::ok(capabilitiesMap()));
    run(session->confirmDeviceSession());
    run(session->readCapabilities());
    // The pushed failure is used by the next request alone; after it the standing answers apply
    // again. The numbers are therefore 1 for the open, 2 for the capabilities, 3 for the timeout
    // and 4 for the information.
    transport->push(ScriptedReply::fail(std::make_exception_ptr(TimeoutError("slow"))));
    EXPECT_EQ(failure(session->readCapabilities()), "slow");
    run(session->readInfo());
    std::vector<int64_t> sequences;
    for (const SentRequest& r : transport->sent()) {
        sequences.push_back(r.sequence);
    }
    EXPECT_EQ(sequences, (std::vector<int64_t>{1, 2, 3, 4})) << "a failed request still uses one";

    run(session->close());
    // Without clearing, front() would still be the first request of the earlier connection, which
    // also carries 1.
    transport->clearSent();
    run(session->confirmDeviceSession());
    EXPECT_EQ(transport->sent().front().sequence, 1) << "a reopened session starts over";
}

TEST_F(SessionTest, ANeverOpenedSessionRefusesAtOnceAndQueuesNothing)
{
    auto task = session->readInfo();
    // No events have been drained yet, so a ready task proves that the refusal came from the call
    // itself and not from a queued step.
    EXPECT_TRUE(task.isReady()) << "refused without waiting for the event loop";
    EXPECT_EQ(session->pendingRequests(), 0);
    EXPECT_EQ(failure(std::move(task)), connectionLost);
    EXPECT_TRUE(transport->sent().empty());
}

TEST_F(SessionTest, OperationsRunInCallOrderOneAtATimeEvenWhenOneFails)
{
    open();
    // Each reply waits for its own gate, so the test decides when one operation ends and can look
    // at the queue between two of them.
    SharedCompletion<void> first, second, third;
    transport->push(
        ScriptedReply::withStatus(statusCode(ReplyStatus::storageFailed)).heldBy(first));
    transport->push(ScriptedReply::ok(capabilitiesMap()).heldBy(second));
    transport->push(ScriptedReply::ok({{0, I(1)}}).heldBy(third));
    auto a = session->readConfig();
    auto b = session->readCapabilities();
    auto c = session->readBleMidiStatus();
    drainEvents();
    // The count covers the operation in flight as well as those waiting: three are pending
    // although one command has gone out.
    EXPECT_EQ(session->pendingRequests(), 3);
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{3}));

    first.complete();
    drainEvents();
    EXPECT_EQ(session->pendingRequests(), 2);
    // The first operation has failed by now, yet the queue moves on and sends the second command.
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{3, 2}));
    second.complete();
    drainEvents();
    EXPECT_EQ(session->pendingRequests(), 1);
    third.complete();
    drainEvents();
    EXPECT_EQ(session->pendingRequests(), 0);

    // The failure stays in its task until the task is awaited, so the results can be collected
    // after all three operations have ended.
    EXPECT_EQ(commandCode([&] { run(std::move(a)); }), statusCode(ReplyStatus::storageFailed));
    EXPECT_EQ(run(std::move(b)), DeviceCapabilities::fromMap(capabilitiesMap()));
    EXPECT_EQ(run(std::move(c)), BleMidiStatus::discoverable);
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{3, 2, 23}));
    EXPECT_EQ(transport->maxInFlight, 1);
}

TEST_F(SessionTest, ATransportEventFailsQueuedWorkAndTheReplyInFlight)
{
    open();
    QSignalSpy lost(session.get(), &DeviceSession::connectionLost);
    SharedCompletion<void> gate;
    // The gate keeps the first request unanswered, which gives one operation in flight and two
    // queued when the connection drops.
    transport->push(ScriptedReply::ok(capabilitiesMap()).heldBy(gate));
    auto inFlight = session->readCapabilities();
    auto queued1 = session->readConfig();
    auto queued2 = session->readInfo();
    drainEvents();

    transport->emitLoss();
    // The loss has been emitted but not delivered, so the session still counts as connected until
    // the events are drained.
    EXPECT_TRUE(session->isConnected()) << "events arrive queued, never inside the emitter";
    drainEvents();
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(session->sessionId(), std::nullopt);
    EXPECT_EQ(lost.count(), 1);

    // The reply comes in after the loss. Its operation had already sent a request, so it ends with
    // connectionChanged, while the two that never got their turn end with connectionLost and send
    // nothing.
    gate.complete();
    EXPECT_EQ(failure(std::move(inFlight)), connectionChanged);
    EXPECT_EQ(failure(std::move(queued1)), connectionLost);
    EXPECT_EQ(failure(std::move(queued2)), connectionLost);
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{2}));
    EXPECT_EQ(session->pendingRequests(), 0);

    EXPECT_EQ(failure(session->readInfo()), connectionLost);
    // A loss does not return the session to its closed state: requests are refused as lost, and an
    // open is refused as if the session were still open, until close() has run.
    EXPECT_EQ(failure(session->confirmDeviceSession()), alreadyOpen)
        << "a lost session must be closed before it opens again";
    run(session->close());
    open();
    EXPECT_TRUE(session->isConnected());
}

TEST_F(SessionTest, RepliesThatDoNotBelongToTheRequestOrAreMalformedLeaveTheSessionUp)
{
    open();
    struct Row {
        const char* name;
        ScriptedReply reply;
        const char* text;
    };
    // Each of the next three replies is a good answer with one header field changed, so that field
    // alone can cause the refusal. The request is command 2, which makes 5 a mismatch.
    ScriptedReply otherCommand = ScriptedReply::ok(capabilitiesMap());
    otherCommand.command = 5;
    ScriptedReply requestKind = ScriptedReply::ok(capabilitiesMap());
    requestKind.kind = 1;
    ScriptedReply otherSequence = ScriptedReply::ok(capabilitiesMap());
    // The open and the rows use a handful of low numbers, so 99 matches no request made here.
    otherSequence.sequence = 99;
    ScriptedReply badCbor = ScriptedReply::ok();
    // In CBOR a lone 0xff is the break code, which is not a value by itself. The length is passed
    // explicitly to take exactly one byte.
    badCbor.rawPayload = QByteArray("\xff", 1);
    ScriptedReply emptyPayload = ScriptedReply::ok();
    emptyPayload.rawPayload = QByteArray();
    ScriptedReply badCrc = ScriptedReply::ok();
    // Twenty zero bytes already fail at the header, hence the text expected for this row.
    badCrc.rawFrame = QByteArray(20, '\0');
    const Row rows[] = {
        {"other command", otherCommand, "ProtocolException: correlation"},
        {"request kind", requestKind, "ProtocolException: correlation"},
        {"other sequence", otherSequence, "ProtocolException: correlation"},
        {"malformed payload", badCbor, "ProtocolException: cbor"},
        {"empty payload", emptyPayload, "ProtocolException: cbor"},
        {"not a frame", badCrc, "ProtocolException: header"},
    };
    for (const Row& row : rows) {
        transport->push(row.reply);
        EXPECT_EQ(failure(session->readCapabilities()), row.text) << row.name;
        EXPECT_TRUE(session->isConnected()) << row.name;
    }
    // A good reply after six bad ones shows that none of them left the queue blocked or the
    // numbering out of step.
    transport->push(ScriptedReply::ok(capabilitiesMap()));
    EXPECT_EQ(run(session->readCapabilities()).outputChannels, 8);
}

TEST_F(SessionTest, ErrorRepliesCarryTheirCodeAndDecodedDetails)
{
    open();
    // The refusal carries a whole configuration in its details. Its revision is 9 while the save
    // was asked for with 5, so the 9 read below can come from the reply alone.
    transport->push(ScriptedReply::withStatus(statusCode(ReplyStatus::refused), configMap(11, 9)));
    try {
        run(session->saveConfig(5));
        // FAIL() records the failure and returns from the test, so the handler below does not run
        // in that case.
        FAIL() << "a refused save must fail";
    } catch (const CommandException& e) {
        EXPECT_EQ(e.status(), ReplyStatus::refused);
        EXPECT_EQ(decodeConfigSnapshot(e.details()).revision, 9);
    }
    EXPECT_EQ(session->sessionId(), 7) << "only status 8 forgets the identifier";
}

TEST_F(SessionTest, CommandNumbersOutsideTheTableAreNeverSent)
{
    open();
    // The number 14 lies between numbers in use, so a check of the upper bound alone would let it
    // through. Cut to one byte, 256 and -1 would become 0 and 255, so the check has to see the
    // full value.
    for (const int64_t command : {0, 14, 35, 255, 256, -1}) {
        // sendCommand() does not queue by itself, so the test wraps it in runSerialized(). The
        // lambda holds its own shared pointer to the session.
        EXPECT_EQ(failure(session->runSerialized<PayloadMap>(
                      [s = session, command] { return s->sendCommand(command); })),
                  "ProtocolException: argument")
            << command;
    }
    EXPECT_TRUE(transport->sent().empty());
}

namespace {
// A decoder that accepts whatever it gets, so a failure in the cases below cannot come from
// decoding.
PayloadMap anyMap(const PayloadMap& map)
{
    return map;
}
} // namespace

// A command sent by a path its table row does not list would reach the module malformed (a
// session-checked write without the identifier, a map where a chunk belongs): refused here.
TEST_F(SessionTest, ACommandGoesOutOnlyByAPathItsTableRowLists)
{
    open();
    using Send = std::function<QCoro::Task<PayloadMap>(std::shared_ptr<DeviceSession>)>;
    // Each case pairs a known command with a sending path meant for another kind, so the refusal
    // is about the path and not about the number.
    const std::vector<std::pair<const char*, Send>> cases = {
        {"write configuration without the session identifier",
         [](auto s) { return s->sendCommand(commandNumber(Command::writeConfig)); }},
        {"device information with a session identifier",
         [](auto s) { return s->sendSessionCommand(commandNumber(Command::deviceInfo)); }},
        {"a map command as a raw payload",
         [](auto s) {
             // 0xA0 is an empty CBOR map, so the bytes themselves are well formed.
             return s->transact(commandNumber(Command::readConfig), QByteArray("\xA0"));
         }},
        {"a session-checked write probed as optional",
         [](std::shared_ptr<DeviceSession> s) -> QCoro::Task<PayloadMap> {
             // The session is a by-value parameter, which the coroutine frame keeps alive across
             // the co_await.
             auto reply = co_await s->tryCommand<PayloadMap>(commandNumber(Command::writeCvGamepad),
                                                             &anyMap);
             co_return reply.value_or(PayloadMap{});
         }},
        {"a plain read asked once per connection",
         [](std::shared_ptr<DeviceSession> s) -> QCoro::Task<PayloadMap> {
             auto reply = co_await s->requestIfSupportedUnqueued<PayloadMap>(
                 commandNumber(Command::readConfig), &anyMap);
             co_return reply.value_or(PayloadMap{});
         }},
    };
    for (const auto& [name, send] : cases) {
        // The init capture gives the lambda its own copy of the function instead of a reference to
        // the loop's binding.
        EXPECT_EQ(failure(session->runSerialized<PayloadMap>(
                      [s = session, send = send] { return send(s); })),
                  "ProtocolException: argument")
            << name;
    }
    EXPECT_TRUE(transport->sent().empty());
}

TEST_F(SessionTest, RawPayloadsGoOutUnchanged)
{
    open();
    const QByteArray chunk = QByteArray::fromHex("e80300000000000001020304");
    transport->push(ScriptedReply::ok());
    run(session->runSerialized<PayloadMap>([s = session, chunk] {
        return s->transact(commandNumber(Command::firmwareImage), chunk);
    }));
    ASSERT_EQ(transport->sent().size(), 1u);
    EXPECT_EQ(transport->sent()[0].payload, chunk);
    // No map is recorded for the chunk, so it was not wrapped in an encoded map on its way out.
    EXPECT_EQ(transport->sent()[0].map, std::nullopt);
}

TEST_F(SessionTest, SessionCommandsCarryTheIdentifierAndReadItAgainAfterARestart)
{
    open("1.0.9", 7);
    transport->push(ScriptedReply::ok(configMap(11)));
    run(session->runSerialized<ConfigSnapshot>([s = session] {
        // The caller passes 999 under key 2, the key reserved for the session identifier; the
        // request must still go out with 7. Key 11 is not reserved and passes through.
        return s->writeConfig(4, 5, {{2, I(999)}, {11, B(true)}});
    }));
    EXPECT_EQ(lastMap().integer(2), 7) << "the identifier replaces a key 2 of the caller's own";
    EXPECT_TRUE(lastMap().boolean(11));

    // This status ends the write with an error and drops the identifier. The session does not
    // repeat the write by itself; the next session command fetches a new identifier first.
    transport->push(ScriptedReply::withStatus(statusCode(ReplyStatus::sessionInvalid)));
    EXPECT_EQ(commandCode([&] { run(session->writeLinkSnap(true, 5)); }),
              statusCode(ReplyStatus::sessionInvalid));
    EXPECT_EQ(session->sessionId(), std::nullopt);

    transport->clearSent();
    // With no identifier known, one writeLinkSnap() uses two replies: the device information that
    // brings identifier 8, then the answer to the write.
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.9", 8)));
    transport->push(ScriptedReply::ok(configMap(11)));
    run(session->writeLinkSnap(true, 5));
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{1, 4})) << "both inside the one operation";
    EXPECT_EQ(lastMap().integer(2), 8);
    EXPECT_EQ(session->sessionId(), 8);
}

TEST_F(SessionTest, AnOptionalCommandTheModuleDoesNotKnowIsAskedOncePerConnection)
{
    open();
    // One reply is enough for both reads: the first learns that command 9 is unknown, the second
    // returns nullopt without sending.
    transport->push(ScriptedReply::withStatus(statusCode(ReplyStatus::unknownCommand)));
    EXPECT_EQ(run(session->readLinkStatus()), std::nullopt);
    EXPECT_EQ(run(session->readLinkStatus()), std::nullopt);
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{9}));

    transport->push(ScriptedReply::withStatus(statusCode(ReplyStatus::notReady)));
    EXPECT_EQ(commandCode([&] { run(session->readOtaStatus()); }),
              statusCode(ReplyStatus::notReady))
        << "other refusals propagate";
    // The map has key 0 alone, so decoding the status fails on its shape.
    transport->push(ScriptedReply::ok({{0, I(1)}}));
    EXPECT_EQ(failure(session->readOtaStatus()), "ProtocolException: schema")
        << "decode errors propagate";
    transport->push(ScriptedReply::ok({{0, I(5)}, {1, I(0)}, {2, I(0)}, {3, I(12)}, {4, T("")}}));
    EXPECT_EQ(run(session->readOtaStatus())->error, 12) << "neither marks the command unknown";
    EXPECT_EQ(session->unsupportedCommands(), (std::set<int64_t>{9}));

    run(session->close());
    open();
    // What a module does not know is remembered per connection, because a reopened session may
    // meet different firmware.
    EXPECT_TRUE(session->unsupportedCommands().empty());
    transport->push(ScriptedReply::ok({{0, B(true)}, {1, B(true)}, {2, I(1)}, {3, I(90000)}}));
    EXPECT_EQ(run(session->readLinkStatus())->tempoMillibpm, 90000) << "asked again after reopen";
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{9}));
}

TEST_F(SessionTest, TryCommandLeavesTheUnsupportedSetAlone)
{
    open();
    // The same refusal that makes the session remember an optional command gives just an empty
    // result here, so tryCommand() would ask again next time.
    transport->push(ScriptedReply::withStatus(statusCode(ReplyStatus::unknownCommand)));
    const auto result = run(session->runSerialized<std::optional<int64_t>>([s = session] {
        return s->tryCommand<int64_t>(commandNumber(Command::readCvBasic), &decodeUsbPortCount);
    }));
    EXPECT_EQ(result, std::nullopt);
    EXPECT_TRUE(session->unsupportedCommands().empty());
}

TEST_F(SessionTest, ConfirmationPollsEvery500msAndTellsTheCallerOnce)
{
    // Three refusals and one acceptance mean four polls, at 0, 0.5, 1 and 1.5 s, which is the
    // 1,500,000 microseconds checked below.
    for (int i = 0; i < 3; ++i) {
        transport->push(
            ScriptedReply::withStatus(statusCode(ReplyStatus::rejected), awaitingConfirmation));
    }
    transport->push(ScriptedReply::ok(deviceInfoMap("0.2.48", 11)));
    std::vector<bool> seen;
    const int64_t started = clock->nowMicros();
    const DeviceInfo info =
        run(session->confirmDeviceSession([&seen](bool waiting) { seen.push_back(waiting); }));
    EXPECT_EQ(info.sessionId, 11);
    // The callback hears of changes, not of polls: true at the first refusal, false when the wait
    // ends.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(clock->nowMicros() - started, 1'500'000);
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{1, 1, 1, 1}));
    EXPECT_TRUE(session->isConnected());
    EXPECT_EQ(session->sessionId(), 11);
}

TEST_F(SessionTest, ConfirmationGivesUpAfterThirtySecondsAndCloses)
{
    // A standing answer is used because the wait goes on for as many polls as fit; 30 s in steps
    // of 0.5 s makes 60 intervals and so 61 requests.
    transport->answer(
        1, ScriptedReply::withStatus(statusCode(ReplyStatus::rejected), awaitingConfirmation));
    std::vector<bool> seen;
    const int64_t started = clock->nowMicros();
    EXPECT_EQ(
        failure(session->confirmDeviceSession([&seen](bool waiting) { seen.push_back(waiting); })),
        "Bad state: Module confirmation timed out. Connect again to retry.");
    // The callback is told that the wait is over on a timeout too, so a prompt shown to the user
    // can be removed.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(clock->nowMicros() - started, 30'000'000);
    EXPECT_EQ(transport->sent().size(), 61u) << "polls at 0, 0.5, ..., 30 s";
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(transport->closeCalls, 1);

    // Replaces the standing refusal for command 1, so the second open succeeds at its first poll.
    transport->answer(1, ScriptedReply::ok(deviceInfoMap()));
    run(session->confirmDeviceSession());
    EXPECT_TRUE(session->isConnected()) << "a closed session opens again";
}

TEST_F(SessionTest, WithoutACallbackTheFirstUnconfirmedReplyFailsTheOpen)
{
    transport->push(
        ScriptedReply::withStatus(statusCode(ReplyStatus::rejected), awaitingConfirmation));
    EXPECT_EQ(commandCode([&] { run(session->confirmDeviceSession()); }),
              statusCode(ReplyStatus::rejected));
    // Without a callback there is nobody to tell about the wait, so the session does not poll
    // again and closes the transport after one request.
    EXPECT_EQ(transport->sent().size(), 1u);
    EXPECT_EQ(transport->closeCalls, 1);
    EXPECT_FALSE(session->isConnected());
}

TEST_F(SessionTest, ARejectionThatIsNotAboutConfirmationFailsAtOnce)
{
    std::vector<bool> seen;
    transport->push(ScriptedReply::withStatus(statusCode(ReplyStatus::rejected), {{0, B(false)}}));
    EXPECT_EQ(commandCode([&] {
                  run(session->confirmDeviceSession([&seen](bool w) { seen.push_back(w); }));
              }),
              7);
    // The callback is not even told false, since no wait was ever announced.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(transport->closeCalls, 1);
}

TEST_F(SessionTest, LosingTheConnectionWhileWaitingForConfirmationEndsTheWait)
{
    transport->answer(
        1, ScriptedReply::withStatus(statusCode(ReplyStatus::rejected), awaitingConfirmation));
    std::vector<bool> seen;
    auto task = session->confirmDeviceSession([&seen](bool w) { seen.push_back(w); });
    // Draining events leaves the clock where it is, so the session now sits in the pause before
    // its second poll.
    drainEvents();
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    transport->emitLoss();
    drainEvents();
    EXPECT_EQ(failure(std::move(task)), connectionLost);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // The loss ends the pause itself: no further poll goes out, and the callback still gets its
    // closing false.
    EXPECT_EQ(transport->sent().size(), 1u);
    EXPECT_EQ(transport->closeCalls, 1);
}

TEST_F(SessionTest, OverUsbMidiOnlyTheModuleItselfIsAccepted)
{
    rebuild(TransportKind::usbMidi);
    // This model begins with the accepted name, so a comparison by prefix would wrongly let it in.
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.9", 7, "QV Vesk Mini")));
    EXPECT_EQ(failure(session->confirmDeviceSession()), "Unexpected USB MIDI device.");
    EXPECT_EQ(transport->closeCalls, 1);
    EXPECT_FALSE(session->isConnected());

    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.9", 7, "QV Vesk")));
    EXPECT_EQ(run(session->confirmDeviceSession()).model, "QV Vesk");

    // Over BLE the model is not compared, so an unrelated name opens as well.
    rebuild(TransportKind::ble);
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.9", 7, "Bench unit")));
    EXPECT_EQ(run(session->confirmDeviceSession()).model, "Bench unit");
}

TEST_F(SessionTest, AFailedTransportOpenClosesTheSessionWithTheTransportsError)
{
    transport->openFailure = std::make_exception_ptr(StateError(QStringLiteral("radio off")));
    EXPECT_EQ(failure(session->confirmDeviceSession()), "Bad state: radio off");
    EXPECT_EQ(transport->closeCalls, 1);
    // The transport is closed although it never opened, and no device information is asked for.
    EXPECT_TRUE(transport->sent().empty());

    transport->openFailure = nullptr;
    transport->push(ScriptedReply::ok(deviceInfoMap()));
    run(session->confirmDeviceSession());
    EXPECT_TRUE(session->isConnected());
}

TEST_F(SessionTest, ACloseDuringTheTransportOpenFailsTheOpen)
{
    SharedCompletion<void> gate;
    // Holds the transport inside its open, so that close() arrives while the open is still
    // waiting.
    transport->openGate = gate;
    auto opening = session->confirmDeviceSession();
    drainEvents();
    auto closing = session->close();
    drainEvents();
    // When the transport finally opens, the session has been closed under it. The open must notice
    // this before it sends anything, and leave the closing to close().
    gate.complete();
    EXPECT_EQ(failure(std::move(opening)), "Bad state: Connection closed");
    run(std::move(closing));
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(transport->closeCalls, 1) << "the open does not close a session closed under it";
    EXPECT_TRUE(transport->sent().empty());
}

TEST_F(SessionTest, OpeningAnOpenSessionIsRefusedAndChangesNothing)
{
    open();
    const int64_t generation = session->generation();
    EXPECT_EQ(failure(session->confirmDeviceSession()), alreadyOpen);
    EXPECT_TRUE(session->isConnected());
    // The same generation and identifier show that the refusal comes before any state is touched.
    EXPECT_EQ(session->generation(), generation);
    EXPECT_EQ(session->sessionId(), 7);
    EXPECT_EQ(transport->openCalls, 1);
}

TEST_F(SessionTest, ConcurrentClosesShareOneCloseAndALaterCloseRunsAgain)
{
    open();
    SharedCompletion<void> gate;
    transport->closeGate = gate;
    auto a = session->close();
    auto b = session->close();
    // A session that is closing gives the same refusal as an open one, so a new open has to wait
    // for the close to finish.
    EXPECT_EQ(failure(session->confirmDeviceSession()), alreadyOpen) << "refused while closing";
    gate.complete();
    run(std::move(a));
    run(std::move(b));
    EXPECT_EQ(transport->closeCalls, 1);
    run(session->close());
    // Closing a closed session reaches the transport again; sharing applies just to calls that
    // overlap.
    EXPECT_EQ(transport->closeCalls, 2);
    EXPECT_EQ(failure(session->readInfo()), connectionLost);
}

TEST_F(SessionTest, ACloseFailureReachesEveryCallerOfThatClose)
{
    open();
    SharedCompletion<void> gate;
    transport->closeGate = gate;
    transport->closeFailure = std::make_exception_ptr(TimeoutError(QStringLiteral("stuck")));
    auto a = session->close();
    auto b = session->close();
    gate.complete();
    EXPECT_EQ(failure(std::move(a)), "stuck");
    EXPECT_EQ(failure(std::move(b)), "stuck");
    // A failed transport close still leaves the session disconnected.
    EXPECT_FALSE(session->isConnected());
}

TEST_F(SessionTest, AReplyThatArrivesAfterACloseIsDropped)
{
    open();
    // The delayed reply is still outstanding when close() runs, because draining events does not
    // move the clock.
    transport->push(ScriptedReply::ok(capabilitiesMap()).after(100));
    auto inFlight = session->readCapabilities();
    auto queued = session->readInfo();
    drainEvents();
    run(session->close());
    // The split is the same as after a loss: the request already sent ends with connectionChanged,
    // the queued one with connectionLost.
    EXPECT_EQ(failure(std::move(inFlight)), connectionChanged);
    EXPECT_EQ(failure(std::move(queued)), connectionLost);
    EXPECT_EQ(sentCommands(), (std::vector<int64_t>{2}));
    EXPECT_EQ(session->pendingRequests(), 0);
}
