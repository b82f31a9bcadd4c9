/*
 * Drives UsbMidiControlTransport from open to close over an in-process messenger, with a scripted
 * host answering on the platform side and a manual clock moving the connection polls. A test sets
 * the script, starts a call and runs it with runTask; to catch a call half way it holds the host's
 * reply, drains events and answers later. Transports compete for one process-wide slot, read
 * through activeUsbTransport(), so each test has to end with it free. An events count of 1 means
 * that an opened connection has ended, and no test expects a second.
 */
#include "core/usb/usb_midi_control_transport.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/vesk_error.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vesk;
using namespace vesk::test;

namespace {

// The program's side of "qv_vesk/usb_control", answering from a script.
struct ScriptedHost {
    // Method names in order of arrival, recorded before the answer, so a held or failed call is
    // counted too.
    std::vector<QString> calls;
    std::vector<ChannelValue> openArguments;
    ChannelValue devicesResult = ChannelValue::list({});
    std::optional<ChannelError> openError;
    std::optional<ChannelError> exchangeError;
    std::optional<ChannelError> connectedError;
    std::optional<ChannelError> closeError;
    bool exchangeAnswersNothing = false;
    std::deque<bool> connectedAnswers; // then true
    bool holdOpen = false;
    bool holdExchange = false;
    // A kept MethodResult lets the test answer after it has done something else; until then the
    // application's call stays pending.
    std::optional<MethodResult> heldOpen;
    std::optional<std::pair<MethodResult, QByteArray>> heldExchange;

    int count(const char* method) const
    {
        return static_cast<int>(
            std::count(calls.begin(), calls.end(), QString::fromLatin1(method)));
    }

    void handle(const MethodCall& call, const MethodResult& result)
    {
        calls.push_back(call.method);
        // Answers with the error if one is set and says so, so that the caller does not answer the
        // same call a second time.
        const auto fail = [&](const std::optional<ChannelError>& e) {
            if (e) {
                result.error(*e);
            }
            return e.has_value();
        };
        if (call.method == QLatin1String("devices")) {
            result.success(devicesResult);
        } else if (call.method == QLatin1String("open")) {
            openArguments.push_back(call.arguments);
            if (holdOpen) {
                heldOpen = result;
            } else if (!fail(openError)) {
                result.success();
            }
        } else if (call.method == QLatin1String("exchange")) {
            // Checked before the hold, so heldExchange is filled just for a request that carries
            // bytes.
            const QByteArray* frame = call.arguments.asBytes();
            if (frame == nullptr) {
                result.error(QStringLiteral("USB_CONTROL"), QStringLiteral("Invalid request"));
            } else if (holdExchange) {
                heldExchange.emplace(result, *frame);
            } else if (!fail(exchangeError)) {
                // A success without a value differs from an error: the transport itself has to
                // notice that the reply is empty.
                result.success(exchangeAnswersNothing ? ChannelValue()
                                                      : ChannelValue::bytes("re:" + *frame));
            }
        } else if (call.method == QLatin1String("connected")) {
            if (!fail(connectedError)) {
                bool answer = true;
                // Once the scripted answers are used up the host reports connected, so a test
                // scripts just the polls it cares about.
                if (!connectedAnswers.empty()) {
                    answer = connectedAnswers.front();
                    connectedAnswers.pop_front();
                }
                result.success(ChannelValue::boolean(answer));
            }
        } else if (call.method == QLatin1String("close")) {
            if (!fail(closeError)) {
                result.success();
            }
        }
    }
};

ChannelError usbError(const char* message)
{
    return ChannelError(QStringLiteral("USB_CONTROL"), QString::fromLatin1(message));
}

struct Usb : ::testing::Test {
    // Both channel sides are built from this messenger, so it is declared before hostChannel and
    // backend.
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    MethodChannel hostChannel{usb_control::channelName,
                              InProcessMessenger::platformSide(messenger)};
    std::shared_ptr<const UsbMidiControlBackend> backend =
        std::make_shared<UsbMidiControlBackend>(InProcessMessenger::applicationSide(messenger));
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SettableVisibility> visibility = std::make_shared<SettableVisibility>();
    ScriptedHost host;
    std::vector<std::shared_ptr<UsbMidiControlTransport>> made;
    // Indexing creates a zero count, so a transport that has emitted nothing reads as 0.
    std::map<const UsbMidiControlTransport*, int> events;

