// The page's update and restart flows on the simulated module: the manual release check, the
// confirmation dialog, the USB role change and the firmware installs over USB and Wi-Fi, each
// dropped when its session ends.

#include "connection/update/manifest_fixture.h"
#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"
#include "core/protocol/commands.h"
#include "host/firmware_images.h"
#include "platform/channels/channel_error.h"
#include "screens/connection/connection_page_state.h"
#include "support/app/recording_url_opener.h"
#include "support/qml_fixture.h"

#include <deque>

#include <QTest>

#include <QSysInfo>

namespace vesk::test {
namespace {

// Serves a manifest of the given release; with a gate, only once the gate opens.
class GatedManifestClient final : public HttpClient {
public:
    // The counter belongs to the caller, so it has to outlive each client made with this pointer.
    GatedManifestClient(QString release, std::optional<SharedCompletion<void>> gate, int* fetches)
        : _release(std::move(release)), _gate(std::move(gate)), _fetches(fetches)
    {}
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        // Counted before the wait, so a fetch held by the gate already shows in the counter while
        // its reply is outstanding.
        ++*_fetches;
        // The local copy lives in the coroutine's frame for the length of the wait. The client
        // itself is still needed afterwards, because the reply is built from _release.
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

// Drives a ConnectionPageState on a view model over simulated or scripted modules. Every test
// calls publish() first, directly or through a connect helper, since that creates the view model
// and the page. Time moves on the test clock alone, so after an action a test calls settle()
// before it looks at the result.
class UpdateFlowsTest : public ConnectionTest {
protected:
    // A view model whose update service finds `release`; none without one.
    void publish(std::optional<QString> release)
    {
        // The transport factories and the firmware lookups capture the fixture and read its fields
        // when they are called. A test can therefore set bundledAnswer, imageGate or builtInImage
        // after publish() and still steer the next lookup.
        ConnectionDependencies deps;
        deps.clock = clock;
        deps.mockTransportFactory = [this] { return makeTransport(QStringLiteral("mock")); };
        deps.usbTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.bleTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.newerBundledFirmware = [this](QString v) -> QCoro::Task<std::optional<QString>> {
            return bundled(std::move(v));
        };
        deps.findFirmware = [this](QString v) -> QCoro::Task<std::optional<QByteArray>> {
            return lookUpImage(std::move(v));
        };
        // Without a release the view model gets no update service at all. That is how the manual
        // check comes to answer "Unable to check for updates."
        if (release) {
            deps.updateService = std::make_shared<UpdateService>(
                [this, release] {
                    // The gate is read when the service asks for a client, not when publish()
                    // runs, so a test may set it in between. Each client shares the fixture's one
                    // fetch counter.
                    return std::make_shared<GatedManifestClient>(*release, gate, &fetches);
                },
                clock, SupportSite());
        }
        // The page holds a plain pointer to the view model, so it has to go before the assignment
        // below destroys the old one. Pointers a test took from the former page or view model are
        // dead after this.
        pageHolder.reset();
        spy.reset();
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        pageHolder = std::make_unique<ConnectionPageState>();
        pageHolder->setViewModel(vm.get());
        page = pageHolder.get();
    }
    void settle()
    {
        // One finished wait can queue the next step of a flow, so a single pass is not enough.
        // Advancing by 0 gives the clock a turn without letting time pass, so waits with a real
        // delay stay pending.
        for (int i = 0; i < 5; ++i) {
            drainEvents();
            clock->advance(0);
        }
    }
    // Lets the messages of the connect run out.
    void flushSnackBar()
    {
        // Messages may follow one another, so the clock moves in steps of 5 seconds until none is
        // shown. The ten steps bound this to 50 seconds of test time; a message that outlasts them
        // is left standing, not reported here.
        settle();
        for (int i = 0; i < 10 && page->snackBar()->shown(); ++i) {
            clock->advance(5000);
            settle();
        }
    }
    QString shownText() { return page->snackBar()->text(); }
    // Reads through the snapshot without a check, so call it only while a module is connected.
    int64_t usbRole() const { return vm->snapshot()->config.usbRole; }

