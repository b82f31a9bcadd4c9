// The USB MIDI control link over the fake MIDI system: discovery, open, exchange with its limits
// and the one-time resend, probe, close handshake, unplugging and stray replies.

#include "host/midi_control.h"
#include "host/testing/fake_midi_system.h"
#include "host/testing/virtual_vesk_module.h"

#include "echo_responder.h"

#include <gtest/gtest.h>

using namespace vesk::host;
using vesk::host::test::EchoResponder;
using vesk::host::test::replyFrame;
using vesk::host::test::requestFrame;

namespace {

// Returns an empty string when nothing is thrown, so comparing with an expected message also fails
// if the action succeeds. Domain and code are checked here for each HostError, and other
// exceptions pass through.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HostError& error) {
        EXPECT_EQ(error.domain(), "USB MIDI");
        EXPECT_EQ(error.code(), 1);
        return error.message();
    }
    return {};
}

// The kind is at index 5 of a message and the session token at indexes 6 to 9. The cast is needed
// because QByteArray holds char, which may be signed.
uint8_t kindOf(const FakeMidiSystem::Sent& sent)
{
    return uint8_t(sent.message[5]);
}

SessionToken tokenOf(const FakeMidiSystem::Sent& sent)
{
    return {uint8_t(sent.message[6]), uint8_t(sent.message[7]), uint8_t(sent.message[8]),
            uint8_t(sent.message[9])};
}

// The members build on each other in this order: the module needs the responder, the attachment
// needs the fake and the module, and the link comes last. The fake serves as both of the link's
// collaborators, and its clock measures the waits, so timeouts can be checked exactly.
struct Link : ::testing::Test {
    std::shared_ptr<FakeMidiSystem> fake = std::make_shared<FakeMidiSystem>();
    std::shared_ptr<EchoResponder> responder = std::make_shared<EchoResponder>();
    std::shared_ptr<VirtualVeskModule> module = std::make_shared<VirtualVeskModule>(responder);
    FakeMidiSystem::Attached attached = fake->attachModule(module);
    std::unique_ptr<MIDIControl> link = std::make_unique<MIDIControl>(fake, fake);

    QString path() const
    {
        return QString::number(attached.source) + '/' + QString::number(attached.destination);
    }

    // Clearing the list lets a test count only its own messages, even when the open had to send a
    // close for an earlier session.
    void open()
    {
        link->openEndpoint(path());
        fake->clearSent();
    }

    std::vector<FakeMidiSystem::Sent> sentOfKind(uint8_t kind) const
    {
        std::vector<FakeMidiSystem::Sent> out;
        for (const auto& sent : fake->sent()) {
            if (kindOf(sent) == kind) {
                out.push_back(sent);
            }
        }
        return out;
    }
};

} // namespace

TEST(LinkDiscovery, FindsOnlineVeskDevicesWithOneSourceAndOneDestinationPerEntity)
{
    auto fake = std::make_shared<FakeMidiSystem>();
    // Of the three entities only 11/12 qualifies: the second has two sources and the third two
    // destinations. In the last device the entity without a source is skipped while its neighbour
    // 53/54 is still found, so entities are judged one by one.
    fake->addDevice({"Vesk USB", false, {{{11}, {12}}, {{13, 14}, {15}}, {{16}, {17, 18}}}});
    fake->addDevice({"Vesk USB", true, {{{21}, {22}}}});    // offline
    fake->addDevice({"Vesk USB 2", false, {{{31}, {32}}}}); // other name
    fake->addDevice({"vesk usb", false, {{{41}, {42}}}});   // names match exactly
    fake->addDevice({"Vesk USB", false, {{{}, {52}}, {{53}, {54}}}});
    MIDIControl link(fake, fake);
    const std::vector<EndpointPair> expected = {{"11/12", 11, 12}, {"53/54", 53, 54}};
    EXPECT_EQ(link.findEndpoints(), expected);

    // An unavailable MIDI system gives an empty list, not an error; only opening reports it as a
    // failure.
    fake->setAvailable(false);
    EXPECT_TRUE(link.findEndpoints().empty());
}

TEST(LinkDiscovery, UsesTheDecimalReferencesOfAnAlsaPortInThePath)
{
    auto fake = std::make_shared<FakeMidiSystem>();
    // Source and destination may share one reference. The path then repeats the number, as in
    // "6144/6144".
    fake->addDevice({"Vesk USB", false, {{{6144}, {6144}}, {{6145}, {6145}}}});
    MIDIControl link(fake, fake);
    const auto pairs = link.findEndpoints();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].path, "6144/6144");
    EXPECT_EQ(pairs[1].path, "6145/6145");
}

