/*
 * Passes method calls and event streams between the application and platform sides of one
 * in-process messenger and checks what arrives. A call from the app side reaches the handler set
 * on the host side, and its reply, error or missing answer comes back as a value or an exception.
 * Streams run the other way: a listen reaches the producer, whose sink then feeds the stream's
 * signals. Delivery goes through the event loop, so tests that look at callbacks or signals call
 * drainEvents() between an action and its check.
 */
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/channels/method_channel.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace vesk;
using vesk::test::drainEvents;
using vesk::test::runTask;

namespace {

// Each test gets a new messenger, so handlers set in one do not reach the next. The member order
// matters: both sides are built from the messenger and both channels from the sides, and members
// are initialised in declaration order. The two channels meet because they use the same name.
struct Channels : ::testing::Test {
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<ChannelMessenger> app = InProcessMessenger::applicationSide(messenger);
    std::shared_ptr<ChannelMessenger> host = InProcessMessenger::platformSide(messenger);
    MethodChannel appChannel{QStringLiteral("test/methods"), app};
    MethodChannel hostChannel{QStringLiteral("test/methods"), host};
};

ChannelValue sampleMap()
{
    // The outer map keeps a null under "none", so a round trip that dropped keys with null values
    // would fail the comparison.
    ChannelMap inner{{QStringLiteral("id"), ChannelValue::text(QStringLiteral("1/2"))},
                     {QStringLiteral("n"), ChannelValue::integer(-3)}};
    return ChannelValue::map(ChannelMap{
        {QStringLiteral("path"), ChannelValue::text(QStringLiteral("a"))},
        {QStringLiteral("inner"), ChannelValue::map(inner)},
        {QStringLiteral("none"), ChannelValue()},
    });
}

} // namespace

TEST_F(Channels, EveryValueKindRoundTripsUnchanged)
{
    // Answering with the received arguments sends each value across twice, once in the call and
    // once in the reply.
    hostChannel.setMethodCallHandler(
        [](MethodCall call, MethodResult result) { result.success(call.arguments); });
    // The integer limits would expose a detour through double, which cannot hold int64 max
    // exactly. The bytes case passes its length of 3, because the literal starts with a zero and
    // would otherwise be read as empty.
    const struct {
        const char* name;
        ChannelValue value;
        ChannelValue::Kind kind;
    } cases[] = {
        {"null", ChannelValue(), ChannelValue::Kind::null},
        {"false", ChannelValue::boolean(false), ChannelValue::Kind::boolean},
        {"int64 min", ChannelValue::integer(std::numeric_limits<int64_t>::min()),
         ChannelValue::Kind::integer},
        {"int64 max", ChannelValue::integer(std::numeric_limits<int64_t>::max()),
         ChannelValue::Kind::integer},
        {"double", ChannelValue::floating(-0.25), ChannelValue::Kind::floating},
        {"text", ChannelValue::text(QStringLiteral("Grüße ♪")), ChannelValue::Kind::text},
        {"empty text", ChannelValue::text(QString()), ChannelValue::Kind::text},
        {"bytes with zeros", ChannelValue::bytes(QByteArray("\x00\xff\x01", 3)),
         ChannelValue::Kind::bytes},
        {"empty bytes", ChannelValue::bytes({}), ChannelValue::Kind::bytes},
        {"nested list",
         ChannelValue::list({ChannelValue::integer(1), ChannelValue::list({sampleMap()})}),
         ChannelValue::Kind::list},
        {"map", sampleMap(), ChannelValue::Kind::map},
    };
    for (const auto& c : cases) {
        const ChannelValue back = runTask(appChannel.invokeMethod(QStringLiteral("echo"), c.value));
        // The kind is compared on its own as well, so a failure tells a changed kind from changed
        // content.
        EXPECT_EQ(back.kind(), c.kind) << c.name;
        EXPECT_EQ(back, c.value) << c.name;
    }
}

