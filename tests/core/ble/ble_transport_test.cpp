/*
 * Runs BleControlTransport against a fake central whose module echoes each payload, and checks the
 * whole life of a connection. open() connects, settles the fragment size, discovers services and
 * switches notifications on; request() then splits a frame into numbered fragments, writes them
 * and joins the notified reply. One request may be active at a time, and a transport is used for a
 * single connection. Failures are checked by their text, by the number of events emitted and by
 * whether the link survives. Time comes from a manual clock, so timeouts can be measured exactly.
 */
#include "core/ble/ble_control_transport.h"
#include "core/ble/module_responder.h"
#include "core/protocol/protocol_exception.h"
#include "support/fake_ble_central.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

const QString deviceId = QStringLiteral("AA:BB:CC:DD:EE:01");

struct BleTransport : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ModuleResponder> module = std::make_shared<ModuleResponder>();
    std::shared_ptr<FakeBleCentral> central = std::make_shared<FakeBleCentral>(clock, module);
    // Declared after clock and central because makeTransport() reads both while the fixture is
    // being constructed.
    std::shared_ptr<BleControlTransport> transport = makeTransport();
    // Counts events from each transport that makeTransport() builds. Tests that replace the
    // transport inside a loop set it back to zero.
    int events = 0;

    // Lets every suspended step finish, so none outlives the test.
    void TearDown() override
    {
        // Stops when no timer is left, or after 1000 steps if timers keep being set.
        for (int i = 0; i < 1000 && clock->advanceToNextTimer(); ++i) {
        }
    }

    // Uses the central that is current at the time of the call, so a test that wants a new central
    // must assign it first.
    std::shared_ptr<BleControlTransport> makeTransport()
    {
        auto t = std::make_shared<BleControlTransport>(deviceId, central, clock);
        QObject::connect(t.get(), &ControlTransport::events, [this] { ++events; });
        return t;
    }

    void open() { runTask(transport->open(), *clock); }
    // Runs the request to its end on the manual clock and rethrows its failure, which is what
    // failureText() relies on.
    QByteArray request(const QByteArray& frame)
    {
        return runTask(transport->request(frame), *clock);
    }
};

// The text of the failure, which must be an E.
template <typename E, typename F> QString failureText(F&& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        // An exception of another type is turned into a text that cannot match the expected one,
        // so the comparison fails and still shows what was thrown.
        if (dynamic_cast<const E*>(&e) == nullptr) {
            return QStringLiteral("wrong exception: ") + errorText(e);
        }
        return errorText(e);
    }
    return QStringLiteral("no failure");
}

// Bytes run 3, 10, 17 and so on, wrapping from 255 at index 36 to 6 at index 37. Since 7 is odd,
// no value repeats within 256 bytes, so a lost or swapped fragment changes the payload.
QByteArray payloadOf(int size)
{
    QByteArray p(size, '\0');
    for (int i = 0; i < size; ++i) {
        p[i] = static_cast<char>(i * 7 + 3);
    }
    return p;
}

} // namespace

// The payload is the MTU less the 3 bytes of an ATT write header, kept between 20 and 244. So 185
// gives 182, 517 gives 514 and is cut to 244, and 20 gives 17 and is raised to 20. An unknown MTU
// or a failed request falls back to 20, even where the central has 185 configured.
TEST_F(BleTransport, FragmentSizeFollowsTheNegotiatedMtu)
{
    const struct {
        const char* name;
        std::optional<int64_t> mtu;
        bool fails;
        int64_t payloadSize;
    } cases[] = {
        {"23", 23, false, 20},
        {"185", 185, false, 182},
        {"247", 247, false, 244},
        {"517", 517, false, 244},
        {"20", 20, false, 20},
        {"unknown", std::nullopt, false, 20},
        {"request fails", 185, true, 20},
    };
    for (const auto& c : cases) {
        central = std::make_shared<FakeBleCentral>(clock, module);
        central->mtu = c.mtu;
        central->mtuFails = c.fails;
        transport = makeTransport();
        open();
        EXPECT_EQ(transport->payloadSize(), c.payloadSize) << c.name;

        // The largest frame: every fragment fits, the largest is exactly the payload size, and
        // the reply (fragmented by the module at the same MTU) comes back whole.
        const QByteArray frame = requestFrame(4, payloadOf(256));
        EXPECT_EQ(request(frame), replyFrameFor(frame)) << c.name;
        // The frame of 276 bytes needs at least two fragments even at 244, so the first one is
        // full and the largest write shows the real limit.
        qsizetype largest = 0;
        for (const QByteArray& w : central->writes) {
            largest = std::max(largest, w.size());
        }
        EXPECT_EQ(largest, c.payloadSize) << c.name;
        runTask(transport->close(), *clock);
    }
}

