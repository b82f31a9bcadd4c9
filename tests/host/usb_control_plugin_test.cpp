// The USB control channel plug-in, called through the in-process messenger as the application's
// transport calls it: arguments, failures, the link's state after them, and the serial queue.

#include "host/qv_vesk_usb_plugin.h"
#include "host/testing/fake_midi_system.h"
#include "host/testing/virtual_vesk_module.h"
#include "platform/channels/in_process_messenger.h"

#include "channel_call.h"
#include "echo_responder.h"
#include "support/run_task.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::host;
using vesk::host::test::callChannel;
using vesk::host::test::CallOutcome;
using vesk::host::test::EchoResponder;
using vesk::host::test::replyFrame;
using vesk::host::test::requestFrame;
using vesk::test::runTask;

namespace {

// Notes the thread that carried each request to the module.
class ThreadNotingResponder final : public FrameResponder {
public:
    // Runs on whichever thread delivers the request, notes it, and leaves the answer to the echo
    // responder.
    std::optional<QByteArray> respond(const QByteArray& request) override
    {
        threadName = QThread::currentThread()->objectName();
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return echo.respond(request);
    }
    EchoResponder echo;
    QString threadName;
    // Starts as true, so a test that expects false cannot pass without a request having reached
    // the module.
    bool onMainThread = true;
};

// Builds the whole path a call takes: channel, messenger, plug-in, fake MIDI system, module,
// responder. The members are declared in that order of need, since each initialiser uses the ones
// above it.
struct UsbPlugin : ::testing::Test {
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<FakeMidiSystem> fake = std::make_shared<FakeMidiSystem>();
    std::shared_ptr<ThreadNotingResponder> responder = std::make_shared<ThreadNotingResponder>();
    std::shared_ptr<VirtualVeskModule> module = std::make_shared<VirtualVeskModule>(responder);
    std::shared_ptr<QvVeskUsbPlugin> plugin =
        QvVeskUsbPlugin::create(InProcessMessenger::platformSide(messenger), fake, fake);
    // The channel sits on the application side of the same messenger whose platform side the
    // plug-in was given, so a call passes through the messenger and not straight into the plug-in.
    MethodChannel channel{"qv_vesk/usb_control", InProcessMessenger::applicationSide(messenger)};

    // Runs the call to its end before returning. A failure comes back in the outcome's fields,
    // where expectFailure reads it.
    CallOutcome call(const QString& method, ChannelValue arguments = {})
    {
        return runTask(callChannel(channel, method, std::move(arguments)));
    }

    static ChannelValue pathArgument(const QString& path)
    {
        return ChannelValue::map(ChannelMap{{"path", ChannelValue::text(path)}});
    }

    // Returns the path that "open" expects: source and destination numbers joined by a slash, the
    // same form as the ids in the device listing.
    QString attach()
    {
        const auto attached = fake->attachModule(module);
        return QString::number(attached.source) + '/' + QString::number(attached.destination);
    }

    // Failures share one code and carry null details, so the message is the part that tells them
    // apart.
    void expectFailure(const CallOutcome& outcome, const QString& message)
    {
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.code, "USB_CONTROL");
        EXPECT_EQ(outcome.message, message);
        EXPECT_TRUE(outcome.detailsNull);
    }
};

} // namespace

TEST_F(UsbPlugin, ListsOneEntryPerControlInterface)
{
    EXPECT_EQ(call("devices").value, ChannelValue::list({})) << "no module attached";

    // One device with two interfaces, each with its own source and destination, gives two entries.
    // Their name is the fixed text below and not the device's "Vesk USB".
    fake->addDevice({"Vesk USB", false, {{{6144}, {6144}}, {{6145}, {6145}}}});
    const auto entry = [](const char* id) {
        return ChannelValue::map(ChannelMap{{"id", ChannelValue::text(id)},
                                            {"name", ChannelValue::text("QV Vesk USB MIDI")}});
    };
    EXPECT_EQ(call("devices").value, ChannelValue::list({entry("6144/6144"), entry("6145/6145")}));

    // Without the platform's MIDI service the listing is a failure with its reason, not "none".
    fake->setAvailable(false, "the ALSA sequencer could not be opened (No such file or directory)");
    // The system's reason is wrapped: a prefix goes in front and a full stop after the closing
    // bracket.
    expectFailure(call("devices"),
                  "USB MIDI unavailable: the ALSA sequencer could not be opened (No such file "
                  "or directory).");
}