    void SetUp() override
    {
        // The handler reads host through this at call time, so a test may replace the whole script
        // between cases.
        hostChannel.setMethodCallHandler(
            [this](MethodCall call, MethodResult result) { host.handle(call, result); });
    }

    void TearDown() override
    {
        for (auto& t : made) {
            // The host handler is still installed here because closing an open transport waits for
            // the host's answer. Closing one that is already closed does nothing.
            runTask(t->close(), *clock);
        }
        made.clear();
        drainEvents();
        // The handler captures this fixture, so it is removed before the fixture goes away.
        hostChannel.setMethodCallHandler({});
        // The slot outlives the fixture; one left taken would make the next test's open fail.
        ASSERT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);
    }

    std::shared_ptr<UsbMidiControlTransport> make(const char* path = "12/34")
    {
        auto t = std::make_shared<UsbMidiControlTransport>(QString::fromLatin1(path), clock,
                                                           visibility, backend);
        // The raw pointer serves as a map key. Capturing t itself would let the transport's own
        // connection keep it alive, and the test that drops the owner could not free the slot.
        QObject::connect(t.get(), &ControlTransport::events,
                         [this, raw = t.get()] { ++events[raw]; });
        made.push_back(t);
        return t;
    }
};

// Returns "no failure" when run finishes, so comparing with an expected text also proves that
// something was thrown. State errors carry the prefix "Bad state: ", channel errors just their
// message.
template <typename F> QString failureText(F&& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return QStringLiteral("no failure");
}

// A null argument leaves its key out, so entry({}, name) is a map without an id rather than one
// with a null id.
ChannelValue entry(ChannelValue id, ChannelValue name)
{
    ChannelMap map;
    if (!id.isNull()) {
        map.insert(QStringLiteral("id"), id);
    }
    if (!name.isNull()) {
        map.insert(QStringLiteral("name"), name);
    }
    return ChannelValue::map(map);
}

} // namespace

TEST_F(Usb, DevicesListsEntriesAndRejectsMalformedOnes)
{
    const auto text = [](const char* s) { return ChannelValue::text(QString::fromLatin1(s)); };
    const auto name = text("QV Vesk USB MIDI");
    // An empty failure text selects the success path. An absent result counts as no devices, while
    // a wrong entry type or a missing or non-text field fails the call instead of being skipped.
    const struct {
        const char* name;
        ChannelValue result;
        std::vector<QString> ids; // when it succeeds
        QString failure;          // when it fails
    } cases[] = {
        {"absent result", ChannelValue(), {}, {}},
        {"empty list", ChannelValue::list({}), {}, {}},
        {"two entities",
         ChannelValue::list({entry(text("1/2"), name), entry(text("3/4"), name)}),
         {QStringLiteral("1/2"), QStringLiteral("3/4")},
         {}},
        {"entry not a map",
         ChannelValue::list({text("1/2")}),
         {},
         QStringLiteral("USB device entry is not a map")},
        {"no id",
         ChannelValue::list({entry({}, name)}),
         {},
         QStringLiteral("USB device entry has no text \"id\"")},
        {"id as bytes",
         ChannelValue::list({entry(ChannelValue::bytes("1/2"), name)}),
         {},
         QStringLiteral("USB device entry has no text \"id\"")},
        {"name not text",
         ChannelValue::list({entry(text("1/2"), ChannelValue::integer(1))}),
         {},
         QStringLiteral("USB device entry has no text \"name\"")},
    };
    for (const auto& c : cases) {
        host.devicesResult = c.result;
        if (c.failure.isEmpty()) {
            std::vector<QString> ids;
            for (const auto& d : runTask(backend->devices())) {
                ids.push_back(d.id);
            }
            EXPECT_EQ(ids, c.ids) << c.name;
        } else {
            EXPECT_EQ(failureText([&] { runTask(backend->devices()); }), c.failure) << c.name;
        }
    }
}