// Opening asks for one fresh service discovery rather than a cached one, and the first request on
// the new transport carries transfer identifier 1.
TEST_F(BleTransport, OpenSubscribesAndDiscoversAfresh)
{
    open();
    EXPECT_TRUE(transport->isConnected());
    EXPECT_TRUE(central->notificationsEnabled);
    EXPECT_EQ(central->freshDiscoveries, 1);
    const QByteArray frame = requestFrame(1);
    EXPECT_EQ(request(frame), replyFrameFor(frame));
    EXPECT_EQ(transport->transferId(), 1u);
}

TEST_F(BleTransport, TransferIdentifiersRunToMaximumAndWrapToOne)
{
    // A large MTU lets this small frame travel as one fragment, so each request below makes
    // exactly one write.
    central->mtu = 517;
    open();
    const QByteArray frame = requestFrame(28);
    // Uses up identifiers 1 to 65534, leaving the last 16-bit value for the next request.
    for (int i = 1; i <= 65534; ++i) {
        runTask(transport->request(frame), *clock);
    }
    EXPECT_EQ(transport->transferId(), 65534u);
    central->writes.clear();
    request(frame);
    request(frame);
    ASSERT_EQ(central->writes.size(), 2u);
    // The identifier sits in bytes 2 and 3 of a fragment, low byte first. The casts to uint8_t
    // keep a byte such as 0xFF from being extended to a negative number.
    const auto idOf = [](const QByteArray& f) { return uint8_t(f[2]) | uint8_t(f[3]) << 8; };
    EXPECT_EQ(idOf(central->writes[0]), 65535) << "the 65535th request";
    // Zero is skipped: 65535 is followed by 1.
    EXPECT_EQ(idOf(central->writes[1]), 1) << "the next one wraps to 1";
}

TEST_F(BleTransport, NotificationsOfOtherTransfersOrWithoutARequestAreDropped)
{
    open();
    const QByteArray frame = requestFrame(2, payloadOf(40));
    // Arrives while nothing waits.
    central->notifyReply(deviceId, QByteArray("\x01\x03\x01\x00\x00\x00garbage", 13));
    // Arrives during the request: another transfer's fragment, and a too-short one.
    central->beforeReply = [this](uint32_t transferId) {
        // The neighbouring identifier is written low byte first, so for transfer 1 the stray
        // fragment carries 2 and is otherwise shaped like a real one.
        const uint32_t other = transferId + 1;
        QByteArray stray("\x01\x01\x00\x00\x00\x00junk", 10);
        stray[2] = char(other & 0xFF);
        stray[3] = char(other >> 8);
        central->notifyReply(deviceId, stray);
        // Three bytes end before the identifier is complete, so the length has to be checked
        // before bytes 2 and 3 are read.
        central->notifyReply(deviceId, QByteArray("\x01\x01\x01", 3));
    };
    EXPECT_EQ(request(frame), replyFrameFor(frame));
    // Stray notifications are ignored without an event; they do not count as a connection failure.
    EXPECT_EQ(events, 0);
}

