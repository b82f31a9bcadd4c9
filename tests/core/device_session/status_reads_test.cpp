/*
 * Checks the status reads of a device session against a scripted transport: replies are queued
 * before a read runs, and the command numbers sent are compared afterwards, so a wrongly cached or
 * repeated request shows up as a missing or extra number. Status code 2 means that the module does
 * not know the command; the session remembers this and stops asking, while a code such as 6
 * reaches the caller as an error. The port count of an attached USB device comes from a second
 * command and is kept between reads.
 */
#include "core/device_session/session_fixture.h"

using namespace vesk;
using namespace vesk::test;

namespace {

using Commands = std::vector<int64_t>;

PayloadMap portCount(int64_t count)
{
    return {{0, I(count)}};
}

} // namespace

// Three reads cost four commands: 17 is answered, then 17 is refused and 13 follows within the
// same read, and the third read goes straight to 13.
TEST_F(SessionTest, ActivityFallsBackToTheOlderCommandForTheRestOfTheConnection)
{
    open();
    // Key 0 is the MIDI mask and key 1 the CV mask, but the record lists CV first. Replies to 13
    // have just key 0, so their CV mask reads as 0.
    transport->push(ScriptedReply::ok({{0, I(3)}, {1, I(0x000000D1)}}));
    EXPECT_EQ(run(session->readActivity()), (ActivityRecord{0xD1, 3}));

    transport->push(ScriptedReply::withStatus(2));
    transport->push(ScriptedReply::ok({{0, I(5)}}));
    EXPECT_EQ(run(session->readActivity()), (ActivityRecord{0, 5}));
    transport->push(ScriptedReply::ok({{0, I(6)}}));
    EXPECT_EQ(run(session->readActivity()).midi, 6);
    EXPECT_EQ(sentCommands(), (Commands{17, 17, 13, 13}));
    EXPECT_FALSE(session->cvActivitySupported);

    run(session->close());
    open();
    EXPECT_TRUE(session->cvActivitySupported);
    transport->push(ScriptedReply::ok({{0, I(0)}, {1, I(0)}}));
    run(session->readActivity());
    EXPECT_EQ(sentCommands(), (Commands{17})) << "a new connection asks the newer form again";
}

TEST_F(SessionTest, ActivityRefusalsOtherThanUnknownCommandPropagate)
{
    open();
    transport->push(ScriptedReply::withStatus(6));
    EXPECT_EQ(failure(session->readActivity()), "Module error (code 6).");
    EXPECT_TRUE(session->cvActivitySupported);
    // 64 at key 0 is refused as a mask, where 3, 5 and 6 pass above. A bad reply is not an unknown
    // command, so 13 is not tried.
    transport->push(ScriptedReply::ok({{0, I(64)}, {1, I(0)}}));
    EXPECT_EQ(failure(session->readActivity()), "ProtocolException: activity_mask");
    EXPECT_EQ(sentCommands(), (Commands{17, 17}));
}

TEST_F(SessionTest, ThePortCountIsAskedOncePerAttachedDevice)
{
    open();
    // Queued replies are used before this standing answer. The first read takes the two pushed
    // below; the second finds the queue empty and gets the same device from here.
    transport->answer(7, [](const SentRequest&) { return ScriptedReply::ok(usbStatusMap()); });
    transport->push(ScriptedReply::ok(usbStatusMap()));
    transport->push(ScriptedReply::ok(portCount(3)));
    const auto first = run(session->readUsbStatus());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->portCount, 3);
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 3);
    EXPECT_EQ(sentCommands(), (Commands{7, 29, 7})) << "same vendor and product: cached";

    transport->clearSent();
    // With nothing attached the count is 0 without sending 29, and the cached count is dropped.
    transport->push(ScriptedReply::ok(usbStatusMap(2, false)));
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 0) << "unplugged";
    transport->push(ScriptedReply::ok(usbStatusMap()));
    transport->push(ScriptedReply::ok(portCount(2)));
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 2) << "plugged in again: asked again";
    transport->push(ScriptedReply::ok(usbStatusMap(2, true, 0x1234, 0x9999)));
    transport->push(ScriptedReply::ok(portCount(1)));
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 1) << "another device";
    transport->push(ScriptedReply::ok(usbStatusMap(1, true)));
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 0) << "device role has no host port";
    EXPECT_EQ(sentCommands(), (Commands{7, 7, 29, 7, 29, 7}));
}

