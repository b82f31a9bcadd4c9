// The sensor streams through the real in-process messenger: the platform side produces events
// through an event channel's stream handler, so the method codec and the envelopes run.

#include "apps/inputs/instrument_inputs.h"
#include "platform/channels/in_process_messenger.h"
#include "support/manual_clock.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace vesk {
namespace {

using test::drainEvents;

// What one subscriber saw, in order: a sample's description, an error's text, or the end.
struct Seen {
    // Every callback of a subscription appends here, so values, errors and the end share one list
    // and their relative order can be checked.
    std::vector<QString> items;
};

// An exception_ptr cannot be inspected directly, so it is rethrown and sorted by the handlers.
// They are tried from top to bottom, so a type derived from another listed type has to stand above
// it.
QString describe(const std::exception_ptr& e)
{
    try {
        // The pointer must not be null; rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(e);
    } catch (const ArgumentError& a) {
        return QStringLiteral("ArgumentError: ") + a.text();
    } catch (const FormatError& f) {
        return QStringLiteral("FormatError: ") + f.text();
    } catch (const TypeError&) {
        // Only the type is kept here, so a test that expects a TypeError says nothing about its
        // text.
        return QStringLiteral("TypeError");
    } catch (const StateError& s) {
        return QStringLiteral("StateError: ") + s.message();
    } catch (const ChannelError& c) {
        return QStringLiteral("ChannelError: ") + c.code() + QLatin1Char('/') + c.message();
    } catch (...) {
        return QStringLiteral("other");
    }
}

QString describe(const BreathSample& s)
{
    // QString::arg writes a double in its shortest form of up to six digits, so a level of 1.0
    // reads "1" and 0.5 reads "0.5". Expected texts must be written the same way.
    return QStringLiteral("breath %1 %2").arg(s.level).arg(s.state);
}

QString describe(const OrbitSample& s)
{
    // Each arg call fills the lowest marker still left, so the calls must stay in the order of %1
    // to %6.
    return QStringLiteral("orbit %1 %2 %3 %4 t%5 %6")
        .arg(s.rotation.x)
        .arg(s.rotation.y)
        .arg(s.rotation.z)
        .arg(s.rotation.w)
        .arg(s.time)
        .arg(orbitLandscapeText(s.landscape));
}

QString describe(double strength)
{
    return QStringLiteral("shake %1").arg(strength);
}

QString describe(const ThereminDepthFrame& f)
{
    // The flag prints as 1 or 0. An empty frame shows first-1, which no real depth can produce
    // because the values are unsigned, and the check also keeps front() from being called on an
    // empty vector.
    return QStringLiteral("depth %1 n%2 first%3")
        .arg(f.flag)
        .arg(f.depths.size())
        .arg(f.depths.empty() ? -1 : int(f.depths.front()));
}

// The producing side of every sensor channel, as a platform would install it.
struct Producer {
    // Empty until the first listen arrives and replaced by each later one. A cancel leaves it in
    // place, so a test can still send a value after the subscriber has gone.
    std::optional<EventSink> sink;
    int listens = 0;
    int cancels = 0;

    void install(const QString& channel, const std::shared_ptr<ChannelMessenger>& platform)
    {
        // The EventChannel is only a temporary used to register the handler; listens that arrive
        // after install has returned still reach it.
        EventChannel(channel, platform)
            .setStreamHandler(EventStreamHandler{[this](ChannelValue, EventSink s) {
                                                     ++listens;
                                                     sink = std::move(s);
                                                 },
                                                 [this](ChannelValue) { ++cancels; }});
    }
};

class InstrumentInputsTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so events still queued are handled while
    // the messenger and the inputs exist.
    void TearDown() override { drainEvents(); }

    // Picks the describe overload from the stream's value type. The callbacks hold a reference to
    // seen, so it must outlive the subscription, and the caller has to keep the returned object
    // because dropping it ends the subscription.
    template <typename T>
    typename InstrumentStream<T>::Subscription subscribe(InstrumentStream<T>& stream, Seen& seen)
    {
        return stream.listen({[&seen](const T& v) { seen.items.push_back(describe(v)); },
                              [&seen](std::exception_ptr e) { seen.items.push_back(describe(e)); },
                              [&seen] { seen.items.push_back(QStringLiteral("done")); }});
    }