TEST_F(BleTransport, SecondRequestFailsAtOnceWithoutDisturbingTheFirst)
{
    // Slow writes keep the first request in progress while the second is attempted.
    central->writeDelayMs = 50;
    open();
    const QByteArray frame = requestFrame(3, payloadOf(100));
    auto first = transport->request(frame);
    // Lets the first request take the slot before the second one asks for it.
    drainEvents();
    EXPECT_EQ(failureText<StateError>([&] { request(requestFrame(1)); }),
              QStringLiteral("Bad state: BLE transaction already active"));
    EXPECT_EQ(runTask(std::move(first), *clock), replyFrameFor(frame));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(request(frame), replyFrameFor(frame)) << "the slot is free again";
}

// Commands 28, 7 and 26 may go unanswered without losing the link, while 3 and 1 close it. After a
// close there is one event and one disconnect, and later requests are refused.
TEST_F(BleTransport, ReplyTimeoutKeepsTheConnectionOnlyForStatusCommands)
{
    const struct {
        int64_t command;
        bool keepsConnection;
    } cases[] = {{28, true}, {7, true}, {26, true}, {3, false}, {1, false}};
    for (const auto& c : cases) {
        central = std::make_shared<FakeBleCentral>(clock, module);
        transport = makeTransport();
        events = 0;
        open();
        // The module still receives the request but returns no reply, so the writes succeed and
        // only the wait for the answer runs out.
        module->silentCommands = {c.command};
        const int64_t started = clock->nowMicros();
        EXPECT_EQ(failureText<TimeoutError>([&] { request(requestFrame(c.command)); }),
                  QStringLiteral("BLE request timed out"))
            << c.command;
        // The clock counts microseconds and the limit is in milliseconds, hence the factor 1000.
        // The whole request takes exactly the limit, no more.
        EXPECT_EQ(clock->nowMicros() - started, bleRequestLimitMs * 1000) << c.command;
        module->silentCommands.clear();
        if (c.keepsConnection) {
            EXPECT_TRUE(transport->isConnected()) << c.command;
            EXPECT_EQ(events, 0) << c.command;
            const QByteArray next = requestFrame(1);
            EXPECT_EQ(request(next), replyFrameFor(next)) << c.command;
        } else {
            EXPECT_FALSE(transport->isConnected()) << c.command;
            EXPECT_EQ(events, 1) << c.command;
            EXPECT_EQ(central->disconnects, 1) << c.command;
            EXPECT_EQ(failureText<StateError>([&] { request(requestFrame(1)); }),
                      QStringLiteral("Bad state: Bluetooth not connected"));
        }
    }
}

// Whatever goes wrong during this request, the transport ends closed with one event and one
// disconnect. A gap in the reply is noticed as soon as the next fragment arrives. Fragment indexes
// start at 0, so 19 is the last of 20: nothing follows it to reveal the gap, and the request can
// only time out.
TEST_F(BleTransport, FailuresDuringARequestCloseTheTransport)
{
    const struct {
        const char* name;
        std::function<void(FakeBleCentral&)> setUp;
        QString text;
    } cases[] = {
        {"write fails", [](FakeBleCentral& c) { c.failWriteAt = 1; },
         QStringLiteral("Write failed")},
        {"write stalls past the limit", [](FakeBleCentral& c) { c.stallWriteAt = 0; },
         QStringLiteral("BLE write timed out")},
        {"fragments reordered", [](FakeBleCentral& c) { c.reverseReplyFragments = true; },
         QStringLiteral("ProtocolException: fragment")},
        {"middle fragment lost", [](FakeBleCentral& c) { c.dropReplyFragments = {1}; },
         QStringLiteral("ProtocolException: fragment")},
        {"last fragment lost", [](FakeBleCentral& c) { c.dropReplyFragments = {19}; },
         QStringLiteral("BLE request timed out")},
    };
    for (const auto& c : cases) {
        central = std::make_shared<FakeBleCentral>(clock, module);
        transport = makeTransport();
        events = 0;
        open();
        // The fault is set after open(), so it strikes the request and not the connection setup.
        c.setUp(*central);
        // 276 bytes in 20-byte fragments of 14 data bytes: 20 writes, 20 notifications.
        EXPECT_EQ(failureText<std::exception>([&] { request(requestFrame(4, payloadOf(256))); }),
                  c.text)
            << c.name;
        EXPECT_FALSE(transport->isConnected()) << c.name;
        EXPECT_EQ(events, 1) << c.name;
        EXPECT_EQ(central->disconnects, 1) << c.name;
    }
}