    // The host's built-in image lookup: held by the gate, then the image or the failure.
    QCoro::Task<std::optional<QByteArray>> lookUpImage(QString version)
    {
        // Noted before the gate, so a test can see that the lookup has started while it is still
        // held.
        imageAsked.push_back(version);
        if (std::optional<SharedCompletion<void>> held = imageGate) {
            co_await *held;
        }
        // Checked after the gate, so a held lookup can still fail once released. A failure wins
        // over an image when both are set.
        if (imageFailure) {
            std::rethrow_exception(imageFailure);
        }
        co_return builtInImage;
    }
    static QByteArray releaseImage()
    {
        return host::test::firmwareImage(host::test::ImageShape{.version = "1.0.9", .size = 2480});
    }
    // A real module over USB with the firmware prompt shown: this release's image is built in.
    void connectOfferedUsbModule()
    {
        // The release is looked up before the module connects, and the messages of the connect are
        // flushed so that later checks of the snack bar see only the install's own text. The
        // assertion at the end returns from this helper alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        publish(QStringLiteral("1.0.9"));
        bundledAnswer = QStringLiteral("1.0.9");
        run(vm->checkForUpdates());
        connectUsbDevice();
        run(vm->awaitUpdateChecks());
        flushSnackBar();
        ASSERT_EQ(page->updatePrompt().value("kind").toString(), QStringLiteral("firmware"));
    }
    // Every change of the install dialog's shown flag.
    void watchInstallDialog()
    {
        // The signal may also come when only the text or the progress changes, so a value equal to
        // the last one is skipped: shown, shown, hidden is stored as {true, false}. The connection
        // is to the current page and ends with it, so call this again after each publish().
        installShown.clear();
        QObject::connect(page, &ConnectionPageState::installDialogChanged, page, [this] {
            const bool shown = page->installDialog().value("shown").toBool();
            if (installShown.empty() || installShown.back() != shown) {
                installShown.push_back(shown);
            }
        });
    }
    bool seenCommand(Command command) const
    {
        // Kept in a local so that both iterators of the search come from the same list.
        const std::vector<int64_t> all = seen();
        return std::find(all.begin(), all.end(), commandNumber(command)) != all.end();
    }
    bool aboveFooter() const { return page->snackBar()->aboveFooter(); }

    std::vector<QString> imageAsked;
    // While set, lookUpImage() waits here after noting the version; without it the lookup goes
    // straight on.
    std::optional<SharedCompletion<void>> imageGate;
    std::exception_ptr imageFailure;
    std::optional<QByteArray> builtInImage;
    std::vector<bool> installShown;