TEST_F(Usb, OpenSendsThePathAndChannelErrorsPassUnchanged)
{
    auto usb = make("7/9");
    host.openError = usbError("USB MIDI device disconnected.");
    try {
        runTask(usb->open(), *clock);
        ADD_FAILURE() << "open did not fail";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("USB_CONTROL"));
        EXPECT_EQ(e.message(), QStringLiteral("USB MIDI device disconnected."));
    }
    ASSERT_EQ(host.openArguments.size(), 1u);
    EXPECT_EQ(host.openArguments[0],
              ChannelValue::map({{QStringLiteral("path"), ChannelValue::text("7/9")}}));
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr) << "slot released";
    EXPECT_EQ(events[usb.get()], 0) << "a failed open emits nothing";

    // The same transport can be opened again after a failure, since the failed open gave the slot
    // back.
    host.openError.reset();
    runTask(usb->open(), *clock);
    EXPECT_EQ(runTask(usb->request("frame"), *clock), QByteArray("re:frame"));
}

TEST_F(Usb, OneConnectionAtATime)
{
    auto first = make();
    auto second = make();
    runTask(first->open(), *clock);
    const QString inUse = QStringLiteral("Bad state: A USB Control connection is already in use");
    EXPECT_EQ(failureText([&] { runTask(second->open(), *clock); }), inUse);
    EXPECT_EQ(failureText([&] { runTask(first->open(), *clock); }), inUse) << "itself included";
    // Both refusals come from the slot check on the application side; the host has still seen one
    // open.
    EXPECT_EQ(host.count("open"), 1);
    runTask(second->close(), *clock);
    EXPECT_EQ(host.count("close"), 0) << "closing a transport without the slot does nothing";
    EXPECT_EQ(events[second.get()], 0);

    runTask(first->close(), *clock);
    EXPECT_EQ(events[first.get()], 1);
    runTask(second->open(), *clock);
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), second.get());
}

TEST_F(Usb, DestroyingTheOwnerFreesTheSlot)
{
    auto first = make();
    runTask(first->open(), *clock);
    // made and first both own the transport, so both must let go before its destructor runs.
    made.clear();
    first.reset();
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);
    auto second = make();
    runTask(second->open(), *clock);
}

TEST_F(Usb, CloseDuringOpenWaitsForItAndFailsIt)
{
    auto usb = make();
    host.holdOpen = true;
    auto opening = usb->open();
    // Lets the open reach the host, where its reply is held.
    drainEvents();
    ASSERT_TRUE(host.heldOpen);
    auto closing = usb->close();
    drainEvents();
    EXPECT_EQ(host.count("close"), 0) << "the host's close waits for the open";
    // The host reports success, yet open() has to fail because a close was asked for meanwhile.
    // The close then goes on to the host and frees the slot.
    host.heldOpen->success();
    EXPECT_EQ(failureText([&] { runTask(std::move(opening), *clock); }),
              QStringLiteral("Bad state: Connection closed"));
    runTask(std::move(closing), *clock);
    EXPECT_EQ(host.count("close"), 1);
    EXPECT_EQ(events[usb.get()], 1);
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);
    EXPECT_EQ(failureText([&] { runTask(usb->request("x"), *clock); }),
              QStringLiteral("Bad state: USB not connected"));
}

TEST_F(Usb, CloseOfANeverOpenedTransportDoesNothing)
{
    auto usb = make();
    runTask(usb->close(), *clock);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(events[usb.get()], 0);
    EXPECT_EQ(failureText([&] { runTask(usb->request("x"), *clock); }),
              QStringLiteral("Bad state: USB not connected"));
}

TEST_F(Usb, PollsEveryHalfSecondAndEveryTwoSecondsWhileHidden)
{
    auto usb = make();
    runTask(usb->open(), *clock);
    clock->advance(499);
    EXPECT_EQ(host.count("connected"), 0);
    clock->advance(1);
    drainEvents();
    EXPECT_EQ(host.count("connected"), 1);
    clock->advance(500);
    drainEvents();
    EXPECT_EQ(host.count("connected"), 2);

    visibility->setHidden(true);
    clock->advance(500); // the timer armed while shown still fires
    drainEvents();
    EXPECT_EQ(host.count("connected"), 3);
    // The longer interval counts from the last poll at 1500 ms, so the next one is due at 3500 ms:
    // nothing at 3499, then the fourth.
    clock->advance(1999);
    drainEvents();
    EXPECT_EQ(host.count("connected"), 3);
    clock->advance(1);
    drainEvents();
    EXPECT_EQ(host.count("connected"), 4);
    EXPECT_EQ(events[usb.get()], 0);
}

