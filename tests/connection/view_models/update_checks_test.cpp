// The update state the connection view model keeps: the automatic check on return to the
// foreground, the application update offer and the built-in firmware offer.

#include "connection/update/manifest_fixture.h"
#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"

namespace vesk::test {
namespace {

// Serves a valid manifest of the given release.
class ManifestHttpClient final : public HttpClient {
public:
    // The release is fixed for the life of the client, so repeated fetches answer with the same
    // manifest.
    explicit ManifestHttpClient(QString release) : _release(std::move(release)) {}
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        // Counted when the request arrives, before the manifest is built, so the number stands for
        // requests made and not for manifests accepted.
        ++fetches;
        co_return HttpResponse{200, std::nullopt,
                               manifestBytes(validManifest(SupportSite(), _release))};
    }
    void close() override {}
    // Static because the service obtains its clients from a factory and a test holds no client
    // itself. The count is therefore shared by all instances, and publish() sets it back to zero.
    static inline int fetches = 0;

private:
    QString _release;
};

// Rebuilds the view model around a chosen published release. A test calls publish() before it
// touches vm or updateService, and may call it again to start over with a new pair.
class UpdateCheckTest : public ConnectionTest {
protected:
    void publish(const QString& release)
    {
        ManifestHttpClient::fetches = 0;
        ConnectionDependencies deps;
        // The view model and the update service get the same manual clock, so advancing it moves
        // the daily limit for both.
        deps.clock = clock;
        deps.mockTransportFactory = [this] { return makeTransport(QStringLiteral("mock")); };
        deps.usbTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.bleTransportFactory = [this](const QString& id) { return makeTransport(id); };
        // The tests steer this answer through bundledAnswer, hold it back with bundledGate and
        // read the questions asked from bundledAsked.
        deps.newerBundledFirmware = [this](QString v) -> QCoro::Task<std::optional<QString>> {
            return bundled(std::move(v));
        };
        // The factory copies release because it is called after publish() has returned, when the
        // reference passed in may point to a destroyed temporary.
        updateService = std::make_shared<UpdateService>(
            [release] { return std::make_shared<ManifestHttpClient>(release); }, clock,
            SupportSite());
        // The fixture keeps its own pointer to the service, so a test can decline offers on the
        // very object the view model consults.
        deps.updateService = updateService;
        // The old spy watches the old view model, so it goes first; the new one is attached once
        // the new view model exists.
        spy.reset();
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        spy = std::make_unique<QSignalSpy>(vm.get(), &ConnectionViewModel::changed);
    }
    // One trip to the background and back. Draining the events afterwards lets work started by the
    // return finish before a test reads the fetch count.
    void hideAndShow()
    {
        run(vm->setForeground(false));
        run(vm->setForeground(true));
        drainEvents();
    }
};

// The three returns give counts of 1, 1 and 2: the second comes on the same day, the third after
// 24 * 3600 * 1000 = 86,400,000 ms. Exactly one day is thus enough for a new check.
TEST_F(UpdateCheckTest, ReturnToTheForegroundChecksAtMostOncePerDay)
{
    publish(QStringLiteral("1.0.9"));
    hideAndShow();
    EXPECT_EQ(ManifestHttpClient::fetches, 1);
    hideAndShow();
    EXPECT_EQ(ManifestHttpClient::fetches, 1);
    clock->advance(24 * 3600 * 1000);
    hideAndShow();
    EXPECT_EQ(ManifestHttpClient::fetches, 2);
    EXPECT_FALSE(vm->appUpdateOffered());
}

// Passing true to checkForUpdates() marks a manual check, which overrides both reasons for staying
// quiet: a recorded decline and a connected session.
TEST_F(UpdateCheckTest, NewerReleaseIsOfferedUnlessDeclinedOrTheSessionIsInUse)
{
    publish(QStringLiteral("1.1.0"));
    EXPECT_TRUE(run(vm->checkForUpdates()));
    EXPECT_TRUE(vm->appUpdateOffered());

    // A declined offer stays hidden for automatic checks; a manual check shows it again.
    updateService->declineOffer(Offer::control, QStringLiteral("1.1.0"));
    run(vm->checkForUpdates());
    EXPECT_FALSE(vm->appUpdateOffered());
    run(vm->checkForUpdates(true));
    EXPECT_TRUE(vm->appUpdateOffered());

    // An automatic check does not interrupt a connected session; a manual one does.
    publish(QStringLiteral("1.1.0"));
    connectUsbDevice();
    drainEvents();
    run(vm->checkForUpdates());
    EXPECT_FALSE(vm->appUpdateOffered());
    run(vm->checkForUpdates(true));
    EXPECT_TRUE(vm->appUpdateOffered());
}

// Walks one release, 1.0.9, through both links. Bluetooth fills pendingFirmwareOffer() without
// consulting the host, while a USB offer also depends on the version that the host answers.
TEST_F(UpdateCheckTest, BuiltInFirmwareIsOfferedForAnOlderModule)
{
    publish(QStringLiteral("1.0.9"));
    run(vm->checkForUpdates());

    // Over Bluetooth the module updates itself over Wi-Fi: no built-in image is asked for.
    run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("ble-1")}));
    drainEvents();
    EXPECT_TRUE(bundledAsked.empty());
    EXPECT_EQ(vm->pendingFirmwareOffer(), QStringLiteral("1.0.9"));
    run(vm->disconnect());

    // Over USB only when the host carries that release; a declined offer comes back only on
    // a manual check.
    bundledAnswer = QStringLiteral("1.0.8");
    // The host answers 1.0.8 while 1.0.9 is published. The versions differ, so nothing is offered.
    connectUsbDevice();
    drainEvents();
    EXPECT_TRUE(vm->firmwareOffer() == std::nullopt);
    run(vm->disconnect());

    bundledAnswer = QStringLiteral("1.0.9");
    // Recorded before connecting, so the check that the connection starts already finds the
    // decline. The later manual check offers 1.0.9 although the decline was not withdrawn.
    updateService->declineOffer(Offer::firmware, QStringLiteral("1.0.9"));
    connectUsbDevice();
    drainEvents();
    EXPECT_TRUE(vm->firmwareOffer() == std::nullopt);
    run(vm->checkForUpdates(true));
    EXPECT_EQ(vm->firmwareOffer(), QStringLiteral("1.0.9"));
}

