// The simulated module's transport: delivery through the event loop, the connection's end,
// malformed frames, what outlives a connection, and a whole scripted session in real frames.

#include "connection/simulated_module/mock_transport.h"
#include "connection/simulated_module/module_fixture.h"
#include "core/protocol/protocol_exception.h"
#include "support/run_task.h"

#include <QSignalSpy>

namespace vesk::test {
namespace {

// Filled in by collect and polled by the test. Both hold it through a shared pointer, so it stays
// alive whichever of them finishes first.
struct Outcome {
    bool done = false;
    QByteArray reply;
    QString error;
};

// Lets a test start a request without waiting for it. The parameters are taken by value because
// the coroutine outlives the calling statement; references to the temporaries passed in would
// dangle after the first suspension.
QCoro::Task<void> collect(std::shared_ptr<ControlTransport> transport, QByteArray frame,
                          std::shared_ptr<Outcome> out)
{
    // Callers discard the task, so an exception that escaped here would go unnoticed; its text is
    // kept for the test to compare.
    try {
        out->reply = co_await transport->request(frame);
    } catch (const VeskError& e) {
        out->error = e.text();
    }
    // Reached after an answer and after a caught error alike, so done means finished and not
    // successful.
    out->done = true;
}

class MockTransportTest : public ::testing::Test {
protected:
    // Opens a new transport on the one shared device. Calling it twice models a reconnect:
    // whatever the device keeps is still there, and whatever belongs to the transport starts over.
    std::shared_ptr<MockTransport> connect(int64_t moduleStartMicros = 0)
    {
        auto t = std::make_shared<MockTransport>(device, clock, moduleStartMicros);
        runTask(t->open(), clock.get());
        return t;
    }
    Answer call(const std::shared_ptr<MockTransport>& t, int64_t command, const PayloadMap& request)
    {
        // A new sequence number for each call, also handed to readReply, ties the reply to this
        // request and not to an earlier one.
        ++sequence;
        const QByteArray reply =
            runTask(t->request(requestFrame(command, request, sequence)), clock.get());
        return readReply(reply, command, sequence);
    }

    // Must stay declared before device, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MockDevice> device = std::make_shared<MockDevice>(clock);
    int64_t sequence = 0;
};

TEST_F(MockTransportTest, RequestsNeedAnOpenTransport)
{
    auto t = std::make_shared<MockTransport>(device, clock);
    EXPECT_EQ(t->kind(), TransportKind::mock);
    // A try block instead of EXPECT_THROW, because the message matters as well as the type.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        runTask(t->request(requestFrame(1, {})), clock.get());
        ADD_FAILURE() << "answered while closed";
    } catch (const StateError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Bad state: Mock disconnected"));
    }
    runTask(t->open(), clock.get());
    // The same object works once opened, so the failed request has not damaged it.
    EXPECT_EQ(call(t, 1, {}).integer(3), 1);
}

TEST_F(MockTransportTest, RepliesAndEventsComeOnALaterTurn)
{
    auto t = connect();
    QSignalSpy events(t.get(), &ControlTransport::events);
    auto out = std::make_shared<Outcome>();
    // Not awaited: the coroutine runs up to its first suspension and returns here, which makes the
    // state before the event loop turns observable.
    collect(t, requestFrame(1, {}), out);
    EXPECT_FALSE(out->done); // never answered inside the caller's call
    drainEvents();
    ASSERT_TRUE(out->done);
    EXPECT_EQ(readReply(out->reply, 1).text(0), QStringLiteral("QV Vesk Mock"));

    t->close(); // completes at once; the event follows
    // The spy counts an emission the moment it happens, so 0 shows that close has not emitted
    // within the call itself.
    EXPECT_EQ(events.count(), 0);
    drainEvents();
    EXPECT_EQ(events.count(), 1);
    runTask(t->close(), clock.get());
    drainEvents();
    EXPECT_EQ(events.count(), 1); // closing a closed transport does nothing
    EXPECT_THROW(runTask(t->request(requestFrame(1, {})), clock.get()), StateError);
}

TEST_F(MockTransportTest, CloseDuringARequestFailsItUnanswered)
{
    auto t = connect();
    auto out = std::make_shared<Outcome>();
    // The write is valid in shape, session and revision, so it would be applied if it reached the
    // module. Only the close can prevent that.
    collect(t, requestFrame(4, withSession({{0, I(0)}, {12, I(200)}})), out);
    // Comes before the event loop runs again, while the request is still waiting for its delivery.
    t->close();
    drainEvents();
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->error, QStringLiteral("Bad state: Mock disconnected"));
    // A second connection asks the same device; 120 is the fresh tempo, not the 200 that was sent.
    EXPECT_EQ(call(connect(), 3, {}).integer(15), 120); // never reached the module
}

