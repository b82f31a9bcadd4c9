// The page's update and restart flows on the simulated module: the manual release check, the
// confirmation dialog and the USB role change, each dropped when its session ends.

#include "connection/update/manifest_fixture.h"
#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"
#include "screens/connection/connection_page_state.h"
#include "support/app/recording_url_opener.h"
#include "support/qml_fixture.h"

#include <QTest>

#include <QSysInfo>

namespace vesk::test {
namespace {

// Serves a manifest of the given release; with a gate, only once the gate opens.
class GatedManifestClient final : public HttpClient {
public:
    GatedManifestClient(QString release, std::optional<SharedCompletion<void>> gate, int* fetches)
        : _release(std::move(release)), _gate(std::move(gate)), _fetches(fetches)
    {}
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        ++*_fetches;
        if (std::optional<SharedCompletion<void>> gate = _gate) {
            co_await *gate;
        }
        co_return HttpResponse{200, std::nullopt,
                               manifestBytes(validManifest(SupportSite(), _release))};
    }
    void close() override {}

private:
    QString _release;
    std::optional<SharedCompletion<void>> _gate;
    int* _fetches;
};

class UpdateFlowsTest : public ConnectionTest {
protected:
    // A view model whose update service finds `release`; none without one.
    void publish(std::optional<QString> release)
    {
        ConnectionDependencies deps;
        deps.clock = clock;
        deps.mockTransportFactory = [this] { return makeTransport(QStringLiteral("mock")); };
        deps.usbTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.bleTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.newerBundledFirmware = [this](QString v) -> QCoro::Task<std::optional<QString>> {
            return bundled(std::move(v));
        };
        if (release) {
            deps.updateService = std::make_shared<UpdateService>(
                [this, release] {
                    return std::make_shared<GatedManifestClient>(*release, gate, &fetches);
                },
                clock, SupportSite());
        }
        pageHolder.reset();
        spy.reset();
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        pageHolder = std::make_unique<ConnectionPageState>();
        pageHolder->setViewModel(vm.get());
        page = pageHolder.get();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            drainEvents();
            clock->advance(0);
        }
    }
    // Lets the messages of the connect run out.
    void flushSnackBar()
    {
        settle();
        for (int i = 0; i < 10 && page->snackBar()->shown(); ++i) {
            clock->advance(5000);
            settle();
        }
    }
    QString shownText() { return page->snackBar()->text(); }
    int64_t usbRole() const { return vm->snapshot()->config.usbRole; }

    std::unique_ptr<ConnectionPageState> pageHolder;
    ConnectionPageState* page = nullptr;
    std::optional<SharedCompletion<void>> gate;
    int fetches = 0;
};

TEST_F(UpdateFlowsTest, ManualReleaseCheckTellsTheOutcomeUnlessAPromptShows)
{
    struct Case {
        std::optional<QString> release;
        bool usb;
        QString shown;
    };
    const Case cases[] = {
        {std::nullopt, false, "Unable to check for updates."},
        // The demo's firmware is older than this release, but nothing can update it.
        {QStringLiteral("1.0.9"), false, "Matching firmware unavailable."},
        // A newer application: the prompt says it, the snack bar does not.
        {QStringLiteral("1.1.0"), true, ""},
        // A real module with this release's firmware built into the host: the firmware prompt.
        {QStringLiteral("1.0.9"), true, ""},
    };
    for (const Case& c : cases) {
        publish(c.release);
        bundledAnswer = QStringLiteral("1.0.9");
        if (c.usb) {
            connectUsbDevice();
        } else {
            connectDemo();
        }
        flushSnackBar();
        page->checkRelease();
        settle();
        EXPECT_EQ(shownText(), c.shown) << c.release.value_or("none").toStdString();
        EXPECT_EQ(vm->hasUpdatePrompt(), c.shown.isEmpty());
        EXPECT_FALSE(page->releaseCheckBusy());
        run(vm->disconnect());
    }
}