    // Members are initialised in the order they are declared: both sides are made from the
    // messenger and the inputs from the application side, so this order has to stay.
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<ChannelMessenger> app = InProcessMessenger::applicationSide(messenger);
    std::shared_ptr<ChannelMessenger> platform = InProcessMessenger::platformSide(messenger);
    InstrumentInputs inputs{app};
};

ChannelValue list(ChannelList items)
{
    return ChannelValue::list(std::move(items));
}

ChannelValue real(double v)
{
    return ChannelValue::floating(v);
}

// Builds count 16-bit values, two bytes each, all zero except the first, which is stored low byte
// first: 100 becomes the bytes 64 00 in hex. The count must be at least 1, since two bytes are
// written in any case.
QByteArray depthBytes(int count, uint16_t first)
{
    QByteArray bytes(count * 2, '\0');
    qToLittleEndian<uint16_t>(first, bytes.data());
    return bytes;
}

TEST(InstrumentInputText, NamesEveryInput)
{
    EXPECT_EQ(instrumentInputText(InstrumentInput::flute), QStringLiteral("InstrumentInput.flute"));
    EXPECT_EQ(instrumentInputText(InstrumentInput::theremin),
              QStringLiteral("InstrumentInput.theremin"));
    EXPECT_EQ(instrumentInputText(InstrumentInput::orbit), QStringLiteral("InstrumentInput.orbit"));
    EXPECT_EQ(instrumentInputText(InstrumentInput::shaker),
              QStringLiteral("InstrumentInput.shaker"));
}

struct ConversionCase {
    const char* name;
    ChannelValue value;
    // Compared with the whole text from describe, so an error case fixes both the type and, where
    // describe includes it, the message.
    QString expected;
};

// Sends the value of each case through one subscription and expects exactly one item back for
// each, a sample or an error. If a bad value closed the stream or was dropped silently, the counts
// would differ. The function owns the stream, which ends with the call.
template <typename T>
void runConversions(InstrumentInputsTest* fixture, std::unique_ptr<InstrumentStream<T>> stream,
                    const std::shared_ptr<ChannelMessenger>& platform,
                    const std::vector<ConversionCase>& cases)
{
    Producer producer;
    producer.install(stream->channel(), platform);
    Seen seen;
    auto subscription =
        stream->listen({[&seen](const T& v) { seen.items.push_back(describe(v)); },
                        [&seen](std::exception_ptr e) { seen.items.push_back(describe(e)); },
                        [&seen] { seen.items.push_back(QStringLiteral("done")); }});
    // The platform handler fills the sink when the listen call reaches it, so events must run
    // before the sink is used.
    drainEvents();
    ASSERT_EQ(producer.listens, 1) << qPrintable(stream->channel());
    // Stops the helper before an empty optional is dereferenced. An ASSERT returns from this
    // function only; the calling test goes on with its next table.
    ASSERT_TRUE(producer.sink);
    for (const auto& c : cases) {
        producer.sink->success(c.value);
    }
    drainEvents();
    // Checked before the loop because the loop indexes seen.items by the number of cases.
    ASSERT_EQ(seen.items.size(), cases.size()) << qPrintable(stream->channel());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen.items[i], cases[i].expected) << cases[i].name;
    }
    (void)fixture;
}