// A dropped link must fail the request that is waiting, with a text of its own, and must emit a
// single event even if close() is called afterwards.
TEST_F(BleTransport, ConnectionDropFailsTheWaitingRequestAndEmitsOneEvent)
{
    module->silentCommands = {1};
    open();
    auto pending = transport->request(requestFrame(1));
    // Time moves on while the request waits, but not as far as its limit, so the failure comes
    // from the drop and not from a timeout.
    clock->advance(100);
    central->dropConnection(deviceId);
    EXPECT_EQ(failureText<StateError>([&] { runTask(std::move(pending), *clock); }),
              QStringLiteral("Bad state: Bluetooth disconnected. Please reconnect"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(failureText<StateError>([&] { request(requestFrame(1)); }),
              QStringLiteral("Bad state: Bluetooth not connected"));
    runTask(transport->close(), *clock);
    EXPECT_EQ(events, 1) << "closing a lost transport emits nothing more";
}

// Each row breaks a different step of open(). The error of that step reaches the caller, the
// central is disconnected once even if connecting itself failed, and the transport cannot be
// opened again.
TEST_F(BleTransport, OpenFailuresLeaveTheTransportClosed)
{
    const struct {
        const char* name;
        std::function<void(FakeBleCentral&)> setUp;
        QString text;
    } cases[] = {
        {"connect fails", [](FakeBleCentral& c) { c.connectFailure = QStringLiteral("Refused"); },
         QStringLiteral("Refused")},
        {"no services", [](FakeBleCentral& c) { c.services.clear(); },
         QStringLiteral("No services found")},
        {"no control service", [](FakeBleCentral& c) { c.services.pop_back(); },
         QStringLiteral("Service \"a5e2a226-fe1a-4b03-aaec-2b6ce886e2f5\" not available")},
        {"no request characteristic",
         [](FakeBleCentral& c) {
             // The request characteristic is the first of the control service; the pairing
             // characteristic is the last.
             auto& chars = c.services.back().characteristics;
             chars.erase(chars.begin());
         },
         QStringLiteral("Characteristic \"a5e2a226-fe1a-4b03-aaec-2b6c00000002\" not available")},
        {"notifications fail", [](FakeBleCentral& c) { c.notificationSetupFails = true; },
         QStringLiteral("Notifications could not be changed")},
    };
    for (const auto& c : cases) {
        central = std::make_shared<FakeBleCentral>(clock, module);
        // Applied before open() runs, because the faults concern the connection setup itself.
        c.setUp(*central);
        transport = makeTransport();
        events = 0;
        EXPECT_EQ(failureText<std::exception>([&] { open(); }), c.text) << c.name;
        EXPECT_EQ(central->disconnects, 1) << c.name;
        EXPECT_FALSE(transport->isConnected()) << c.name;
        EXPECT_EQ(failureText<StateError>([&] { open(); }),
                  QStringLiteral("Bad state: Use a new BLE transport for each connection"))
            << c.name;
    }
}

// The connection takes 200 ms and both closes arrive during that time. The pending open must fail
// with the closing text, and each close must still complete.
TEST_F(BleTransport, CloseDuringOpenFailsTheOpenAndCompletesAfterIt)
{
    central->connectDelayMs = 200;
    auto opening = transport->open();
    // Starts the connection attempt, so the closes meet an open in progress and not an unused
    // transport.
    drainEvents();
    auto closing = transport->close();
    auto closingAgain = transport->close();
    EXPECT_EQ(failureText<StateError>([&] { runTask(std::move(opening), *clock); }),
              QStringLiteral("Bad state: Bluetooth connection closed"));
    runTask(std::move(closing), *clock);
    runTask(std::move(closingAgain), *clock);
    EXPECT_EQ(central->disconnects, 1) << "both closes share one close sequence";
    EXPECT_FALSE(central->notificationsEnabled);
    EXPECT_EQ(events, 1);
}

// Closing is final in either state: a transport closed before use refuses open(), and so does one
// closed after use. Overlapping and later closes add no second disconnect or event.
TEST_F(BleTransport, CloseIsSharedAndFinal)
{
    auto neverOpened = makeTransport();
    runTask(neverOpened->close(), *clock);
    EXPECT_EQ(central->disconnects, 0) << "a transport that never opened does no I/O";
    EXPECT_EQ(failureText<StateError>([&] { runTask(neverOpened->open(), *clock); }),
              QStringLiteral("Bad state: Use a new BLE transport for each connection"));

    open();
    auto a = transport->close();
    auto b = transport->close();
    runTask(std::move(a), *clock);
    runTask(std::move(b), *clock);
    runTask(transport->close(), *clock);
    EXPECT_EQ(central->disconnects, 1);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(central->notificationsEnabled) << "notifications are switched off first";
    EXPECT_EQ(failureText<StateError>([&] { open(); }),
              QStringLiteral("Bad state: Use a new BLE transport for each connection"));
}

// Anything but a single byte of value 1 counts as not paired: another value, another length, an
// empty value, a failed or stalled read, or a missing characteristic. The call returns false in
// these cases instead of throwing.
TEST_F(BleTransport, PairingIsTrueOnlyForTheSingleByteOne)
{
    const struct {
        const char* name;
        std::function<void(FakeBleCentral&)> setUp;
        bool paired;
    } cases[] = {
        {"one byte 1", [](FakeBleCentral&) {}, true},
        {"one byte 0", [](FakeBleCentral& c) { c.pairingValue = QByteArray(1, '\0'); }, false},
        {"two bytes", [](FakeBleCentral& c) { c.pairingValue = QByteArray("\x01\x01", 2); }, false},
        {"empty", [](FakeBleCentral& c) { c.pairingValue.clear(); }, false},
        {"read fails", [](FakeBleCentral& c) { c.pairingReadFails = true; }, false},
        {"read never answers", [](FakeBleCentral& c) { c.pairingReadStalls = true; }, false},
        {"no pairing characteristic",
         [](FakeBleCentral& c) { c.services.back().characteristics.pop_back(); }, false},
    };
    for (const auto& c : cases) {
        central = std::make_shared<FakeBleCentral>(clock, module);
        c.setUp(*central);
        transport = makeTransport();
        open();
        EXPECT_EQ(runTask(transport->checkPairing(), *clock), c.paired) << c.name;
        // The check looks the characteristic up through a cached discovery, unlike open(), which
        // asks for a fresh one.
        EXPECT_EQ(central->cachedDiscoveries, 1) << c.name;
        EXPECT_TRUE(transport->isConnected()) << "a failed check leaves the link alone";
        // Lets the stalled read run out before the next row replaces the central. For the other
        // rows it merely moves the clock.
        clock->advance(FakeBleCentral::pairingStallMs);
    }
}

// A request does not connect on demand; it fails before the central is asked for anything.
TEST_F(BleTransport, RequestBeforeOpenFails)
{
    EXPECT_EQ(failureText<StateError>([&] { request(requestFrame(1)); }),
              QStringLiteral("Bad state: Bluetooth not connected"));
    EXPECT_EQ(central->connects, 0);
}

TEST_F(BleTransport, WritesThatUseUpTheLimitCloseEvenForStatusCommands)
{
    // 20 fragments at one second each: the limit runs out before the sixth write.
    central->writeDelayMs = 1000;
    open();
    // Command 28 keeps the link when only its reply is late. Here the limit expires while
    // fragments are still being written, so the module holds an incomplete request and the
    // transport closes.
    EXPECT_EQ(failureText<TimeoutError>([&] { request(requestFrame(28, payloadOf(256))); }),
              QStringLiteral("BLE request timed out"));
    EXPECT_EQ(central->writes.size(), 5u);
    EXPECT_FALSE(transport->isConnected()) << "only a late reply keeps the link";
    EXPECT_EQ(events, 1);
}
