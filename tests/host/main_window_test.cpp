// The program's shell: plug-in registration order, guarded registrations, and the firmware
// host coming only after all four.

#include "host/main_window.h"
#include "host/qv_vesk_usb_plugin.h"
#include "host/testing/fake_midi_system.h"
#include "platform/channels/in_process_messenger.h"

#include "channel_call.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::host;

namespace {

// Notes each name for which a registrar is requested and passes the request on to the real
// registry, so the plug-ins still register on the messenger.
struct RecordingRegistry final : PluginRegistry {
    explicit RecordingRegistry(std::shared_ptr<ChannelMessenger> messenger) : inner(messenger) {}
    std::shared_ptr<PluginRegistrar> registrarFor(const QString& name) override
    {
        names.push_back(name);
        return inner.registrarFor(name);
    }
    HostPluginRegistry inner;
    std::vector<QString> names;
};

} // namespace

TEST(MainWindow, RegistersThePluginsInOrderAndThenCreatesTheFirmwareHost)
{
    auto messenger = std::make_shared<InProcessMessenger>();
    auto platformSide = InProcessMessenger::platformSide(messenger);
    RecordingRegistry registry(platformSide);
    MainWindow window(platformSide);
    auto fake = std::make_shared<FakeMidiSystem>();

    std::vector<std::string> ran;
    GeneratedPlugins plugins;
    plugins.usbControl = [&](PluginRegistrar& registrar) {
        ran.push_back(registrar.name().toStdString());
        QvVeskUsbPlugin::registerWith(registrar, fake, fake);
    };
    plugins.preferenceStore = [&](PluginRegistrar& registrar) {
        // The name is noted before the throw, so the failed attempt still shows up in ran.
        ran.push_back(registrar.name().toStdString());
        // load must contain this exception: UrlLauncherPlugin is expected to register after it,
        // and the firmware host to be created.
        throw std::runtime_error("no settings file");
    };
    // An empty function must be skipped before a registrar is requested, as its name is expected
    // in neither list.
    plugins.bleCentral = {}; // not part of this build
    // This is the last registration to run, so a null firmware host here means that it is created
    // after all the plug-ins.
    plugins.urlLauncher = [&](PluginRegistrar& registrar) {
        ran.push_back(registrar.name().toStdString());
        EXPECT_EQ(window.bundledFirmware(), nullptr) << "firmware host before the plug-ins";
    };
    // Without a resources folder the firmware host is still created; the lack of one is reported
    // only when a call arrives.
    window.load(registry, plugins, std::nullopt);

    EXPECT_EQ(ran, (std::vector<std::string>{"QvVeskUsbPlugin", "PreferenceStorePlugin",
                                             "UrlLauncherPlugin"}));
    EXPECT_EQ(registry.names, (std::vector<QString>{"QvVeskUsbPlugin", "PreferenceStorePlugin",
                                                    "UrlLauncherPlugin"}));
    ASSERT_NE(window.bundledFirmware(), nullptr);

    // Both native channels answer on the application side.
    auto appSide = InProcessMessenger::applicationSide(messenger);
    const auto devices = vesk::test::runTask(
        host::test::callChannel(MethodChannel("qv_vesk/usb_control", appSide), "devices"));
    // The fake has no devices, so a working USB channel answers an empty list. A channel without a
    // handler would leave value empty.
    EXPECT_EQ(devices.value, ChannelValue::list({}));
    const auto firmware =
        vesk::test::runTask(host::test::callChannel(MethodChannel("qv_vesk/usb_firmware", appSide),
                                                    "findFirmware", ChannelValue::text("1.0.9")));
    // The version is valid, so the call gets as far as the missing folder. This message can only
    // come from a host that is listening.
    EXPECT_EQ(firmware.message, "Application resources unavailable.");
}