TEST_F(UsbPlugin, OpensAndExchangesOnTheChannelsOwnThread)
{
    const QString path = attach();
    // A successful open or close answers with an empty value.
    EXPECT_EQ(call("open", pathArgument(path)).value, ChannelValue());
    const auto reply = call("exchange", ChannelValue::bytes(requestFrame(2, 9)));
    EXPECT_EQ(reply.value, ChannelValue::bytes(replyFrame(2, 9)));
    // The thread bears the channel's name, which shows that the request was carried by the queue's
    // thread and not by the caller's.
    EXPECT_EQ(responder->threadName, "qv_vesk/usb_control");
    EXPECT_FALSE(responder->onMainThread);
    EXPECT_EQ(call("connected").value, ChannelValue::boolean(true));
    EXPECT_EQ(call("close").value, ChannelValue());
    EXPECT_EQ(module->closes(), 1);
    EXPECT_EQ(call("connected").value, ChannelValue::boolean(false));
}

TEST_F(UsbPlugin, AFailedOpenLeavesNoLinkOpenEvenIfOneWasOpen)
{
    const QString path = attach();
    struct Case {
        const char* name;
        ChannelValue argument;
        QString message;
    };
    const Case cases[] = {
        {"no argument", {}, "Invalid USB MIDI endpoint."},
        {"text instead of a map", ChannelValue::text(path), "Invalid USB MIDI endpoint."},
        {"map without path", ChannelValue::map(ChannelMap{{"id", ChannelValue::text(path)}}),
         "Invalid USB MIDI endpoint."},
        {"path not text", ChannelValue::map(ChannelMap{{"path", ChannelValue::integer(1)}}),
         "Invalid USB MIDI endpoint."},
        {"path no longer listed", pathArgument("9999/9998"), "USB MIDI device disconnected."},
    };
    // Every case first opens a good link and then fails to open another. Malformed arguments and a
    // well-formed path that is not listed give different messages, but both must leave the earlier
    // link closed.
    for (const Case& c : cases) {
        ASSERT_EQ(call("open", pathArgument(path)).value, ChannelValue()) << c.name;
        // The count runs on across the cases, so each is measured against its own start: 0 to 1 in
        // the first, 1 to 2 in the second.
        const int closesBefore = module->closes();
        expectFailure(call("open", c.argument), c.message);
        EXPECT_EQ(module->closes(), closesBefore + 1) << c.name << ": the open link was closed";
        EXPECT_EQ(fake->openPorts(), 0u) << c.name;
        EXPECT_EQ(call("connected").value, ChannelValue::boolean(false)) << c.name;
    }
}

TEST_F(UsbPlugin, ABadExchangeArgumentLeavesTheLinkOpen)
{
    ASSERT_EQ(call("open", pathArgument(attach())).value, ChannelValue());
    // Unlike a failed open, a refused argument here must not touch the link.
    expectFailure(call("exchange", ChannelValue::text("frame")), "Invalid request");
    // The right type this time, but one byte short of the 20 that a frame without payload takes.
    expectFailure(call("exchange", ChannelValue::bytes(QByteArray(19, 'x'))),
                  "Invalid Control frame.");
    // A real exchange proves that the link still works, which a look at "connected" alone would
    // not.
    EXPECT_EQ(call("exchange", ChannelValue::bytes(requestFrame(3, 4))).value,
              ChannelValue::bytes(replyFrame(3, 4)));
}