TEST(ChannelValue, KindsNeverConvertIntoEachOther)
{
    const auto text = ChannelValue::text(QStringLiteral("ab"));
    const auto bytes = ChannelValue::bytes("ab");
    EXPECT_NE(text, bytes);
    // Asking for the wrong kind gives a null pointer here, not converted content, although both
    // values hold the same two letters.
    EXPECT_EQ(text.asBytes(), nullptr);
    EXPECT_EQ(bytes.asText(), nullptr);
    EXPECT_NE(ChannelValue::integer(1), ChannelValue::floating(1.0));
    // The numbers are 1 and not 0, so a converted result would count as true and fail these
    // checks.
    EXPECT_FALSE(ChannelValue::integer(1).asFloating());
    EXPECT_FALSE(ChannelValue::floating(1.0).asInteger());
    EXPECT_FALSE(ChannelValue::integer(1).asBoolean());
    EXPECT_NE(ChannelValue(), ChannelValue::text(QString())) << "null is not empty text";

    ChannelMap a{{QStringLiteral("x"), ChannelValue::integer(1)},
                 {QStringLiteral("y"), ChannelValue::integer(2)}};
    ChannelMap b{{QStringLiteral("y"), ChannelValue::integer(2)},
                 {QStringLiteral("x"), ChannelValue::integer(1)}};
    EXPECT_EQ(a, b) << "map equality ignores entry order";
    // The key "x" exists already: the size stays 2, its value goes from 1 to 5, and it is still
    // the first entry.
    a.insert(QStringLiteral("x"), ChannelValue::integer(5));
    EXPECT_EQ(a.size(), 2) << "a repeated key replaces its value";
    EXPECT_EQ(a.find(u"x")->asInteger(), 5);
    EXPECT_EQ(a.begin()->first, QStringLiteral("x")) << "and keeps its position";
}

TEST_F(Channels, RepliesLandOnTheMainThreadExactlyOnceAndNeverInsideSend)
{
    // The handler only adds threads here; the test joins them before this vector goes, since
    // destroying a joinable std::thread terminates the program.
    std::vector<std::thread> workers;
    hostChannel.setMethodCallHandler([&workers](MethodCall, MethodResult result) {
        // Reply from a worker, as the program's serial queues do; later replies are dropped.
        workers.emplace_back([result] {
            result.success(ChannelValue::integer(1));
            result.error(QStringLiteral("LATE"), QStringLiteral("second reply"));
            result.success(ChannelValue::integer(2));
        });
    });
    int replies = 0;
    bool onMainThread = true;
    ChannelMessage last;
    // Sends the encoded call directly instead of using invokeMethod, so that the reply callback
    // itself can be counted and its thread observed.
    app->send(QStringLiteral("test/methods"), encodeMethodCall({QStringLiteral("m"), {}}),
              [&](ChannelMessage reply) {
                  ++replies;
                  // The flag is combined with its old value, so a later reply on the right thread
                  // cannot hide an earlier one on the wrong thread.
                  onMainThread = onMainThread &&
                                 QThread::currentThread() == QCoreApplication::instance()->thread();
                  last = std::move(reply);
              });
    EXPECT_EQ(replies, 0) << "no reply inside send()";
    // Polls because the worker replies at a time of its own. It stops at the first reply, or after
    // 200 rounds with a 1 ms sleep in each, so a lost reply fails the test instead of hanging it.
    for (int i = 0; i < 200 && replies == 0; ++i) {
        drainEvents();
        QThread::msleep(1);
    }
    // After the join the late error and the second success have certainly been sent. The drain
    // that follows would then deliver them if they had been accepted, and the count would be above
    // 1.
    for (auto& w : workers) {
        w.join();
    }
    drainEvents();
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(onMainThread);
    // Must be an ASSERT, because the next line dereferences the message.
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(decodeEnvelope(*last), ChannelValue::integer(1));
}

TEST_F(Channels, ErrorRepliesAndThrowingHandlersArriveAsChannelErrors)
{
    hostChannel.setMethodCallHandler([](MethodCall call, MethodResult result) {
        if (call.method == QLatin1String("reply")) {
            result.error(QStringLiteral("USB_CONTROL"), QStringLiteral("USB MIDI send failed."),
                         ChannelValue::integer(9));
        } else if (call.method == QLatin1String("throwChannel")) {
            // A thrown ChannelError keeps its own code and message, so the caller sees the same
            // kind of failure as from result.error().
            throw ChannelError(QStringLiteral("FIRMWARE_ERROR"), QStringLiteral("no image"));
        } else if (call.method == QLatin1String("throwOther")) {
            // Other exceptions carry no channel code: the caller gets the code "error" with the
            // text of what() as the message.
            throw std::runtime_error("broken");
        }
    });
    const struct {
        const char* method;
        QString code;
        QString message;
        // The two throwing cases leave this as a null value, which is what the caller must see
        // when no details were given.
        ChannelValue details;
    } cases[] = {
        {"reply", QStringLiteral("USB_CONTROL"), QStringLiteral("USB MIDI send failed."),
         ChannelValue::integer(9)},
        {"throwChannel", QStringLiteral("FIRMWARE_ERROR"), QStringLiteral("no image"), {}},
        {"throwOther", QStringLiteral("error"), QStringLiteral("broken"), {}},
    };
    for (const auto& c : cases) {
        try {
            runTask(appChannel.invokeMethod(QString::fromLatin1(c.method)));
            // Reached only when the call returns normally. ADD_FAILURE records that and lets the
            // remaining cases run.
            ADD_FAILURE() << c.method << " did not fail";
        } catch (const ChannelError& e) {
            EXPECT_EQ(e.code(), c.code) << c.method;
            EXPECT_EQ(e.message(), c.message) << c.method;
            EXPECT_EQ(e.details(), c.details) << c.method;
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message) << c.method;
        }
    }
}