TEST_F(Usb, AFalseOrFailedConnectedAnswerClosesOnce)
{
    const struct {
        const char* name;
        std::function<void(ScriptedHost&)> setUp;
    } cases[] = {
        {"false",
         [](ScriptedHost& h) {
             // Two answers give two polls, the second of which ends the connection.
             h.connectedAnswers = {true, false};
         }},
        {"query fails",
         [](ScriptedHost& h) { h.connectedError = usbError("USB MIDI request timed out."); }},
    };
    for (const auto& c : cases) {
        host = ScriptedHost();
        c.setUp(host);
        auto usb = make();
        runTask(usb->open(), *clock);
        // Five seconds would hold ten polls at 500 ms, so the small count shows that the first bad
        // answer stops them.
        clock->advance(5000);
        drainEvents();
        const int polls = host.count("connected");
        // std::string makes this compare the text instead of two pointers.
        EXPECT_EQ(polls, c.name == std::string("false") ? 2 : 1) << c.name;
        EXPECT_EQ(host.count("close"), 1) << c.name;
        EXPECT_EQ(events[usb.get()], 1) << c.name;
        EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr) << c.name;
        clock->advance(5000);
        drainEvents();
        EXPECT_EQ(host.count("connected"), polls) << c.name << ": polling stopped";
    }
}

TEST_F(Usb, FailedExchangesCloseTheTransport)
{
    // A host error and an empty reply end the connection alike: the host gets one close, and a
    // later request finds no connection.
    const struct {
        const char* name;
        std::function<void(ScriptedHost&)> setUp;
        QString text;
    } cases[] = {
        {"host time-out",
         [](ScriptedHost& h) { h.exchangeError = usbError("USB MIDI request timed out."); },
         QStringLiteral("USB MIDI request timed out.")},
        {"no reply bytes", [](ScriptedHost& h) { h.exchangeAnswersNothing = true; },
         QStringLiteral("Bad state: Empty response from USB")},
    };
    for (const auto& c : cases) {
        host = ScriptedHost();
        c.setUp(host);
        auto usb = make();
        runTask(usb->open(), *clock);
        EXPECT_EQ(failureText([&] { runTask(usb->request("frame"), *clock); }), c.text) << c.name;
        EXPECT_EQ(host.count("close"), 1) << c.name;
        EXPECT_EQ(events[usb.get()], 1) << c.name;
        EXPECT_EQ(failureText([&] { runTask(usb->request("frame"), *clock); }),
                  QStringLiteral("Bad state: USB not connected"))
            << c.name;
    }
}

TEST_F(Usb, AnExchangeAnsweredAfterACloseFails)
{
    auto usb = make();
    runTask(usb->open(), *clock);
    host.holdExchange = true;
    auto requesting = usb->request("frame");
    drainEvents();
    ASSERT_TRUE(host.heldExchange);
    // Unlike an open, a pending exchange does not hold up the close, which finishes while the
    // reply is still held. The late bytes are then dropped and the request fails.
    runTask(usb->close(), *clock);
    host.heldExchange->first.success(ChannelValue::bytes("late"));
    EXPECT_EQ(failureText([&] { runTask(std::move(requesting), *clock); }),
              QStringLiteral("Bad state: Connection closed"));
    EXPECT_EQ(host.count("close"), 1);
    EXPECT_EQ(events[usb.get()], 1);
}

TEST_F(Usb, AFailingHostCloseStillFreesTheSlotAndEmits)
{
    auto usb = make();
    runTask(usb->open(), *clock);
    // The error stays set for TearDown, whose close makes no host call because the transport no
    // longer holds the slot.
    host.closeError = usbError("close failed");
    EXPECT_EQ(failureText([&] { runTask(usb->close(), *clock); }), QStringLiteral("close failed"));
    EXPECT_EQ(events[usb.get()], 1);
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);
}