// The argument of dismissUpdatePrompt() decides whether the decline is stored. With false the
// prompt merely closes, and the next automatic check may bring it back.
TEST_F(UpdateCheckTest, DismissHidesThePromptAndRemembersOnlyWhenAsked)
{
    publish(QStringLiteral("1.1.0"));
    run(vm->checkForUpdates());
    EXPECT_TRUE(vm->hasUpdatePrompt());
    // Read by name through Qt's property system, so the test also fails if the property is renamed
    // or no longer exposed.
    EXPECT_EQ(vm->property("latestRelease").toString(), QStringLiteral("1.1.0"));
    vm->dismissUpdatePrompt(false);
    EXPECT_FALSE(vm->hasUpdatePrompt());
    EXPECT_FALSE(updateService->isDeclined(Offer::control, QStringLiteral("1.1.0")));
    run(vm->checkForUpdates());
    ASSERT_TRUE(vm->appUpdateOffered());
    // Attached after the offer has appeared, so the count of 1 covers the dismissal alone.
    QSignalSpy updates(vm.get(), &ConnectionViewModel::updateChanged);
    // Called by name without an argument, which requires the method to stay invokable with a
    // default. That default stores the decline.
    QMetaObject::invokeMethod(vm.get(), "dismissUpdatePrompt");
    EXPECT_FALSE(vm->property("hasUpdatePrompt").toBool());
    EXPECT_EQ(updates.count(), 1);
    EXPECT_TRUE(updateService->isDeclined(Offer::control, QStringLiteral("1.1.0")));

    // A firmware offer is declined under this release's version.
    publish(QStringLiteral("1.0.9"));
    run(vm->checkForUpdates());
    run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("ble-1")}));
    // connectBluetooth() may return before the firmware offer is settled, so the test waits for
    // the running checks before reading it.
    run(vm->awaitUpdateChecks());
    EXPECT_EQ(vm->property("pendingFirmwareOffer").toString(), QStringLiteral("1.0.9"));
    EXPECT_TRUE(vm->hasUpdatePrompt());
    vm->dismissUpdatePrompt(false);
    EXPECT_FALSE(vm->hasUpdatePrompt());
    EXPECT_FALSE(updateService->isDeclined(Offer::firmware, QStringLiteral("1.0.9")));
    run(vm->checkForUpdates(true));
    EXPECT_TRUE(vm->hasUpdatePrompt());
    vm->dismissUpdatePrompt();
    EXPECT_EQ(vm->property("pendingFirmwareOffer").toString(), QString());
    EXPECT_TRUE(updateService->isDeclined(Offer::firmware, QStringLiteral("1.0.9")));
}

// A required update replaces the ordinary application offer while the prompt stays up. Dismissing
// it with the default argument, which otherwise stores a decline, leaves 1.1.0 undeclined.
TEST_F(UpdateCheckTest, DismissingUpdateRequiredDeclinesNothing)
{
    publish(QStringLiteral("1.1.0"));
    run(vm->checkForUpdates());
    scripted = ScriptedTransport::create(clock);
    // The script answers command 1 with device information for 1.0.10, and has to be in place
    // before the connection asks for it.
    scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.10")));
    run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
    ASSERT_TRUE(vm->property("updateRequired").toBool());
    EXPECT_FALSE(vm->appUpdateOffered());
    EXPECT_TRUE(vm->hasUpdatePrompt());
    vm->dismissUpdatePrompt();
    EXPECT_FALSE(vm->hasUpdatePrompt());
    EXPECT_FALSE(updateService->isDeclined(Offer::control, QStringLiteral("1.1.0")));
}

TEST_F(UpdateCheckTest, AwaitUpdateChecksWaitsForTheReleaseThenTheFirmwareOffer)
{
    publish(QStringLiteral("1.0.9"));
    run(vm->awaitUpdateChecks()); // nothing running

    run(vm->checkForUpdates());
    EXPECT_EQ(vm->latestReleaseText(), QStringLiteral("1.0.9"));

    // The firmware offer of a USB connect waits for the host's built-in image.
    bundledAnswer = QStringLiteral("1.0.9");
    // An open gate keeps the host's answer outstanding, so the connection completes while its
    // firmware offer check is still running.
    bundledGate = SharedCompletion<void>();
    run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
    ASSERT_TRUE(vm->firmwareOfferCheck().has_value());
    QCoro::Task<void> waiting = vm->awaitUpdateChecks();
    // Gives the waiting task every chance to finish early. It must still be pending, because the
    // gate is completed only afterwards.
    drainEvents();
    EXPECT_FALSE(waiting.isReady());
    bundledGate->complete();
    run(std::move(waiting));
    EXPECT_FALSE(vm->firmwareOfferCheck().has_value());
    EXPECT_EQ(vm->pendingFirmwareOffer(), QStringLiteral("1.0.9"));
}

} // namespace
} // namespace vesk::test