TEST_F(UsbPlugin, ReportsTheLinksFailuresAsTheirMessages)
{
    ASSERT_EQ(call("open", pathArgument(attach())).value, ChannelValue());
    // The module stays attached but gives no answer to command 3, so the request runs into its
    // time limit.
    responder->echo.silenceCommand(3);
    expectFailure(call("exchange", ChannelValue::bytes(requestFrame(3, 4))),
                  "USB MIDI request timed out.");
    // The link is still in use after the timeout: this exchange gets as far as sending, and the
    // failure is reported as a failed send.
    fake->setSendFails(true);
    expectFailure(call("exchange", ChannelValue::bytes(requestFrame(2, 5))),
                  "USB MIDI send failed.");
    // With sending still broken the answer is a plain false; callers of "connected" need no
    // failure path for a lost link.
    EXPECT_EQ(call("connected").value, ChannelValue::boolean(false)) << "never an error";
}

TEST_F(UsbPlugin, SendsNothingWhenNoLinkIsOpen)
{
    // The module is attached but never opened. Both calls must succeed without a single message
    // going out.
    attach();
    EXPECT_EQ(call("connected").value, ChannelValue::boolean(false));
    EXPECT_EQ(call("close").value, ChannelValue());
    EXPECT_TRUE(fake->sent().empty());
}

TEST_F(UsbPlugin, UnknownMethodsAreNotImplemented)
{
    EXPECT_TRUE(call("reset").notImplemented);
}

namespace {

// Takes the channel by value, so the coroutine's frame holds its own copy across the suspensions.
QCoro::Task<std::pair<CallOutcome, CallOutcome>> exchangeThenConnected(MethodChannel channel)
{
    // Both calls are on their way before either is answered.
    auto exchange = callChannel(channel, "exchange", ChannelValue::bytes(requestFrame(3, 6)));
    // Started before the first task is awaited; awaiting the exchange first would put the calls
    // one after the other and prove nothing about the queue.
    auto connected = callChannel(channel, "connected");
    CallOutcome first = co_await std::move(exchange);
    CallOutcome second = co_await std::move(connected);
    co_return std::pair{first, second};
}

} // namespace

TEST_F(UsbPlugin, RunsCallsOneAtATimeInArrivalOrder)
{
    ASSERT_EQ(call("open", pathArgument(attach())).value, ChannelValue());
    // Long enough for the second call to arrive while the first still waits, yet below the limit
    // of 3.0 at which a request times out.
    fake->setReplyDelay(2.0);
    fake->clearSent();
    const auto [exchange, connected] = runTask(exchangeThenConnected(channel));
    EXPECT_EQ(exchange.value, ChannelValue::bytes(replyFrame(3, 6)));
    // Had "connected" overtaken the exchange, it would have probed the module.
    EXPECT_EQ(connected.value, ChannelValue::boolean(true));
    // No probe was needed: "connected" ran after the exchange had succeeded and answered true
    // without asking the module.
    EXPECT_EQ(module->probes(), 0);
}

TEST_F(UsbPlugin, ClosesTheLinkBeforeTheApplicationEnds)
{
    ASSERT_EQ(call("open", pathArgument(attach())).value, ChannelValue());
    // Called directly and not through the channel. The checks follow at once, so the link must be
    // closed by the time this returns.
    plugin->applicationWillTerminate();
    EXPECT_EQ(module->closes(), 1);
    EXPECT_EQ(fake->openPorts(), 0u);
}

TEST_F(UsbPlugin, AModuleThatLivesOnTheMainThreadIsAskedThere)
{
    const auto attached = fake->attachModule(module);
    // From here the module answers on the main thread, the one this test runs on. That thread has
    // to go on handling work while a call waits, or the module could never reply.
    module->respondOnMainThread(fake, attached.source);
    const QString path =
        QString::number(attached.source) + '/' + QString::number(attached.destination);
    ASSERT_EQ(call("open", pathArgument(path)).value, ChannelValue());
    EXPECT_EQ(call("exchange", ChannelValue::bytes(requestFrame(2, 3))).value,
              ChannelValue::bytes(replyFrame(2, 3)));
    EXPECT_TRUE(responder->onMainThread);

    responder->echo.silenceCommand(3);
    // Time is read from the fake's own clock, so the wait can be checked to a millionth: a silent
    // module must cost the full 3.0 and no more.
    const double start = fake->now();
    expectFailure(call("exchange", ChannelValue::bytes(requestFrame(3, 4))),
                  "USB MIDI request timed out.");
    EXPECT_NEAR(fake->now() - start, 3.0, 1e-6);
}