TEST_F(MockTransportTest, MalformedFramesFailWithTheDecodingError)
{
    auto t = connect();
    const QByteArray good = requestFrame(3, {});
    QByteArray badCrc = good;
    // Flipping one bit of the last byte keeps the length intact, so the frame gets past the
    // truncation check and fails on the checksum.
    badCrc[badCrc.size() - 1] = static_cast<char>(badCrc[badCrc.size() - 1] ^ 0x40);
    // Encoded by the regular encoder, so length and checksum are right and only the payload can be
    // at fault.
    ControlFrame notAMap;
    notAMap.command = 3;
    notAMap.payload = QByteArray("\x01\x02", 2);
    struct Case {
        const char* name;
        QByteArray frame;
        const char* reason;
    };
    for (const Case& c : {Case{"truncated", good.left(good.size() - 1), "truncated"},
                          Case{"checksum", badCrc, "crc"},
                          Case{"payload not a map", encodeControlFrame(notAMap), "cbor"}}) {
        SCOPED_TRACE(c.name);
        try {
            runTask(t->request(c.frame), clock.get());
            ADD_FAILURE() << "answered";
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.reason(), QString::fromLatin1(c.reason));
        }
    }
    // A decoding error fails its own request but leaves the connection open.
    EXPECT_EQ(call(t, 3, {}).status, 0); // still usable
}

TEST_F(MockTransportTest, ModuleStateOutlivesAConnectionButTheStreamDoesNot)
{
    auto first = connect();
    // Time passes before the lease is taken, so the module clock read below has a distinct value:
    // 3000 ms appear as 3'000'000 microseconds.
    clock->advance(3000);
    ASSERT_EQ(call(first, 4, withSession({{0, I(0)}, {12, I(90)}})).status, 0);
    ASSERT_EQ(call(first, 24, withSession({{0, I(1)}, {1, I(255)}})).integer(0), 1);
    EXPECT_EQ(call(first, 24, {{0, I(0)}}).integer(2), 3'000'000);
    runTask(first->close(), clock.get());

    clock->advance(5000);
    // The clock stands at 8 seconds by now, but this transport begins its module clock at 0 when
    // it connects.
    auto second = connect();
    EXPECT_EQ(call(second, 3, {}).integer(15), 90);
    const Answer status = call(second, 24, {{0, I(0)}});
    EXPECT_EQ(status.integer(0), 0); // no lease
    EXPECT_EQ(status.integer(2), 0); // a fresh module clock
    // The lease number is 1 again, so the count belongs to the connection and not to the device.
    EXPECT_EQ(call(second, 24, withSession({{0, I(1)}, {1, I(255)}})).integer(0), 1);
}

TEST_F(MockTransportTest, FrameResponderAnswersAndStaysSilentOnGarbage)
{
    // Goes through the interface alone, the path that takes a frame and returns bytes without a
    // transport or an event loop.
    FrameResponder& responder = *device;
    const std::optional<QByteArray> reply = responder.respond(requestFrame(1, {}, 42));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(readReply(*reply, 1, 42).integer(3), 1);
    // Garbage yields no reply at all here, whereas the transport reports a decoding error for a
    // malformed frame.
    EXPECT_FALSE(responder.respond(QByteArray("VK")).has_value());

    // Each connection on this path gets its own lease and module clock too.
    const QByteArray lease = requestFrame(24, withSession({{0, I(1)}, {1, I(255)}}));
    // The first request obtains the lease; the identical second one answers 4 because the lease is
    // already held.
    EXPECT_EQ(readReply(*responder.respond(lease), 24).status, 0);
    EXPECT_EQ(readReply(*responder.respond(lease), 24).status, 4);
    clock->advance(2000);
    // Stands in for a reconnect on this path. The lease can be taken again, and key 2 reads 0
    // despite the 2 seconds that have passed.
    device->resetResponderLink();
    const Answer fresh = readReply(*responder.respond(lease), 24);
    EXPECT_EQ(fresh.map, (PayloadMap{{0, I(1)}, {1, I(64)}, {2, I(0)}}));
}