    // Declared in the derived fixture, so it is destroyed before the base class's view model that
    // the page points to.
    std::unique_ptr<ConnectionPageState> pageHolder;
    // A plain view of pageHolder for shorter calls. It follows every publish() and has to be
    // cleared by hand when a test drops the page itself.
    ConnectionPageState* page = nullptr;
    std::optional<SharedCompletion<void>> gate;
    // Adds up over all clients of the fixture; publish() does not reset it.
    int fetches = 0;
};

// Walks through the outcomes of a manual check. An outcome is told once: either by the snack bar
// or by a prompt, not by both.
TEST_F(UpdateFlowsTest, ManualReleaseCheckTellsTheOutcomeUnlessAPromptShows)
{
    struct Case {
        std::optional<QString> release;
        bool usb;
        // Empty means that a prompt is expected in place of a message; the check of
        // hasUpdatePrompt() below is derived from this.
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
        // The connect's own messages have to be gone, or the text compared below could be theirs
        // and not the check's.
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
    // Set after publish() but before the check, in time for the client that the check makes. It
    // stays closed until the test completes it.
    gate = SharedCompletion<void>();
    connectDemo();
    flushSnackBar();
    page->checkRelease();
    page->checkRelease(); // while the first runs: nothing
    settle();
    EXPECT_TRUE(page->releaseCheckBusy());
    // One fetch after two calls shows that the second call started nothing, not merely that its
    // outcome was hidden.
    EXPECT_EQ(fetches, 1);

    run(vm->disconnect());
    // The reply is let through only after the disconnect, so the check resumes without its
    // session. It has to clear the busy flag and show no message.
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
    // Picks a role that differs from the current one: 1 gives 2, anything else gives 1. Asking for
    // the current role would open no dialog.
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
    // Declining closes the dialog and leaves both the role and the session as they were.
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

    // After reconnecting, the role is read afresh from the module, which shows that the late
    // answer above changed nothing.
    connectDemo();
    EXPECT_EQ(usbRole(), before);
    page->confirmUsbRole(other);
    page->answerConfirmation(true);
    settle();
    // A confirmed change restarts the module, so the session ends and the message asks the user to
    // reconnect.
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(vm->messageText(),
              QStringLiteral("USB role changed. The module is restarting; reconnect to continue."));

    // A page closed with the dialog open leaves no waiting flow behind.
    connectDemo();
    page->confirmUsbRole(before);
    // Computed from the role the module reports now, so this call asks for a real change whatever
    // the earlier steps left behind.
    page->confirmUsbRole(usbRole() == 1 ? 2 : 1);
    ASSERT_TRUE(page->confirmation().value("shown").toBool());
    // Destroys the page while its flow still waits for an answer. The pointer is cleared with it,
    // and the settle() below gives any leftover step the chance to run; the session staying
    // connected shows that no role change went out.
    pageHolder.reset();
    page = nullptr;
    settle();
    EXPECT_TRUE(vm->connected());
}

TEST_F(UpdateFlowsTest, PromptChoiceFollowsTheOffers)
{
    struct Case {
        QString release;
        // A value beginning with "ble" connects over Bluetooth, and "ble-offline" then also takes
        // the module off Wi-Fi. The others connect over USB, "required" with a scripted module in
        // place of the simulated one.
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
        // Run before the connect, so the release is already known when the module's version is
        // read.
        run(vm->checkForUpdates());
        if (c.connect == "required") {
            // This module reports firmware 1.0.10, for which the application update becomes
            // required: the dismiss button then reads "Disconnect" in place of "Not now".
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
        // Dropped so that the next case connects to the simulated module again, whose firmware
        // 0.1.1 the expected texts name.
        scripted.reset();
        run(vm->disconnect());
    }
}

TEST_F(UpdateFlowsTest, UpdateOpensThisPlatformsDownloadPage)
{
    publish(QStringLiteral("1.1.0"));
    auto opener = std::make_shared<RecordingUrlOpener>();
    // Set on the page that publish() just made; a later publish() would replace that page and lose
    // the links.
    page->setLinks(opener, SupportSite());
    run(vm->checkForUpdates());
    ASSERT_TRUE(vm->appUpdateOffered());
    page->runUpdatePromptAction();
    // The expected address is worked out for the platform the test runs on, so the check holds on
    // each of them. A platform without a download page of its own gets the support page.
    const std::optional<QString> entry = downloadPage(QSysInfo::productType());
    ASSERT_EQ(opener->opened.size(), 1U);
    EXPECT_EQ(opener->opened[0], entry ? QUrl(*entry) : SupportSite().supportPageUrl());
}

TEST_F(UpdateFlowsTest, PromptLayerCoversThePageAndEscapeDismissesIt)
{
    publish(QStringLiteral("1.1.0"));
    // Declared after publish(), so the window and its page are gone before the fixture destroys
    // the view model they use.
    QmlFixture fixture(QSize(1000, 700));
    fixture.load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                 {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
    ASSERT_NE(fixture.root(), nullptr);
    // The QML page has a state of its own, separate from the fixture's page though both follow the
    // same view model. The dialogs drawn in this window answer to this one.
    auto* state = fixture.root()->property("pageState").value<ConnectionPageState*>();
    run(vm->checkForUpdates());
    settle();
    QQuickItem* layer = fixture.findInWindow(QStringLiteral("update-prompt-layer"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isVisible());
    // The page under the prompt is disabled, so neither clicks nor keys reach its controls while
    // the prompt is up.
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
    // The frame may still be disabled because the startup has not finished; only a frame disabled
    // after that would be the prompt's doing.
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
    // Escape closes the update prompt but not this dialog: a restart has to be answered by one of
    // the two buttons.
    QTest::keyClick(&fixture.window(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(confirmation->isVisible());
    QQuickItem* cancel = fixture.findInWindow(QStringLiteral("confirmation-cancel"));
    // Mouse events are sent to the window, so the button's centre is mapped from its own
    // coordinates to the scene.
    const QPointF centre = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    settle();
    EXPECT_FALSE(confirmation->isVisible());
    EXPECT_EQ(usbRole(), before);
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

// The USB and the Wi-Fi install ask with this same text; only their titles differ.
const QString kInstallMessage = QStringLiteral(
    "This operation will pause all inputs and outputs and restart the module. Do you want to "
    "continue?");

// Follows the install from the offer through the question and the image lookup to the transfer,
// and checks each way it can stop. Whatever the reason, the busy flag clears, the message stands
// above the footer and the module stays connected.
TEST_F(UpdateFlowsTest, UsbInstallAsksThenWritesTheBuiltInImage)
{
    // Without an offer there is nothing to install.
    publish(std::nullopt);
    connectDemo();
    flushSnackBar();
    page->installFirmwareOverUsb();
    settle();
    EXPECT_EQ(shownText(), QStringLiteral("Matching firmware unavailable."));
    EXPECT_TRUE(aboveFooter());
    EXPECT_FALSE(page->confirmation().value("shown").toBool());
    run(vm->disconnect());

    struct Case {
        const char* name;
        std::optional<QByteArray> image;
        std::exception_ptr failure;
        QString shown;
    };
    const Case cases[] = {
        {"no image", std::nullopt, nullptr, QStringLiteral("Matching firmware unavailable.")},
        {"lookup fails", std::nullopt,
         std::make_exception_ptr(ChannelError(QStringLiteral("FIRMWARE_ERROR"),
                                              QStringLiteral("Firmware folder unreadable."))),
         QStringLiteral("Firmware folder unreadable.")},
        // The simulated module refuses the transfer as a module without USB installs does.
        {"image", releaseImage(), nullptr,
         QStringLiteral("Connect Control via Bluetooth and update the module over Wi-Fi once to "
                        "enable USB installation.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's fields outlive a case, so each round sets them anew before the module
        // connects.
        imageAsked.clear();
        builtInImage = c.image;
        imageFailure = c.failure;
        ASSERT_NO_FATAL_FAILURE(connectOfferedUsbModule());
        watchInstallDialog();
        page->runUpdatePromptAction();
        // Checked before any event has run: the flow counts as busy from the click on, through the
        // question as well. That is what makes the second start below do nothing.
        EXPECT_TRUE(page->usbFirmwareBusy());
        const QVariantMap asked = page->confirmation();
        EXPECT_EQ(asked.value("title").toString(), QStringLiteral("Install firmware 1.0.9?"));
        EXPECT_EQ(asked.value("message").toString(), kInstallMessage);
        EXPECT_EQ(asked.value("confirmText").toString(), QStringLiteral("Install update"));
        // A second start while the first runs does nothing.
        page->installFirmwareOverUsb();
        settle();
        EXPECT_EQ(page->confirmation().value("title"), asked.value("title"));
        page->answerConfirmation(true);
        settle();
        // The lookup is asked once, with the version the module runs now (0.1.1), not with the
        // version offered (1.0.9).
        EXPECT_EQ(imageAsked, std::vector<QString>{QStringLiteral("0.1.1")});
        EXPECT_EQ(shownText(), c.shown);
        EXPECT_TRUE(aboveFooter());
        // The dialog opens only once there is an image to write. With one it opens and closes
        // again when the module refuses, giving {true, false}; without one it never shows and the
        // list stays empty.
        const std::vector<bool> dialogShown =
            c.image ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(installShown, dialogShown);
        EXPECT_EQ(seenCommand(Command::firmwareImage), c.image.has_value());
        EXPECT_FALSE(page->usbFirmwareBusy());
        EXPECT_TRUE(vm->connected());
        run(vm->disconnect());
        publish(std::nullopt);
    }
}

TEST_F(UpdateFlowsTest, UsbInstallEndsWhenTheSessionEndsDuringAWait)
{
    // The flow has two waits before it writes: the question and the image lookup. The session ends
    // once in each.
    for (const bool duringLookup : {false, true}) {
        SCOPED_TRACE(duringLookup ? "lookup" : "confirmation");
        imageAsked.clear();
        builtInImage = releaseImage();
        // Cleared explicitly for the confirmation round, so that no lookup is held there.
        imageGate = duringLookup ? std::optional(SharedCompletion<void>()) : std::nullopt;
        ASSERT_NO_FATAL_FAILURE(connectOfferedUsbModule());
        watchInstallDialog();
        page->runUpdatePromptAction();
        if (duringLookup) {
            page->answerConfirmation(true);
            settle();
            // Makes sure the flow really waits in the lookup; otherwise the disconnect below would
            // test the other wait again.
            ASSERT_EQ(imageAsked.size(), 1U);
        }
        run(vm->disconnect());
        settle();
        EXPECT_FALSE(page->confirmation().value("shown").toBool());
        // A late answer. The question closed with the session, so this must not start a lookup.
        page->answerConfirmation(true);
        if (imageGate) {
            // The image arrives after the disconnect. The flow resumes, but it has to stop before
            // it opens the dialog or sends anything.
            imageGate->complete();
        }
        settle();
        EXPECT_EQ(imageAsked.size(), duringLookup ? 1U : 0U);
        EXPECT_TRUE(installShown.empty());
        EXPECT_FALSE(seenCommand(Command::firmwareImage));
        EXPECT_EQ(shownText(), QString());
        EXPECT_FALSE(page->usbFirmwareBusy());
        publish(std::nullopt);
    }
}

// A real module on firmware 1.0.8 whose update status reads give `records` in turn; it is on
// Wi-Fi and answers the update requests.
class WifiInstallTest : public UpdateFlowsTest {
protected:
    void connectScripted()
    {
        // The release has to be known before the connect, so the check of the module's version can
        // offer it.
        publish(QStringLiteral("1.0.9"));
        run(vm->checkForUpdates());
        // Read from the connect on: a module that never answered would count as one without it.
        records = {ota(OtaPhase::idle)};
        scripted = ScriptedTransport::create(clock, TransportKind::usbMidi);
        scripted->answer(1, [this](const SentRequest&) {
            // The first read gives the old firmware and every later one the new, as after an
            // install. A second connect in the same test has to set infoReads back to 0, or the
            // module would come up already on 1.0.9.
            return ScriptedReply::ok(infoReads++ == 0 ? deviceInfoMap("1.0.8", 7)
                                                      : deviceInfoMap("1.0.9", 8));
        });
        scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
        scripted->answer(3, ScriptedReply::ok(configMap(11)));
        scripted->answer(28, ScriptedReply::ok(combinedStatusMap(3, usbStatusMap(1, false))));
        scripted->answer(34, ScriptedReply::withStatus(2));
        scripted->answer(25, [this](const SentRequest&) {
            // Counts both uses of the request: the first makes the module look for the release,
            // the second starts the install.
            ++updateRequests;
            return ScriptedReply::ok();
        });
        scripted->answer(26, [this](const SentRequest& request) {
            // A restart confirmation comes under the same command number but carries key 0. It is
            // answered before the records are touched, so it does not use one up.
            if (request.map && request.map->contains(0)) {
                return ScriptedReply::ok(); // restart confirmation
            }
            if (records.empty()) {
                return ScriptedReply::withStatus(2);
            }
            const PayloadMap next = records.front();
            // Each read takes one record, but the last one stays and repeats. With {checking,
            // ready} the first read gives checking and all later reads give ready, until the test
            // assigns new records.
            if (records.size() > 1) {
                records.pop_front();
            }
            return ScriptedReply::ok(next);
        });
        run(vm->connectUsb(DiscoveredDevice{QStringLiteral("usb-1")}));
        ASSERT_TRUE(vm->connected());
        run(vm->awaitUpdateChecks());
        flushSnackBar();
        // The tests need a module that is already online; one off Wi-Fi would be sent through the
        // network setup first.
        ASSERT_TRUE(vm->snapshot()->linkStatus && vm->snapshot()->linkStatus->wifiOnline);
    }
    // One status reply: the phase, the bytes written so far, the total of 2480 and the release.
    // Writing with 1240 bytes therefore reads as 1240 / 2480 = 50%.
    static PayloadMap ota(OtaPhase phase, int64_t bytes = 0)
    {
        return {{0, I(static_cast<int64_t>(phase))},
                {1, I(bytes)},
                {2, I(2480)},
                {3, I(0)},
                {4, T("1.0.9")}};
    }

    std::deque<PayloadMap> records;
    int infoReads = 0;
    int updateRequests = 0;
};

TEST_F(WifiInstallTest, ModuleOnWifiFindsTheReleaseAndInstallsItBehindTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(connectScripted());
    // Replaces the idle record only after the connect, so the connect's own reads cannot use up
    // the checking phase.
    records = {ota(OtaPhase::checking), ota(OtaPhase::ready)};
    page->installFirmwareOverWifi();
    // The page moves to the device section at once, before the module has answered anything.
    EXPECT_EQ(page->selectedSection(), SettingsSection::device);
    EXPECT_EQ(page->pendingAnchor(), SettingsAnchor::firmware);
    settle();
    clock->advance(1000); // followed while the module checks
    settle();
    // So far the module has only been asked to look; the install needs a second request, sent
    // after the answer.
    EXPECT_EQ(updateRequests, 1);
    const QVariantMap asked = page->confirmation();
    ASSERT_TRUE(asked.value("shown").toBool());
    EXPECT_EQ(asked.value("title").toString(), QStringLiteral("Install firmware update?"));
    EXPECT_EQ(asked.value("message").toString(), kInstallMessage);

    // Assigned before the answer, so the first status read after it already finds the module
    // writing.
    records = {ota(OtaPhase::writing, 1240), ota(OtaPhase::rebooting, 2480)};
    page->answerConfirmation(true);
    settle();
    const QVariantMap writing = page->installDialog();
    EXPECT_TRUE(writing.value("shown").toBool());
    EXPECT_EQ(writing.value("text").toString(), QStringLiteral("Writing firmware… 50%"));
    EXPECT_DOUBLE_EQ(writing.value("value").toDouble(), 0.5);
    EXPECT_TRUE(page->handleBack()); // refused while the module installs
    EXPECT_TRUE(page->installDialog().value("shown").toBool());

    // The next status read comes a second later and finds the module rebooting. That closes the
    // dialog and ends the session, and the message asks for a reconnect to confirm the version.
    clock->advance(1000);
    settle();
    EXPECT_EQ(updateRequests, 2);
    EXPECT_FALSE(page->installDialog().value("shown").toBool());
    EXPECT_FALSE(vm->connected());
    EXPECT_EQ(shownText(),
              QStringLiteral("Module restarting. Reconnect to confirm firmware 1.0.9."));
    EXPECT_TRUE(aboveFooter());
}

TEST_F(WifiInstallTest, InstallDialogMidWriteScreenshots)
{
    for (const QSize size : {QSize(1000, 700), QSize(800, 560)}) {
        SCOPED_TRACE(size.width());
        // The previous size left the counter above 0, and the module would then report 1.0.9 from
        // the start with nothing to install.
        infoReads = 0;
        ASSERT_NO_FATAL_FAILURE(connectScripted());
        // Lives for one round only, so the window is gone before the next connectScripted()
        // replaces the view model.
        QmlFixture fixture(size);
        fixture.load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                     {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture.root(), nullptr);
        auto* state = fixture.root()->property("pageState").value<ConnectionPageState*>();
        // Ready on the first read, so the question appears without moving the clock.
        records = {ota(OtaPhase::ready)};
        state->installFirmwareOverWifi();
        settle();
        records = {ota(OtaPhase::writing, 1240), ota(OtaPhase::rebooting, 2480)};
        state->answerConfirmation(true);
        settle();
        QQuickItem* dialog = fixture.findInWindow(QStringLiteral("install-dialog"));
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(fixture.findInWindow(QStringLiteral("install-dialog-text"))->property("text"),
                  QStringLiteral("Writing firmware… 50%"));
        EXPECT_DOUBLE_EQ(fixture.findInWindow(QStringLiteral("install-dialog-bar"))
                             ->property("value")
                             .toDouble(),
                         0.5);
        fixture.saveShot(
            QStringLiteral("install-dialog-writing-%1x%2").arg(size.width()).arg(size.height()));
        clock->advance(1000);
        settle();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(vm->connected());
    }
}

TEST_F(WifiInstallTest, ReleaseNotFoundOrSessionEndedAtTheLastQuestion)
{
    // The module looks but finds nothing to install.
    ASSERT_NO_FATAL_FAILURE(connectScripted());
    // The module checks and then reports that it is current, so the flow ends with a message and
    // never reaches the question.
    records = {ota(OtaPhase::checking), ota(OtaPhase::current)};
    page->installFirmwareOverWifi();
    settle();
    clock->advance(1000);
    settle();
    EXPECT_FALSE(page->confirmation().value("shown").toBool());
    EXPECT_EQ(shownText(), QStringLiteral("Matching firmware unavailable. Try USB."));
    run(vm->disconnect());

    // Found, but the session ends while the question is open: nothing more is sent.
    infoReads = 0;
    updateRequests = 0;
    ASSERT_NO_FATAL_FAILURE(connectScripted());
    records = {ota(OtaPhase::ready)};
    page->installFirmwareOverWifi();
    settle();
    ASSERT_TRUE(page->confirmation().value("shown").toBool());
    run(vm->disconnect());
    page->answerConfirmation(true);
    settle();
    // The one request is the search for the release. The answer given after the disconnect adds no
    // second one.
    EXPECT_EQ(updateRequests, 1);
    EXPECT_FALSE(page->installDialog().value("shown").toBool());
    EXPECT_EQ(shownText(), QString());
}

TEST_F(UpdateFlowsTest, WifiInstallOffWifiJoinsANetworkFirst)
{
    struct Case {
        const char* name;
        bool joinBringsItOnline;
        bool disconnectWhileWaiting;
        QString shown;
    };
    const Case cases[] = {
        // Online, the simulated module does not know the update request.
        {"joined", true, false, QStringLiteral("Device returned error 2")},
        {"never online", false, false, QStringLiteral("Could not connect to Wi-Fi.")},
        {"disconnect while waiting", false, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish(QStringLiteral("1.0.9"));
        run(vm->checkForUpdates());
        // Answered by something else than the module: the join never happens.
        plans.clear();
        if (!c.joinBringsItOnline) {
            // The join request gets status 0, a success, without ever reaching the module. The
            // page therefore reports the network as saved and then waits for a connection that
            // does not come.
            FaultPlan ok(Fault::moduleStatus, commandNumber(Command::wifiJoin), 1);
            ok.status = 0;
            plans.push_back(ok);
        }
        run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("ble-1")}));
        run(vm->disconnectWifi()); // the first join request: the module leaves Wi-Fi
        run(vm->awaitUpdateChecks());
        flushSnackBar();
        ASSERT_EQ(page->updatePrompt().value("actionText").toString(),
                  QStringLiteral("Set Up Wi-Fi"));

        page->runUpdatePromptAction();
        settle();
        // Going on to the Wi-Fi setup closes the prompt, but must not count as declining the
        // release.
        EXPECT_FALSE(vm->hasUpdatePrompt());
        EXPECT_FALSE(updateService->isDeclined(Offer::firmware, QStringLiteral("1.0.9")));
        WifiSetupDialogState* dialog = page->wifiSetupDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->pick(1); // "Guest Wi-Fi", an open network
        dialog->submit();
        settle();
        // Submitting closes the setup, so the dialog pointer taken above must not be used from
        // here on.
        EXPECT_EQ(page->wifiSetupDialog(), nullptr);
        EXPECT_EQ(shownText(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));
        newCommands();
        if (c.disconnectWhileWaiting) {
            run(vm->disconnect());
        }
        // Waits up to 25 seconds of test time and stops as soon as the expected text shows.
        // Running out is not an error here; the comparison after the loop reports it.
        for (int i = 0; i < 25; ++i) {
            clock->advance(1000);
            settle();
            if (shownText() == c.shown) {
                break;
            }
        }
        EXPECT_EQ(shownText(), c.shown);
        if (!c.shown.isEmpty()) {
            EXPECT_TRUE(aboveFooter());
        }
        // The update request goes out only if the module came online. In the joined case it is
        // sent and refused, which gives the expected error text.
        EXPECT_EQ(seenCommand(Command::wifiUpdateStart), c.joinBringsItOnline);
        if (vm->connected()) {
            run(vm->disconnect());
        }
    }
}

} // namespace
} // namespace vesk::test