// Each of the four tables has a good value after its rejected ones. That order is what shows the
// stream staying open, so new bad cases belong before the last good one.
TEST_F(InstrumentInputsTest, ConvertsEveryChannelAndKeepsTheStreamOpenAfterABadValue)
{
    const auto text = [](const char* s) { return ChannelValue::text(QString::fromLatin1(s)); };
    // A breath sample is a list of exactly two items, a number and then a text. An integer is
    // accepted as the level, while a wrong count, a wrong order or a bare number all give the same
    // FormatError.
    runConversions(
        this, inputs.breathSamples(), platform,
        {
            {"double level", list({real(0.5), text("ready")}), QStringLiteral("breath 0.5 ready")},
            {"three items", list({real(0.5), text("ready"), text("x")}),
             QStringLiteral("FormatError: Invalid Flute breath sample")},
            {"integer level", list({ChannelValue::integer(1), text("ready")}),
             QStringLiteral("breath 1 ready")},
            {"text first", list({text("ready"), real(0.5)}),
             QStringLiteral("FormatError: Invalid Flute breath sample")},
            {"not a list", real(0.5), QStringLiteral("FormatError: Invalid Flute breath sample")},
            {"after the bad ones", list({real(0.25), text("calibrating")}),
             QStringLiteral("breath 0.25 calibrating")},
        });
    // Only the first and last items vary; the others are fixed at y 0, z 0, w 1 and time 2.5.
    const auto orbit = [](ChannelValue first, bool left) {
        return list({std::move(first), real(0.0), real(0.0), real(1.0), real(2.5),
                     ChannelValue::boolean(left)});
    };
    // Orbit is stricter than breath: it needs five doubles and a truth value, and an integer 0
    // among the doubles is refused. True maps to left and false to right.
    runConversions(
        this, inputs.orbitSamples(), platform,
        {
            {"left", orbit(real(0.5), true),
             QStringLiteral("orbit 0.5 0 0 1 t2.5 OrbitLandscape.left")},
            {"integer item", orbit(ChannelValue::integer(0), true),
             QStringLiteral("FormatError: Invalid Orbit motion sample")},
            {"five items", list({real(0), real(0), real(0), real(1), ChannelValue::boolean(true)}),
             QStringLiteral("FormatError: Invalid Orbit motion sample")},
            {"no truth value last", list({real(0), real(0), real(0), real(1), real(1), real(1)}),
             QStringLiteral("FormatError: Invalid Orbit motion sample")},
            {"right", orbit(real(0.0), false),
             QStringLiteral("orbit 0 0 0 1 t2.5 OrbitLandscape.right")},
        });
    // The strength is the integer divided by 32, so 48 gives 1.5. A double is refused even when it
    // already holds a plausible strength, and zero is a value like any other.
    runConversions(this, inputs.shakerStrengths(), platform,
                   {
                       {"48 steps", ChannelValue::integer(48), QStringLiteral("shake 1.5")},
                       {"a double", real(1.5), QStringLiteral("TypeError")},
                       {"a text", text("1"), QStringLiteral("TypeError")},
                       {"zero", ChannelValue::integer(0), QStringLiteral("shake 0")},
                   });
    const auto depth = [](ChannelValue flag, QByteArray bytes) {
        return list({std::move(flag), ChannelValue::bytes(std::move(bytes))});
    };
    // The error tells how far the conversion got: TypeError when the value is no list, StateError
    // when the list does not have a truth value and bytes as its two items, ArgumentError when the
    // bytes do not pair up. 864 depths take 1728 bytes, so cutting to 1727 leaves half a value. No
    // bytes at all is a valid, empty frame.
    runConversions(
        this, inputs.depthFrames(), platform,
        {
            {"full grid", depth(ChannelValue::boolean(true), depthBytes(864, 100)),
             QStringLiteral("depth 1 n864 first100")},
            {"odd byte count", depth(ChannelValue::boolean(true), depthBytes(864, 100).left(1727)),
             QStringLiteral("ArgumentError: Depth data of 1727 bytes is not a whole number of "
                            "16-bit values")},
            {"not a list", ChannelValue::bytes(depthBytes(4, 1)), QStringLiteral("TypeError")},
            {"three items",
             list({ChannelValue::boolean(true), ChannelValue::bytes({}), ChannelValue()}),
             QStringLiteral("StateError: Pattern matching error")},
            {"flag not a truth value", depth(ChannelValue::integer(1), depthBytes(2, 1)),
             QStringLiteral("StateError: Pattern matching error")},
            {"empty buffer", depth(ChannelValue::boolean(false), {}),
             QStringLiteral("depth 0 n0 first-1")},
        });
}

