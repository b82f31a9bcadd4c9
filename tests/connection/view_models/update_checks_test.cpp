// The update state the connection view model keeps: the automatic check on return to the
// foreground, the application update offer and the built-in firmware offer.

#include "connection/update/manifest_fixture.h"
#include "connection/view_models/connection_fixture.h"

namespace vesk::test {
namespace {

// Serves a valid manifest of the given release.
class ManifestHttpClient final : public HttpClient {
public:
    explicit ManifestHttpClient(QString release) : _release(std::move(release)) {}
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        ++fetches;
        co_return HttpResponse{200, std::nullopt,
                               manifestBytes(validManifest(SupportSite(), _release))};
    }
    void close() override {}
    static inline int fetches = 0;

private:
    QString _release;
};

class UpdateCheckTest : public ConnectionTest {
protected:
    void publish(const QString& release)
    {
        ManifestHttpClient::fetches = 0;
        ConnectionDependencies deps;
        deps.clock = clock;
        deps.mockTransportFactory = [this] { return makeTransport(QStringLiteral("mock")); };
        deps.usbTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.bleTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.newerBundledFirmware = [this](QString v) -> QCoro::Task<std::optional<QString>> {
            return bundled(std::move(v));
        };
        updateService = std::make_shared<UpdateService>(
            [release] { return std::make_shared<ManifestHttpClient>(release); }, clock,
            SupportSite());
        deps.updateService = updateService;
        spy.reset();
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        spy = std::make_unique<QSignalSpy>(vm.get(), &ConnectionViewModel::changed);
    }
    void hideAndShow()
    {
        run(vm->setForeground(false));
        run(vm->setForeground(true));
        drainEvents();
    }
};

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
    connectUsbDevice();
    drainEvents();
    EXPECT_TRUE(vm->firmwareOffer() == std::nullopt);
    run(vm->disconnect());

    bundledAnswer = QStringLiteral("1.0.9");
    updateService->declineOffer(Offer::firmware, QStringLiteral("1.0.9"));
    connectUsbDevice();
    drainEvents();
    EXPECT_TRUE(vm->firmwareOffer() == std::nullopt);
    run(vm->checkForUpdates(true));
    EXPECT_EQ(vm->firmwareOffer(), QStringLiteral("1.0.9"));
}

} // namespace
} // namespace vesk::test