// A connection as the application makes it, from confirmation to restart.
TEST_F(MockTransportTest, WholeScriptedSession)
{
    // One transport serves the whole session, restart included, so the steps build on each other
    // and cannot be reordered freely.
    auto t = connect();
    QSignalSpy events(t.get(), &ControlTransport::events);

    const Answer info = call(t, 1, {});
    EXPECT_EQ(info.text(2), QStringLiteral("0.1.1"));
    const int64_t session = info.integer(3);
    // Captures the identifier by value, so after the restart it keeps sending the old one; the
    // stale request near the end depends on that.
    const auto S = [session](PayloadMap m) { return withSession(std::move(m), session); };
    EXPECT_EQ(call(t, 2, {}).integer(9), 256);
    EXPECT_EQ(call(t, 3, {}).integer(1), 0);
    EXPECT_EQ(call(t, 31, {}).integer(0), 122937);

    // Every setting, each write based on the revision of the last answer.
    const std::vector<PayloadMap> writes = {
        {{12, I(128)}},
        {{11, B(false)}},
        {{10, I(-3)}},
        {{9, I(3)}},
        {{5, I(3)}, {6, I(5)}, {7, I(14)}, {8, B(true)}},
        {{3, I(2)}},
        {{4, I(20)}},
    };
    int64_t revision = 0;
    // Copies each map, because the revision has to be added and the list is const.
    for (PayloadMap w : writes) {
        w.insert(0, I(revision));
        const Answer a = call(t, 4, S(w));
        // Stops the test here, since every later write would be based on a wrong revision.
        ASSERT_EQ(a.status, 0);
        EXPECT_EQ(a.integer(1), revision + 1);
        EXPECT_TRUE(a.boolean(6));
        revision = a.integer(1);
    }
    const PayloadMap saved = call(t, 5, S({{0, I(revision)}})).map;
    // Seven writes give revision 7, now also the saved one. The single input 2 was written after
    // the routing, so it replaces mask 3 and source 5 with 1 << 2 = 4 and 2, while outputs 14 and
    // the switch at key 11 remain from the routing.
    EXPECT_EQ(saved, (PayloadMap{{0, I(11)},
                                 {1, I(7)},
                                 {2, B(true)},
                                 {3, B(true)},
                                 {4, B(true)},
                                 {5, I(7)},
                                 {6, B(false)},
                                 {7, I(4)},
                                 {8, I(20)},
                                 {9, I(2)},
                                 {10, I(14)},
                                 {11, B(true)},
                                 {12, I(3)},
                                 {13, I(-3)},
                                 {14, B(false)},
                                 {15, I(128)}}));

    // Assignments: a ranged pitch bend, a stick pair, then the pair cleared again.
    const int64_t bend = 4 | 4 << 3 | 1 << 6;
    // The shifts bind before the bitwise or, so bend is 4 | 32 | 64 = 100. The 101 sent at key 4
    // for index 1 comes back at key 9.
    EXPECT_EQ(call(t, 32, S({{0, I(1)}, {1, I(bend)}, {4, I(101)}})).integer(9), 101);
    // Command 33 fills two neighbouring entries at once: index 2 is named, and the second value
    // lands at key 3. Both values have bit 31 set and only stay positive as 64-bit integers.
    EXPECT_EQ(
        call(t, 33, S({{0, I(2)}, {1, I(0x80000011)}, {3, I(0x80000012)}, {4, I(7)}, {5, I(3)}}))
            .integer(3),
        0x80000012);
    const PayloadMap cleared =
        call(t, 32, S({{0, I(2)}, {1, I(0)}, {3, I(0)}, {4, I(0)}, {5, I(0)}})).map;
    EXPECT_EQ(cleared.integer(2), 0);
    EXPECT_EQ(cleared.integer(11), 0);

    // CV stream: lease, one batch, release.
    clock->advanceMicros(40'000);
    const Answer stream = call(t, 24, {{0, I(0)}});
    // The ratio of -3 written earlier stretches the period threefold, to 62499.
    EXPECT_EQ(stream.integer(7), 20833 * 3); // TRS MIDI clock divided by 3
    const int64_t lease = call(t, 24, S({{0, I(1)}, {1, I(255)}})).integer(0);
    // The batch must name the lease it belongs to. Its key 3 lies 10'000 beyond the module clock,
    // which the answer reports as 40'000.
    const Answer batch = call(t, 24,
                              S({{0, I(2)},
                                 {1, I(lease)},
                                 {3, I(50'000)},
                                 {4, I(5000)},
                                 {5, PayloadValue::text(QString(224, QLatin1Char('f')))}}));
    EXPECT_EQ(batch.map, (PayloadMap{{0, I(lease)}, {1, I(57)}, {2, I(40'000)}}));
    // Releasing the lease brings key 1 back from 57 to 64, the value a new lease starts with.
    EXPECT_EQ(call(t, 24, S({{0, I(3)}, {1, I(lease)}})).integer(1), 64);

    // Auxiliary operations.
    EXPECT_EQ(call(t, 10, S({})).integer(0), 1);
    EXPECT_EQ(call(t, 11, {{0, I(1)}, {1, I(0)}}).text(4), QStringLiteral("Guest Wi-Fi"));
    EXPECT_EQ(call(t, 12, S({{0, T("Guest Wi-Fi")}, {1, T("")}})).status, 0);
    EXPECT_EQ(call(t, 6, S({{0, I(0)}, {1, I(6)}})).integer(3), 1);
    const int64_t token = call(t, 30, S({{0, I(3)}, {1, I(0)}})).integer(0);
    // The token from command 30 goes with filter 1. This is the second poll, so the latest event
    // is number 2.
    EXPECT_EQ(call(t, 6, S({{0, I(1)}, {1, I(6)}, {3, I(1)}, {4, I(token)}})).integer(1), 2);
    EXPECT_EQ(call(t, 30, S({{0, I(0)}, {1, I(token)}})).status, 0);
    EXPECT_EQ(call(t, 34, S({{0, I(2)}})).status, 0);
    EXPECT_EQ(call(t, 34, S({{0, I(3)}})).status, 0);
    const Answer ble = call(t, 34, {});
    // The identifier is taken from the status, not assumed, as a client has to do: a page of any
    // other scan is refused.
    EXPECT_EQ(call(t, 34, {{0, I(ble.integer(3))}, {1, I(0)}}).text(1),
              QStringLiteral("MIDI Keyboard"));
    EXPECT_EQ(call(t, 34, S({{0, I(5)}, {1, I(ble.integer(3))}, {3, I(0)}})).status, 0);
    EXPECT_EQ(call(t, 28, {}).integer(13), (2 << 2) | 1);
    EXPECT_EQ(call(t, 17, {}).map.size(), 2u);
    EXPECT_EQ(call(t, 20, S({{0, I(0)}})).status, 2);
    EXPECT_EQ(call(t, 25, S({{0, B(false)}})).status, 2);

    // Host role: saved, then applied by a restart that ends this session identifier.
    const Answer host = call(t, 4, S({{0, I(revision)}, {9, I(2)}}));
    // The restart requires this revision to be current and saved, so it is updated before both
    // calls.
    revision = host.integer(1);
    EXPECT_EQ(call(t, 5, S({{0, I(revision)}})).status, 0);
    EXPECT_EQ(call(t, 8, S({{0, I(revision)}})).status, 0);
    EXPECT_EQ(call(t, 3, {}).integer(1), 0);
    // S still carries the session from before the restart. The same request succeeds below with
    // the renewed identifier, so the session is its only fault.
    const Answer stale = call(t, 12, S({{0, B(false)}}));
    EXPECT_EQ(stale.status, 8);
    const int64_t renewed = call(t, 1, {}).integer(3);
    EXPECT_EQ(renewed, session + 1);
    EXPECT_EQ(call(t, 12, withSession({{0, B(false)}}, renewed)).status, 0);
    EXPECT_EQ(call(t, 7, {}).integer(0), 2);
    EXPECT_EQ(call(t, 34, {}).boolean(6), true); // BLE MIDI survives the restart

    // The restart has not ended the connection: the same transport kept answering, and no event
    // was sent until the close.
    EXPECT_EQ(events.count(), 0);
    runTask(t->close(), clock.get());
    drainEvents();
    EXPECT_EQ(events.count(), 1);
}

} // namespace
} // namespace vesk::test