TEST_F(Link, OpenFailuresLeaveNoSessionOpen)
{
    // A path that matches no present endpoint is reported as a disconnected device, unlike the
    // failure to open one, which has its own message below.
    EXPECT_EQ(failureOf([&] { link->openEndpoint("1/2"); }), "USB MIDI device disconnected.");
    EXPECT_FALSE(link->isOpen());

    fake->setAvailable(false);
    EXPECT_EQ(failureOf([&] { link->openEndpoint(path()); }), "Could not open MIDI endpoints.");
    EXPECT_FALSE(link->isOpen());
    EXPECT_FALSE(link->probeConnection());
    EXPECT_TRUE(fake->sent().empty());

    // The port is made before the source refuses to connect; it goes with the failed open.
    fake->setAvailable(true);
    fake->setConnectFails(true);
    EXPECT_EQ(failureOf([&] { link->openEndpoint(path()); }), "Could not open MIDI endpoints.");
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(fake->openPorts(), 0u);
    fake->setConnectFails(false);
    link->openEndpoint(path());
    // A port left behind by the failed open would make this count 2.
    EXPECT_EQ(fake->openPorts(), 1u);
}

TEST_F(Link, OpeningDrawsAFreshTokenAndClosesTheOldSessionFirst)
{
    link->openEndpoint(path());
    EXPECT_TRUE(fake->sent().empty()) << "nothing is sent at open";
    EXPECT_EQ(fake->connectedSources(), std::set<MidiRef>{attached.source});
    const SessionToken first = link->token();
    // A token value of 0 is not allowed for an open session.
    EXPECT_GE(tokenValue(first), 1u);

    // Opening the same path again still starts a new session. The single message sent is the
    // close, and it must carry the old token, so it has to go out before the new token replaces
    // it.
    link->openEndpoint(path());
    const auto sent = fake->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(kindOf(sent[0]), uint8_t(MessageKind::close));
    EXPECT_EQ(tokenOf(sent[0]), first);
    EXPECT_NE(link->token(), first);
    EXPECT_EQ(fake->openPorts(), 1u);
}

TEST_F(Link, ExchangesAFrameUnderTheSessionToken)
{
    struct Case {
        const char* name;
        FakeMidiSystem::Chunking chunking;
        bool stray;
        int payload;
    };
    // A payload of 256 bytes gives the largest frame, 20 + 256 = 276 bytes. The chunked cases
    // check that a reply is put together across several deliveries, and the last one that
    // unrelated MIDI bytes in between do not spoil it.
    const Case cases[] = {
        {"whole", FakeMidiSystem::Chunking::whole, false, 3},
        {"largest frame in 256-byte chunks", FakeMidiSystem::Chunking::chunks256, false, 256},
        {"single bytes with stray clock and note", FakeMidiSystem::Chunking::singleBytes, true, 40},
    };
    open();
    int64_t sequence = 1;
    for (const Case& c : cases) {
        fake->setChunking(c.chunking);
        fake->setStrayBytes(c.stray);
        // 0x81 has its top bit set, which a plain MIDI data byte cannot have, so the test also
        // checks that such bytes come back unchanged.
        const QByteArray payload(c.payload, char(0x81));
        const QByteArray request = requestFrame(3, ++sequence, payload);
        EXPECT_EQ(link->exchangeFrame(request), replyFrame(3, sequence, payload)) << c.name;
        EXPECT_EQ(module->requests().back(), request) << c.name;
        EXPECT_EQ(module->lastToken(), link->token()) << c.name;
    }
}

TEST_F(Link, RefusesFramesOutsideTheControlFrameSizes)
{
    open();
    // These are the sizes just outside the accepted range of 20 to 276 bytes. The check comes
    // before sending, so nothing may go out.
    for (int size : {19, 277}) {
        EXPECT_EQ(failureOf([&] { link->exchangeFrame(QByteArray(size, 'x')); }),
                  "Invalid Control frame.")
            << size;
    }
    EXPECT_TRUE(fake->sent().empty());
}

