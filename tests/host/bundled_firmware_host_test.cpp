// The firmware channel host, called through the in-process messenger.

#include "host/bundled_firmware_host.h"
#include "platform/channels/in_process_messenger.h"

#include "channel_call.h"
#include "firmware_images.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::host;
using vesk::host::test::callChannel;
using vesk::host::test::CallOutcome;
using vesk::host::test::firmwareImage;
using vesk::test::runTask;

namespace {

// Both sides of the channel share one messenger: the test calls from the application side, and the
// host that makeHost creates listens on the platform side. Until makeHost runs, no host is there
// to answer.
struct FirmwareChannel : ::testing::Test {
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    QTemporaryDir resources;
    MethodChannel channel{"qv_vesk/usb_firmware", InProcessMessenger::applicationSide(messenger)};

    // An empty optional stands for an application without a resources folder. The test must keep
    // the returned pointer, because calls are no longer answered once the host is gone.
    std::shared_ptr<BundledFirmwareHost> makeHost(std::optional<QString> folder)
    {
        return BundledFirmwareHost::create(InProcessMessenger::platformSide(messenger), folder);
    }

    CallOutcome call(const QString& method, ChannelValue arguments)
    {
        return runTask(callChannel(channel, method, std::move(arguments)));
    }
};

} // namespace

TEST_F(FirmwareChannel, AnswersTheNewerVersionAndItsBytes)
{
    // The host is given the parent folder and looks in its "Firmware" subfolder, so the image has
    // to go there.
    ASSERT_TRUE(QDir(resources.path()).mkdir("Firmware"));
    const QByteArray image = firmwareImage({.version = "1.1.0", .size = 1024});
    vesk::host::test::writeFile(resources.path() + "/Firmware/qv_vesk_1.1.0.bin", image);
    auto host = makeHost(resources.path());

    EXPECT_EQ(call("newerFirmwareVersion", ChannelValue::text("1.0.9")).value,
              ChannelValue::text("1.1.0"));
    EXPECT_EQ(call("findFirmware", ChannelValue::text("1.0.9")).value, ChannelValue::bytes(image));
    // The bundled 1.1.0 equals the module's version, so it is not newer. A failed call would leave
    // value empty, and an empty optional does not equal a null ChannelValue, so an error cannot
    // pass here.
    EXPECT_EQ(call("findFirmware", ChannelValue::text("1.1.0")).value, ChannelValue())
        << "none newer is null, not an error";
}

TEST_F(FirmwareChannel, FailsWithTheFirmwareErrorCode)
{
    struct Case {
        const char* name;
        std::optional<QString> resources;
        ChannelValue argument;
        QString message;
    };
    // No case creates a Firmware folder. The bad version "1.0" must therefore be noticed before
    // the folder is searched, or it would get the message of the last case.
    const Case cases[] = {
        {"argument not text", resources.path(), ChannelValue::integer(109),
         "Invalid firmware version."},
        {"no argument", resources.path(), {}, "Invalid firmware version."},
        {"no resources folder", std::nullopt, ChannelValue::text("1.0.9"),
         "Application resources unavailable."},
        {"bad module version", resources.path(), ChannelValue::text("1.0"),
         "Unknown module firmware version."},
        {"no Firmware folder", resources.path(), ChannelValue::text("1.0.9"),
         "No compatible firmware is bundled with this application."},
    };
    for (const Case& c : cases) {
        // The host lives for one pass of the loop, so the previous one is destroyed before the
        // next is created on the same messenger.
        auto host = makeHost(c.resources);
        for (const char* method : {"findFirmware", "newerFirmwareVersion"}) {
            const CallOutcome outcome = call(method, c.argument);
            EXPECT_TRUE(outcome.failed()) << c.name << " " << method;
            EXPECT_EQ(outcome.code, "FIRMWARE_ERROR") << c.name;
            EXPECT_EQ(outcome.message, c.message) << c.name;
            // detailsNull starts out true, so this check tells something only together with the
            // error code above, which shows that a channel error was caught.
            EXPECT_TRUE(outcome.detailsNull) << c.name;
        }
    }
}

TEST_F(FirmwareChannel, UnknownMethodsAndAGoneHostAreNotImplemented)
{
    auto host = makeHost(resources.path());
    EXPECT_TRUE(call("listFirmware", ChannelValue::text("1.0.9")).notImplemented);
    // With the host still alive this call would fail with FIRMWARE_ERROR, as there is no Firmware
    // folder. Getting notImplemented shows that the messenger does not keep the host alive.
    host.reset();
    EXPECT_TRUE(call("findFirmware", ChannelValue::text("1.0.9")).notImplemented);
}

TEST_F(FirmwareChannel, TheProgramsOwnFolderSitsBesideItsBinAndShipsNoImages)
{
    const auto folder = bundledResourcesFolder();
    ASSERT_TRUE(folder.has_value());
    // cleanPath resolves the ".." in the text, so /x/bin/../share/vesk-control becomes
    // /x/share/vesk-control. The strings are compared, so the host must return the path in this
    // form.
    EXPECT_EQ(*folder,
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/vesk-control"));
    auto host = makeHost(folder);
    // No version is lower than 0.0.0, so an image with any higher version would be answered. The
    // error also differs from null, which would mean that images exist but none is newer.
    const CallOutcome outcome = call("newerFirmwareVersion", ChannelValue::text("0.0.0"));
    EXPECT_EQ(outcome.message, "No compatible firmware is bundled with this application.");
}
