/*
 * Runs newerFirmwareVersion and findFirmware against an in-process messenger whose platform side
 * is a handler in the fixture. A test sets the scripted reply, runs a lookup from the application
 * side to its end, then checks the decoded result and what the handler recorded. The script is
 * read when a call arrives, so it has to be set before the lookup it is meant for.
 */
#include "app/connection_environment.h"
#include "connection/view_models/error_text.h"
#include "platform/channels/channel_error.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/usb_firmware_channel.h"
#include "platform/vesk_error.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;

// The program's side of the firmware channel, answering with a scripted value.
class FirmwareLookupTest : public ::testing::Test {
protected:
    FirmwareLookupTest()
    {
        // The channel object is a temporary, so the lookups rely on the messenger keeping the
        // handler after this statement.
        MethodChannel(usb_firmware::channelName, InProcessMessenger::platformSide(messenger))
            .setMethodCallHandler([this](MethodCall call, MethodResult result) {
                calls.push_back(call.method);
                // A non-text argument is recorded as a marker, which keeps calls and arguments the
                // same length and fails the comparison instead of dereferencing null.
                const QString* text = call.arguments.asText();
                arguments.push_back(text ? *text : QStringLiteral("<not text>"));
                // An error message wins over the answer and stays in force until it is reset.
                if (errorMessage) {
                    result.error(QString(usb_firmware::errorCode), *errorMessage);
                } else {
                    result.success(answer);
                }
            });
    }
    std::optional<QString> lookup(const QString& version)
    {
        return vesk::test::runTask(
            newerFirmwareVersion(InProcessMessenger::applicationSide(messenger), version));
    }

    // Initialised here because the constructor body already registers its handler on it.
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::optional<QByteArray> image(const QString& version)
    {
        return vesk::test::runTask(
            findFirmware(InProcessMessenger::applicationSide(messenger), version));
    }

    // Left default, this is the empty reply, which both lookups turn into nullopt.
    ChannelValue answer;
    std::optional<QString> errorMessage; // answers an error reply with it
    std::vector<QString> calls;
    std::vector<QString> arguments;
};

TEST_F(FirmwareLookupTest, AsksTheProgramWithTheModulesVersion)
{
    answer = ChannelValue::text(QStringLiteral("1.4.0"));
    EXPECT_EQ(lookup(QStringLiteral("1.3.2")), QStringLiteral("1.4.0"));
    answer = ChannelValue();
    EXPECT_EQ(lookup(QStringLiteral("1.4.0")), std::nullopt);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("newerFirmwareVersion"),
                                           QStringLiteral("newerFirmwareVersion")}));
    EXPECT_EQ(arguments, (std::vector<QString>{QStringLiteral("1.3.2"), QStringLiteral("1.4.0")}));
}

TEST_F(FirmwareLookupTest, AnAnswerThatIsNotTextFails)
{
    // A value of the wrong type must throw, unlike the empty value, which means there is nothing
    // newer.
    answer = ChannelValue::integer(14);
    EXPECT_THROW(lookup(QStringLiteral("1.3.2")), TypeError);
}

TEST_F(FirmwareLookupTest, FindFirmwareHandsOverTheImageBytes)
{
    answer = ChannelValue();
    EXPECT_EQ(image(QStringLiteral("1.0.8")), std::nullopt);
    // The length is explicit because the second byte is zero: 1 + 1 + 5 letters make 7, while a
    // length found by scanning would stop after one byte.
    answer = ChannelValue::bytes(QByteArray("\xe9\x00image", 7));
    EXPECT_EQ(image(QStringLiteral("1.0.8")), QByteArray("\xe9\x00image", 7));
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("findFirmware"),
                                           QStringLiteral("findFirmware")}));
    EXPECT_EQ(arguments, (std::vector<QString>{QStringLiteral("1.0.8"), QStringLiteral("1.0.8")}));

    answer = ChannelValue::text(QStringLiteral("1.0.9"));
    EXPECT_THROW(image(QStringLiteral("1.0.8")), TypeError);

    // The program's own text reaches the user unchanged.
    errorMessage = QStringLiteral("Firmware file is damaged.");
    try {
        image(QStringLiteral("1.0.8"));
        // Reached only if the lookup returns normally; an exception of another type passes the
        // catch and fails the test as well.
        ADD_FAILURE() << "no failure";
    } catch (const ChannelError& error) {
        EXPECT_EQ(userErrorText(error), QStringLiteral("Firmware file is damaged."));
    }
}