TEST_F(Channels, MissingHandlersAndUnknownMethodsAnswerNotImplemented)
{
    // No handler has been set yet at this point. The exception is caught by hand because its
    // channel and method are checked too, which EXPECT_THROW alone does not allow.
    try {
        runTask(appChannel.invokeMethod(QStringLiteral("devices")));
        ADD_FAILURE() << "a channel without a handler must answer not-implemented";
    } catch (const NotImplemented& e) {
        EXPECT_EQ(e.channel(), QStringLiteral("test/methods"));
        EXPECT_EQ(e.method(), QStringLiteral("devices"));
    }

    // Covers three outcomes: an answer, an explicit refusal, and a result that goes out of scope
    // unused. The last must still end the caller's wait, with NotImplemented.
    hostChannel.setMethodCallHandler([](MethodCall call, MethodResult result) {
        if (call.method == QLatin1String("known")) {
            result.success(ChannelValue::boolean(true));
        } else if (call.method == QLatin1String("explicit")) {
            result.notImplemented();
        }
        // Anything else is dropped unanswered.
    });
    EXPECT_EQ(runTask(appChannel.invokeMethod(QStringLiteral("known"))),
              ChannelValue::boolean(true));
    EXPECT_THROW(runTask(appChannel.invokeMethod(QStringLiteral("explicit"))), NotImplemented);
    EXPECT_THROW(runTask(appChannel.invokeMethod(QStringLiteral("unknown"))), NotImplemented);

    // An empty function takes the handler away, so "known", which answered true a moment ago, now
    // fails like a channel that never had one.
    hostChannel.setMethodCallHandler({});
    EXPECT_THROW(runTask(appChannel.invokeMethod(QStringLiteral("known"))), NotImplemented)
        << "removing the handler";
}

namespace {

// Records what a stream emits. The connections capture this and have no context object, so they
// last as long as the stream, and the log must still exist whenever the stream emits.
struct EventLog {
    std::vector<ChannelValue> events;
    std::vector<QString> errors;
    int ended = 0;

    // Call it right after listen() and before the next drainEvents(), so that no delivered signal
    // is missed.
    void attach(ChannelEventStream* stream)
    {
        QObject::connect(stream, &ChannelEventStream::eventReceived,
                         [this](const ChannelValue& v) { events.push_back(v); });
        QObject::connect(stream, &ChannelEventStream::error,
                         [this](const ChannelError& e) { errors.push_back(e.message()); });
        QObject::connect(stream, &ChannelEventStream::ended, [this] { ++ended; });
    }
};

// Plays the host end of an event channel. The sink is empty until a listen arrives, and each
// further listen replaces it, so it belongs to the latest listener.
struct Producer {
    std::optional<EventSink> sink;
    std::vector<ChannelValue> listenArguments;
    int cancels = 0;

    // Both callbacks capture this, so the producer must stay at the same address while the handler
    // is set.
    EventStreamHandler handler()
    {
        return EventStreamHandler{[this](ChannelValue arguments, EventSink s) {
                                      listenArguments.push_back(arguments);
                                      sink = s;
                                  },
                                  [this](ChannelValue) { ++cancels; }};
    }
};

} // namespace

// The producer outlives the streams' last posted "cancel", which TearDown delivers.
struct EventChannels : Channels {
    Producer producer;
    // Runs after the test's local streams are destroyed and before the fixture's members are, so a
    // cancel posted by a stream's destructor still finds the producer.
    void TearDown() override { drainEvents(); }
};