TEST_F(InstrumentInputsTest, DepthValuesAreReadInHostOrderFromAnyOffset)
{
    // A buffer that starts on an odd address: a slice of a larger one.
    QByteArray backing(1 + 6, '\0');
    // The last value lies above 32767, so it would come out negative if the depths were read as
    // signed.
    const uint16_t values[] = {100, 570, 0xBEEF};
    // Copied bytewise because the target may not be aligned for a uint16_t.
    std::memcpy(backing.data() + 1, values, sizeof values);
    // fromRawData does not copy, so the data keeps its offset of one byte; backing must stay alive
    // and unchanged while odd is in use.
    const QByteArray odd = QByteArray::fromRawData(backing.constData() + 1, 6);
    const ThereminDepthFrame frame =
        depthFrameFrom(list({ChannelValue::boolean(false), ChannelValue::bytes(odd)}));
    EXPECT_EQ(frame.depths, (std::vector<uint16_t>{100, 570, 0xBEEF}));
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // The length is passed because the second byte is zero; measured as a C string, the
        // literal would end after one byte.
        const ThereminDepthFrame little = depthFrameFrom(
            list({ChannelValue::boolean(false), ChannelValue::bytes(QByteArray("\x64\x00", 2))}));
        EXPECT_EQ(little.depths, std::vector<uint16_t>{100});
    }
}

// Follows one shared channel subscription through two subscribers, an error, a partial cancel and
// the end of the stream, and then starts over with a new stream.
TEST_F(InstrumentInputsTest, ListensOnceCancelsWithTheLastSubscriberAndPassesErrorsAndTheEnd)
{
    Producer producer;
    producer.install(shakerMotionChannel, platform);
    auto stream = inputs.shakerStrengths();
    Seen first;
    Seen second;
    auto a = subscribe(*stream, first);
    auto b = subscribe(*stream, second);
    drainEvents();
    // Two subscribers on the same stream object share a single listen on the platform side.
    EXPECT_EQ(producer.listens, 1);
    producer.sink->success(ChannelValue::integer(32));
    producer.sink->error(QStringLiteral("NO_SENSOR"), QStringLiteral("No accelerometer"));
    drainEvents();
    // The second subscriber is still there, so the platform must see no cancel, and only the
    // second one receives what follows.
    a.cancel();
    drainEvents();
    EXPECT_EQ(producer.cancels, 0);
    producer.sink->success(ChannelValue::integer(16));
    producer.sink->endOfStream();
    drainEvents();
    // The error arrives as an item and does not end the subscription: the second subscriber goes
    // on to receive 16 / 32 = 0.5. The first has neither that value nor "done", since it cancelled
    // before both.
    EXPECT_EQ(first.items, (std::vector<QString>{QStringLiteral("shake 1"),
                                                 QStringLiteral("ChannelError: NO_SENSOR/No "
                                                                "accelerometer")}));
    EXPECT_EQ(second.items,
              (std::vector<QString>{QStringLiteral("shake 1"),
                                    QStringLiteral("ChannelError: NO_SENSOR/No accelerometer"),
                                    QStringLiteral("shake 0.5"), QStringLiteral("done")}));

    // A new stream listens again; destroying it cancels.
    auto again = inputs.shakerStrengths();
    Seen third;
    auto c = subscribe(*again, third);
    drainEvents();
    EXPECT_EQ(producer.listens, 2);
    // Taken as a baseline so that the check below counts only the cancel caused by destroying the
    // new stream.
    const int cancelsBefore = producer.cancels;
    // The subscription c is still held at this point, so it is the end of the stream object that
    // cancels.
    again.reset();
    drainEvents();
    EXPECT_EQ(producer.cancels, cancelsBefore + 1);
    // The producer still has its sink and sends once more; nothing may reach the former
    // subscriber.
    producer.sink->success(ChannelValue::integer(32));
    drainEvents();
    EXPECT_TRUE(third.items.empty());
}

// Listening on a channel with no handler must not surface as an error item, and the stream still
// counts as listening while it has a subscriber.
TEST_F(InstrumentInputsTest, WithoutAProducerTheStreamsStaySilent)
{
    auto breath = inputs.breathSamples();
    auto orbit = inputs.orbitSamples();
    auto shake = inputs.shakerStrengths();
    auto depth = inputs.depthFrames();
    Seen seen;
    {
        // The four subscriptions are named so that they live until the end of this block, where
        // their destruction ends the listening.
        auto a = subscribe(*breath, seen);
        auto b = subscribe(*orbit, seen);
        auto c = subscribe(*shake, seen);
        auto d = subscribe(*depth, seen);
        drainEvents();
        EXPECT_TRUE(breath->isListening());
    }
    drainEvents();
    EXPECT_FALSE(breath->isListening());
    EXPECT_TRUE(seen.items.empty());
}

} // namespace
} // namespace vesk