TEST_F(UpdateFlowsTest, ReleaseCheckRunsOnceAndIsDroppedWhenTheSessionEnds)
{
    publish(QStringLiteral("1.0.9"));
    gate = SharedCompletion<void>();
    connectDemo();
    flushSnackBar();
    page->checkRelease();
    page->checkRelease(); // while the first runs: nothing
    settle();
    EXPECT_TRUE(page->releaseCheckBusy());
    EXPECT_EQ(fetches, 1);

    run(vm->disconnect());
    gate->complete();
    settle();
    EXPECT_FALSE(page->releaseCheckBusy());
    EXPECT_EQ(shownText(), QString());
}

TEST_F(UpdateFlowsTest, UsbRoleChangesOnlyAfterConfirmation)
{
    publish(std::nullopt);
    connectDemo();
    const int64_t before = usbRole();
    const int64_t other = before == 1 ? 2 : 1;

    page->confirmUsbRole(before); // the current role asks nothing
    EXPECT_FALSE(page->confirmation().value("shown").toBool());

    page->confirmUsbRole(other);
    const QVariantMap shown = page->confirmation();
    EXPECT_TRUE(shown.value("shown").toBool());
    EXPECT_EQ(shown.value("title").toString(), QStringLiteral("Restart module?"));
    EXPECT_EQ(shown.value("message").toString(),
              QStringLiteral("This change will restart the module. Do you want to continue?"));
    EXPECT_EQ(shown.value("confirmText").toString(), QStringLiteral("Sure"));
    EXPECT_EQ(shown.value("cancelText").toString(), QStringLiteral("Not now"));
    page->answerConfirmation(false);
    settle();
    EXPECT_FALSE(page->confirmation().value("shown").toBool());
    EXPECT_EQ(usbRole(), before);
    EXPECT_TRUE(vm->connected());

    // A disconnect while the dialog is open closes it and sends nothing.
    page->confirmUsbRole(other);
    run(vm->disconnect());
    settle();
    EXPECT_FALSE(page->confirmation().value("shown").toBool());
    page->answerConfirmation(true); // nothing open any more
    settle();
    EXPECT_FALSE(vm->connected());

    connectDemo();
    EXPECT_EQ(usbRole(), before);
    page->confirmUsbRole(other);
    page->answerConfirmation(true);
    settle();
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(vm->messageText(),
              QStringLiteral("USB role changed. The module is restarting; reconnect to continue."));

    // A page closed with the dialog open leaves no waiting flow behind.
    connectDemo();
    page->confirmUsbRole(before);
    page->confirmUsbRole(usbRole() == 1 ? 2 : 1);
    ASSERT_TRUE(page->confirmation().value("shown").toBool());
    pageHolder.reset();
    page = nullptr;
    settle();
    EXPECT_TRUE(vm->connected());
}

