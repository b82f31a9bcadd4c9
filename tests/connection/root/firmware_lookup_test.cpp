/*
 * Sends the firmware query over an in-process messenger whose far end is scripted here. The
 * fixture answers on the platform side and records each method and argument, while the lookup runs
 * on the application side. A test sets the answer first, since the handler returns whatever is
 * there when the call arrives.
 */
#include "connection/connection_dependencies.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/usb_firmware_channel.h"
#include "platform/errors.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;

// The program's side of the firmware channel, answering with a scripted value.
class FirmwareLookupTest : public ::testing::Test {
protected:
    FirmwareLookupTest()
    {
        // The channel object is a temporary, so the tests depend on the handler staying registered
        // after it is gone.
        MethodChannel(usb_firmware::channelName, InProcessMessenger::platformSide(messenger))
            .setMethodCallHandler([this](MethodCall call, MethodResult result) {
                calls.push_back(call.method);
                const QString* text = call.arguments.asText();
                // A marker instead of a skipped entry keeps both records the same length.
                arguments.push_back(text ? *text : QStringLiteral("<not text>"));
                result.success(answer);
            });
    }
    std::optional<QString> lookup(const QString& version)
    {
        return vesk::test::runTask(
            newerFirmwareVersion(InProcessMessenger::applicationSide(messenger), version));
    }

    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    ChannelValue answer;
    std::vector<QString> calls;
    std::vector<QString> arguments;
};

TEST_F(FirmwareLookupTest, AsksTheProgramWithTheModulesVersion)
{
    answer = ChannelValue::text(QStringLiteral("1.4.0"));
    EXPECT_EQ(lookup(QStringLiteral("1.3.2")), QStringLiteral("1.4.0"));
    // An empty value means there is no newer version and becomes nullopt.
    answer = ChannelValue();
    EXPECT_EQ(lookup(QStringLiteral("1.4.0")), std::nullopt);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("newerFirmwareVersion"),
                                           QStringLiteral("newerFirmwareVersion")}));
    EXPECT_EQ(arguments, (std::vector<QString>{QStringLiteral("1.3.2"), QStringLiteral("1.4.0")}));
}

TEST_F(FirmwareLookupTest, AnAnswerThatIsNotTextFails)
{
    // A wrong type must raise an error; treating it like the empty value would hide a broken
    // answer.
    answer = ChannelValue::integer(14);
    EXPECT_THROW(lookup(QStringLiteral("1.3.2")), TypeError);
}