TEST_F(Link, ResendsAnUnansweredDeviceInfoRequestOnceWithinTheSameLimit)
{
    responder->silenceCommand(1);
    open();
    const double start = fake->now();
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(1, 5)); }),
              "USB MIDI request timed out.");
    // The limit runs from the first send. Restarting it at the resend would give 3.5 s.
    EXPECT_NEAR(fake->now() - start, 3.0, 1e-6);
    const auto data = sentOfKind(uint8_t(MessageKind::data));
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NEAR(data[0].at - start, 0.0, 1e-6);
    EXPECT_NEAR(data[1].at - start, 0.5, 1e-6);
    // The resend repeats the same bytes, sequence and token included, so a reply to either copy
    // completes the exchange.
    EXPECT_EQ(data[0].message, data[1].message);
}

TEST_F(Link, NeverResendsOtherCommands)
{
    responder->silenceCommand(3);
    open();
    const double start = fake->now();
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(3, 5)); }),
              "USB MIDI request timed out.");
    EXPECT_NEAR(fake->now() - start, 3.0, 1e-6);
    // The wait is as long as for device info, but the request goes out only once.
    EXPECT_EQ(sentOfKind(uint8_t(MessageKind::data)).size(), 1u);
}

TEST_F(Link, AcceptsAReplyUpToTheLimit)
{
    struct Case {
        const char* name;
        int64_t command;
        double delay;
        size_t sends;
    };
    // The resend comes at 0.5 s, so a reply after 0.7 s finds two sends and one after 0.1 s only
    // one. A delay of 2.95 s is still inside the 3 s limit.
    const Case cases[] = {
        {"device info answered after the resend", 1, 0.7, 2},
        {"device info answered at once", 1, 0.1, 1},
        {"config read just before 3 s", 3, 2.95, 1},
    };
    open();
    int64_t sequence = 10;
    for (const Case& c : cases) {
        fake->clearSent();
        fake->setReplyDelay(c.delay);
        // After the first case, a reply to the resent copy can still arrive, about 1.2 s after the
        // start. A new sequence keeps it from being taken for the next answer.
        ++sequence;
        EXPECT_EQ(link->exchangeFrame(requestFrame(c.command, sequence)),
                  replyFrame(c.command, sequence))
            << c.name;
        EXPECT_EQ(sentOfKind(uint8_t(MessageKind::data)).size(), c.sends) << c.name;
    }
}

TEST_F(Link, ALateReplyDoesNotCompleteTheNextExchange)
{
    open();
    // The first exchange gives up at 3.0 s and its reply arrives at 3.2 s, which is 0.2 s into the
    // second one. The second reply is due at 0.5 s, so the link must pass over the wrong sequence
    // and go on waiting.
    fake->setReplyDelay(3.2);
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(3, 1)); }),
              "USB MIDI request timed out.");
    fake->setReplyDelay(0.5); // the reply to sequence 1 lands while sequence 2 waits
    EXPECT_EQ(link->exchangeFrame(requestFrame(3, 2)), replyFrame(3, 2));
    EXPECT_TRUE(link->isOpen()) << "a timed-out exchange leaves the session open";
}

TEST_F(Link, IgnoresRepliesUnderAnotherTokenOrFromAnotherSource)
{
    open();
    // The module stays silent, so only the stranger's message could complete the exchange. That
    // message has the right token, command and sequence, and differs only in its source.
    module->setAnswerData(false);
    const MidiRef stranger = fake->newRef();
    fake->addDevice({"Vesk USB", false, {{{stranger}, {fake->newRef()}}}});
    fake->emitFrom(stranger, buildMessage(1, link->token(), replyFrame(3, 1)), 0.1);
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(3, 1)); }),
              "USB MIDI request timed out.");

    module->setAnswerData(true);
    // Now the reverse: the reply comes from the right source but under a wrong token.
    module->setWrongToken(true);
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(3, 2)); }),
              "USB MIDI request timed out.");
}

TEST_F(Link, SendsNothingWithoutAnOpenSessionAndReportsRefusedSends)
{
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(3, 1)); }), "USB MIDI send failed.");
    EXPECT_TRUE(fake->sent().empty());

    open();
    fake->setSendFails(true);
    EXPECT_EQ(failureOf([&] { link->exchangeFrame(requestFrame(3, 1)); }), "USB MIDI send failed.");
    // A refused send makes the probe return false, while exchangeFrame throws for the same cause.
    EXPECT_FALSE(link->probeConnection());
}