TEST_F(UpdateFlowsTest, PromptChoiceFollowsTheOffers)
{
    struct Case {
        QString release;
        QString connect; // "usb", "ble" or "required"
        QString title;
        QString text;
        QString dismissText;
        QString actionText;
    };
    const Case cases[] = {
        {"1.1.0", "usb", "Update Available", "Vesk Control 1.1.0 is available.", "Not now",
         "Update"},
        {"1.1.0", "required", "Update Required",
         "Please update Vesk Control to connect to your module.", "Disconnect", "Update"},
        // Over Bluetooth the module fetches the release itself, once it is on Wi-Fi.
        {"1.0.9", "ble", "Firmware Update Available", "Module 0.1.1 → 1.0.9", "Not now",
         "Install Update"},
        {"1.0.9", "usb", "Firmware Update Available", "Module 0.1.1 → 1.0.9", "Not now",
         "Install Update"},
        // Last: the simulated module stays off Wi-Fi.
        {"1.0.9", "ble-offline", "Firmware Update Available", "Module 0.1.1 → 1.0.9", "Not now",
         "Set Up Wi-Fi"},
    };
    for (const Case& c : cases) {
        publish(c.release);
        bundledAnswer = QStringLiteral("1.0.9");
        run(vm->checkForUpdates());
        if (c.connect == "required") {
            scripted = ScriptedTransport::create(clock);
            scripted->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.10")));
        }
        if (c.connect.startsWith("ble")) {
            run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("ble-1")}));
            if (c.connect == "ble-offline") {
                run(vm->disconnectWifi());
            }
        } else {
            run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
        }
        run(vm->awaitUpdateChecks());
        run(vm->checkForUpdates(true));
        settle();
        const QVariantMap prompt = page->updatePrompt();
        ASSERT_TRUE(prompt.value("shown").toBool()) << c.title.toStdString();
        EXPECT_EQ(prompt.value("title").toString(), c.title);
        EXPECT_EQ(prompt.value("text").toString(), c.text);
        EXPECT_EQ(prompt.value("dismissText").toString(), c.dismissText);
        EXPECT_EQ(prompt.value("actionText").toString(), c.actionText);

        // Back dismisses the prompt, as its dismiss button does.
        EXPECT_TRUE(page->handleBack());
        EXPECT_FALSE(page->updatePrompt().value("shown").toBool());
        EXPECT_FALSE(vm->hasUpdatePrompt());
        EXPECT_FALSE(page->handleBack()); // nothing left to refuse the back for
        scripted.reset();
        run(vm->disconnect());
    }
}

TEST_F(UpdateFlowsTest, UpdateOpensThisPlatformsDownloadPage)
{
    publish(QStringLiteral("1.1.0"));
    auto opener = std::make_shared<RecordingUrlOpener>();
    page->setLinks(opener, SupportSite());
    run(vm->checkForUpdates());
    ASSERT_TRUE(vm->appUpdateOffered());
    page->runUpdatePromptAction();
    const std::optional<QString> entry = downloadPage(QSysInfo::productType());
    ASSERT_EQ(opener->opened.size(), 1U);
    EXPECT_EQ(opener->opened[0], entry ? QUrl(*entry) : SupportSite().supportPageUrl());
}

TEST_F(UpdateFlowsTest, PromptLayerCoversThePageAndEscapeDismissesIt)
{
    publish(QStringLiteral("1.1.0"));
    QmlFixture fixture(QSize(1000, 700));
    fixture.load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                 {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
    ASSERT_NE(fixture.root(), nullptr);
    auto* state = fixture.root()->property("pageState").value<ConnectionPageState*>();
    run(vm->checkForUpdates());
    settle();
    QQuickItem* layer = fixture.findInWindow(QStringLiteral("update-prompt-layer"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_FALSE(fixture.findInWindow(QStringLiteral("connectionFrame"))->isEnabled());
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("update-prompt-text"))->property("text"),
              QStringLiteral("Vesk Control 1.1.0 is available."));
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("update-prompt-action"))->property("text"),
              QStringLiteral("Update"));
    fixture.saveShot(QStringLiteral("update-prompt-available"));

    QTest::keyClick(&fixture.window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(vm->appUpdateOffered());
    EXPECT_TRUE(fixture.findInWindow(QStringLiteral("connectionFrame"))->isEnabled() ||
                !state->startupDone());

    // The confirmation dialog shows its texts and answers through its buttons, not back.
    connectDemo();
    const int64_t before = usbRole();
    state->confirmUsbRole(before == 1 ? 2 : 1);
    settle();
    QQuickItem* confirmation = fixture.findInWindow(QStringLiteral("confirmation-dialog"));
    ASSERT_TRUE(confirmation->isVisible());
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("confirmation-message"))->property("text"),
              QStringLiteral("This change will restart the module. Do you want to continue?"));
    fixture.saveShot(QStringLiteral("confirmation-usb-role"));
    QTest::keyClick(&fixture.window(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(confirmation->isVisible());
    QQuickItem* cancel = fixture.findInWindow(QStringLiteral("confirmation-cancel"));
    const QPointF centre = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    settle();
    EXPECT_FALSE(confirmation->isVisible());
    EXPECT_EQ(usbRole(), before);
}

} // namespace
} // namespace vesk::test