TEST_F(SessionTest, AModuleWithoutPortCountsGivesZeroAndIsNotAskedAgain)
{
    open();
    transport->push(ScriptedReply::ok(usbStatusMap(2, true, 1, 1)));
    transport->push(ScriptedReply::withStatus(2));
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 0);
    // The product differs from the first read, so a cached count cannot explain why 29 is not
    // sent; the remembered refusal does.
    transport->push(ScriptedReply::ok(usbStatusMap(2, true, 1, 2)));
    EXPECT_EQ(run(session->readUsbStatus())->portCount, 0);
    EXPECT_EQ(sentCommands(), (Commands{7, 29, 7}));
    EXPECT_EQ(session->unsupportedCommands(), (std::set<int64_t>{29}));
}

TEST_F(SessionTest, AMalformedPortCountFailsTheStatusRead)
{
    open();
    transport->push(ScriptedReply::ok(usbStatusMap()));
    // The reply must hold a single entry. A second one fails the whole read instead of giving a
    // count of 0.
    transport->push(ScriptedReply::ok({{0, I(1)}, {1, I(2)}}));
    EXPECT_EQ(failure(session->readUsbStatus()), "ProtocolException: schema");
}

TEST_F(SessionTest, CombinedStatusFillsThePortCountOfItsUsbPart)
{
    open();
    transport->push(ScriptedReply::ok(combinedStatusMap(5)));
    transport->push(ScriptedReply::ok(portCount(4)));
    const auto status = run(session->readStatus());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->usb.portCount, 4);
    EXPECT_EQ(status->ble, BleMidiStatus::discoverable);
    EXPECT_TRUE(status->link.wifiOnline);
    EXPECT_EQ(sentCommands(), (Commands{28, 29}));

    // A USB status read that comes back empty forgets the cached device.
    transport->push(ScriptedReply::withStatus(2));
    EXPECT_EQ(run(session->readUsbStatus()), std::nullopt);
    transport->push(ScriptedReply::ok(combinedStatusMap(5)));
    transport->push(ScriptedReply::ok(portCount(4)));
    run(session->readStatus());
    EXPECT_EQ(sentCommands(), (Commands{28, 29, 7, 28, 29}));
}

TEST_F(SessionTest, AModuleWithoutCombinedStatusIsNotAskedForPortsEither)
{
    open();
    transport->push(ScriptedReply::withStatus(2));
    // The second read returns empty from memory, with no reply queued for it.
    EXPECT_EQ(run(session->readStatus()), std::nullopt);
    EXPECT_EQ(run(session->readStatus()), std::nullopt);
    EXPECT_EQ(sentCommands(), (Commands{28}));
}

TEST_F(SessionTest, InformationAndCapabilityReadsDecodeTheirReplies)
{
    open("1.0.9", 7);
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.4", 9)));
    EXPECT_EQ(run(session->readInfo()).sessionId, 9);
    EXPECT_EQ(session->sessionId(), 9);
    EXPECT_FALSE(session->schemaCeilingSupported()) << "every information read sets the gate";
    // Session id 0 is refused, and the id 9 of the reply before it stays in force.
    transport->push(ScriptedReply::ok(deviceInfoMap("1.0.4", 0)));
    EXPECT_EQ(failure(session->readInfo()), "ProtocolException: schema");
    EXPECT_EQ(session->sessionId(), 9) << "a refused reply changes nothing";

    transport->push(ScriptedReply::ok(with(capabilitiesMap(), 9, I(300))));
    EXPECT_EQ(failure(session->readCapabilities()), "ProtocolException: schema");
    EXPECT_EQ(sentCommands(), (Commands{1, 1, 2}));
}
