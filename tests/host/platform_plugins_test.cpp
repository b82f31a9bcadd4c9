// The program's platform plug-ins: they reach the application through PlatformServices in the
// fixed order after the USB control plug-in, fakes register the same way as the real services,
// a failing one is logged and skipped, and the services go when the registry does.

#include "host/main_window.h"
#include "host/program/platform_plugins.h"
#include "host/qv_vesk_usb_plugin.h"
#include "host/testing/fake_midi_system.h"
#include "platform/ble/qt_ble_central.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/preferences/settings_preference_store.h"
#include "platform/services/platform_services.h"
#include "platform/url/desktop_url_opener.h"
#include "support/app/recording_url_opener.h"
#include "support/fake_ble_central.h"
#include "support/manual_clock.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vesk;
using namespace vesk::host;

namespace {

// Collects the log lines of registration.
struct LogCapture {
    // The message handler is process-wide, so the one found here is kept and put back by the
    // destructor. Capture therefore ends with the object's scope.
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // The type and context are dropped, so a debug line counts as much as a warning. A test that
    // checks the number of lines is checking every message Qt passes on while the capture is
    // installed.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        lines().push_back(message);
    }
    // The handler is a plain function pointer with no object behind it, so the list has to be
    // static. It outlives each capture, which is why the fixture empties it in SetUp.
    static std::vector<QString>& lines()
    {
        static std::vector<QString> captured;
        return captured;
    }
    QtMessageHandler previous = nullptr;
};

struct PlatformPlugins : ::testing::Test {
    void SetUp() override { LogCapture::lines().clear(); }
    // Runs after the test body's locals, registries included, are destroyed, but while the
    // fixture's members still live. With the fakes, a null service therefore cannot come from the
    // fake itself having been destroyed.
    void TearDown() override
    {
        EXPECT_EQ(PlatformServices::preferenceStore(), nullptr);
        EXPECT_EQ(PlatformServices::bleCentral(), nullptr);
        EXPECT_EQ(PlatformServices::urlOpener(), nullptr);
    }

    // Fills the USB slot alone; the platform plug-ins are added by the tests through
    // addPlatformPlugins.
    GeneratedPlugins withUsb()
    {
        GeneratedPlugins plugins;
        // The init-capture copies the shared pointer, so the callback owns the fake and does not
        // reach back into the fixture.
        plugins.usbControl = [fake = fake](PluginRegistrar& registrar) {
            QvVeskUsbPlugin::registerWith(registrar, fake, fake);
        };
        return plugins;
    }

    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    // Members are initialised in declaration order, so this must stay below messenger, just as
    // central must stay below clock.
    std::shared_ptr<ChannelMessenger> platformSide = InProcessMessenger::platformSide(messenger);
    std::shared_ptr<FakeMidiSystem> fake = std::make_shared<FakeMidiSystem>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<test::FakeBleCentral> central =
        std::make_shared<test::FakeBleCentral>(clock, nullptr);
    std::shared_ptr<test::RecordingUrlOpener> opener = std::make_shared<test::RecordingUrlOpener>();
};

} // namespace

TEST_F(PlatformPlugins, FakesRegisterInOrderAndReachTheApplication)
{
    LogCapture log;
    {
        // Declared before the window, so it is destroyed after it at the end of the block.
        HostPluginRegistry registry(platformSide);
        MainWindow window(platformSide);
        GeneratedPlugins plugins = withUsb();
        // The factories hand out the fixture's own pointers, which lets the checks below compare
        // identity and not just type. No registry is passed here; registration comes with load.
        addPlatformPlugins(plugins, {[this] { return store; }, [this] { return central; },
                                     [this] { return opener; }});
        window.load(registry, plugins, std::nullopt);

        // The whole list is compared, so an extra, missing or reordered plug-in fails the test.
        EXPECT_EQ(registry.registrarNames(),
                  (std::vector<QString>{"QvVeskUsbPlugin", "PreferenceStorePlugin",
                                        "BleCentralPlugin", "UrlLauncherPlugin"}));
        EXPECT_EQ(PlatformServices::preferenceStore(), store);
        EXPECT_EQ(PlatformServices::bleCentral(), central);
        // An ASSERT, because the next line calls through this pointer.
        ASSERT_EQ(PlatformServices::urlOpener(), opener);
        EXPECT_TRUE(PlatformServices::urlOpener()->openUrl(QUrl("https://example.com")));
        EXPECT_EQ(opener->opened, std::vector<QUrl>{QUrl("https://example.com")});
        EXPECT_TRUE(LogCapture::lines().empty());
    }
    // The registry let its plug-ins go: TearDown sees every service gone.
}

// Covers two ways to fail: the first factory throws and the second returns a null pointer. Each
// must cost one log line and its own service, while the third plug-in still registers.
TEST_F(PlatformPlugins, AFailingRegistrationIsLoggedAndTheNextStillRegisters)
{
    LogCapture log;
    HostPluginRegistry registry(platformSide);
    GeneratedPlugins plugins = withUsb();
    addPlatformPlugins(plugins,
                       {[]() -> std::shared_ptr<PreferenceStore> {
                            // This text has to turn up in the log line next to the plug-in's name.
                            throw std::runtime_error("settings folder not writable");
                        },
                        [] { return std::shared_ptr<BleCentral>(); }, [this] { return opener; }});
    registerGeneratedPlugins(registry, plugins);

    EXPECT_EQ(PlatformServices::preferenceStore(), nullptr);
    EXPECT_EQ(PlatformServices::bleCentral(), nullptr);
    EXPECT_EQ(PlatformServices::urlOpener(), opener) << "the last plug-in registered anyway";
    const auto& lines = LogCapture::lines();
    // Stops the test before lines[0] and lines[1] are read from a shorter list. The lines are
    // expected in registration order.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].contains("PreferenceStorePlugin")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("settings folder not writable")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("BleCentralPlugin")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("no BLE central was made")) << lines[1].toStdString();
}

TEST_F(PlatformPlugins, TheProgramRegistersTheRealServices)
{
    // Redirects QStandardPaths to test locations for the whole process. It comes before the
    // factories run, so a standard path they ask for is already redirected.
    QStandardPaths::setTestModeEnabled(true);
    HostPluginRegistry registry(platformSide);
    GeneratedPlugins plugins = withUsb();
    addPlatformPlugins(plugins, PlatformServiceFactories::real());
    registerGeneratedPlugins(registry, plugins);

    // The cast gives null both for a missing service and for one of another type, so one check
    // covers both.
    EXPECT_NE(
        std::dynamic_pointer_cast<SettingsPreferenceStore>(PlatformServices::preferenceStore()),
        nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<QtBleCentral>(PlatformServices::bleCentral()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<DesktopUrlOpener>(PlatformServices::urlOpener()), nullptr);
}

TEST_F(PlatformPlugins, ALaterRegistrationKeepsItsServiceWhenAnEarlierOneGoes)
{
    auto replacement = std::make_shared<test::RecordingUrlOpener>();
    // Held by pointer so that it can be ended in mid-test while the second registry lives on.
    auto first = std::make_unique<HostPluginRegistry>(platformSide);
    UrlLauncherPlugin::registerWith(*first->registrarFor("UrlLauncherPlugin"), opener);
    HostPluginRegistry second(platformSide);
    UrlLauncherPlugin::registerWith(*second.registrarFor("UrlLauncherPlugin"), replacement);
    // At this point the published opener is the second registry's. If the first cleared the slot
    // without checking whose service was in it, the result below would be null instead of
    // replacement.
    first.reset();
    EXPECT_EQ(PlatformServices::urlOpener(), replacement);
}