TEST_F(Link, ProbesOnlyWhenNoReplyCameRecently)
{
    EXPECT_FALSE(link->probeConnection());
    EXPECT_TRUE(fake->sent().empty()) << "closed: no probe is sent";

    open();
    link->exchangeFrame(requestFrame(3, 1));
    fake->clearSent();
    fake->advance(0.4);
    EXPECT_TRUE(link->probeConnection());
    EXPECT_TRUE(fake->sent().empty()) << "a reply 0.4 s ago answers for the module";

    // The last reply is now 0.4 + 0.2 = 0.6 s old, too old to vouch for the module, so one real
    // probe goes out.
    fake->advance(0.2);
    EXPECT_TRUE(link->probeConnection());
    EXPECT_EQ(sentOfKind(uint8_t(MessageKind::probe)).size(), 1u);
    EXPECT_EQ(fake->sent().size(), 1u);
}

TEST_F(Link, AProbeWithoutItsAcknowledgementFailsAfterPointEightSeconds)
{
    open();
    module->setAnswerProbe(false);
    // Other status kinds arriving meanwhile do not end the wait.
    fake->emitFrom(attached.source, buildMessage(2, link->token(), {}), 0.1);
    fake->emitFrom(attached.source, buildMessage(4, link->token(), {}), 0.2);
    const double start = fake->now();
    EXPECT_FALSE(link->probeConnection());
    EXPECT_NEAR(fake->now() - start, 0.8, 1e-6);
    // The probe did reach the module, so the failure comes from the missing answer. It is sent
    // once and not repeated.
    EXPECT_EQ(module->probes(), 1);
}

TEST_F(Link, ClosingHandshakesAndTearsDownEvenWithoutAnAnswer)
{
    open();
    link->closeEndpoint();
    EXPECT_EQ(module->closes(), 1);
    EXPECT_EQ(fake->openPorts(), 0u);

    open();
    module->setAnswerClose(false);
    const double start = fake->now();
    link->closeEndpoint();
    // Closing waits up to 0.8 s for the acknowledgement, then releases the port and the session
    // anyway, without an error.
    EXPECT_NEAR(fake->now() - start, 0.8, 1e-6);
    EXPECT_EQ(fake->openPorts(), 0u);
    EXPECT_FALSE(link->isOpen());

    fake->clearSent();
    link->closeEndpoint();
    EXPECT_TRUE(fake->sent().empty()) << "closing a closed link sends nothing";
}

namespace {

// Pulls the cable right after the module received a data message.
class UnplugOnData final : public MidiPeer {
public:
    UnplugOnData(FakeMidiSystem& fake, std::shared_ptr<MidiPeer> inner)
        : _fake(fake), _inner(std::move(inner))
    {}
    std::vector<QByteArray> receive(const QByteArray& message) override
    {
        // The inner module handles the message first, so the request counts as received. The cable
        // is pulled before the answers are handed back, so they never reach the link.
        auto answers = _inner->receive(message);
        if (uint8_t(message[5]) == uint8_t(MessageKind::data)) {
            _fake.unplug("Vesk USB");
        }
        return answers;
    }

private:
    // A plain reference: the fake must outlive each call to receive.
    FakeMidiSystem& _fake;
    std::shared_ptr<MidiPeer> _inner;
};

} // namespace

TEST(LinkUnplug, AnExchangeInterruptedByUnpluggingTimesOutAndTheDeviceIsGone)
{
    auto fake = std::make_shared<FakeMidiSystem>();
    auto module = std::make_shared<VirtualVeskModule>(std::make_shared<EchoResponder>());
    auto attached = fake->attachModule(std::make_shared<UnplugOnData>(*fake, module));
    const QString path =
        QString::number(attached.source) + '/' + QString::number(attached.destination);
    MIDIControl link(fake, fake);
    link.openEndpoint(path);
    // Unplugging does not end the wait early: the exchange runs into its ordinary timeout. Only
    // the calls after it show that the device is gone.
    EXPECT_EQ(failureOf([&] { link.exchangeFrame(requestFrame(3, 1)); }),
              "USB MIDI request timed out.");
    EXPECT_FALSE(link.probeConnection());
    EXPECT_TRUE(link.findEndpoints().empty());
    // The path was valid before, but endpoints are looked up again at each open, so it now fails
    // as disconnected.
    EXPECT_EQ(failureOf([&] { link.openEndpoint(path); }), "USB MIDI device disconnected.");
    EXPECT_FALSE(link.isOpen());
}