TEST_F(EventChannels, EventStreamCarriesEventsErrorsAndTheEnd)
{
    // The EventChannel is a temporary; the handler stays registered under the channel name after
    // it is gone.
    EventChannel(QStringLiteral("test/events"), host).setStreamHandler(producer.handler());
    auto stream = EventChannel(QStringLiteral("test/events"), app)
                      .listen(ChannelValue::text(QStringLiteral("args")));
    EventLog log;
    log.attach(stream.get());
    // Delivers the listen. Only now does the producer hold a sink, which the next line asserts
    // before it is used.
    drainEvents();
    ASSERT_TRUE(producer.sink);
    EXPECT_EQ(producer.listenArguments,
              std::vector<ChannelValue>{ChannelValue::text(QStringLiteral("args"))});

    producer.sink->success(ChannelValue::list(
        {ChannelValue::floating(0.5), ChannelValue::text(QStringLiteral("ready"))}));
    producer.sink->error(QStringLiteral("BREATH"), QStringLiteral("bad sample"));
    producer.sink->success(ChannelValue::integer(48));
    producer.sink->endOfStream();
    // Comes after the end and must vanish: of five sends the log keeps two events, one error and
    // one end.
    producer.sink->success(ChannelValue::integer(99));
    drainEvents();

    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[1], ChannelValue::integer(48)) << "the stream outlives an error event";
    EXPECT_EQ(log.errors, std::vector<QString>{QStringLiteral("bad sample")});
    EXPECT_EQ(log.ended, 1);
    EXPECT_FALSE(stream->isActive());
    // Destroying a stream that is still active would tell the producer to cancel; this one has
    // already ended.
    stream.reset();
    drainEvents();
    EXPECT_EQ(producer.cancels, 0) << "an ended stream sends no cancel";
}

TEST_F(EventChannels, CancelStopsEventsAndReachesTheProducer)
{
    EventChannel(QStringLiteral("test/events"), host).setStreamHandler(producer.handler());
    auto stream = EventChannel(QStringLiteral("test/events"), app).listen();
    EventLog log;
    log.attach(stream.get());
    drainEvents();
    ASSERT_TRUE(producer.sink);
    // Copied because later listens overwrite producer.sink. The copy follows the same listening,
    // so it turns inactive once the cancel arrives.
    EventSink first = *producer.sink;
    first.success(ChannelValue::integer(1));
    drainEvents();
    stream->cancel();
    drainEvents();
    EXPECT_EQ(producer.cancels, 1);
    EXPECT_FALSE(first.isActive());
    first.success(ChannelValue::integer(2));
    drainEvents();
    EXPECT_EQ(log.events, std::vector<ChannelValue>{ChannelValue::integer(1)});

    // A newer listening takes the channel over; cancelling the older one leaves it alone.
    auto older = EventChannel(QStringLiteral("test/events"), app).listen();
    // Both listens go out before the drain, and the producer sees them in order, so producer.sink
    // ends up belonging to the newer one.
    auto newer = EventChannel(QStringLiteral("test/events"), app).listen();
    EventLog newerLog;
    newerLog.attach(newer.get());
    drainEvents();
    EXPECT_FALSE(older->isActive());
    // Destroying the replaced stream must not cancel the channel under the newer one: the 3 sent
    // next still has to arrive.
    older.reset();
    producer.sink->success(ChannelValue::integer(3));
    drainEvents();
    EXPECT_EQ(newerLog.events, std::vector<ChannelValue>{ChannelValue::integer(3)});
}

// Nothing handles "test/silent". Neither the listen nor the cancel may turn that into an event, an
// error or an end.
TEST_F(EventChannels, ListeningWithoutAProducerStaysSilent)
{
    auto stream = EventChannel(QStringLiteral("test/silent"), app).listen();
    EventLog log;
    log.attach(stream.get());
    drainEvents();
    stream->cancel();
    drainEvents();
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(log.ended, 0);
}

TEST(InProcessMessenger, SharedInstanceIsOneForTheProcess)
{
    EXPECT_EQ(InProcessMessenger::shared(), InProcessMessenger::shared());
    // The two sides of one messenger are distinct objects, even when both come from the shared
    // instance.
    EXPECT_NE(InProcessMessenger::applicationSide(InProcessMessenger::shared()),
              InProcessMessenger::platformSide(InProcessMessenger::shared()));
}
