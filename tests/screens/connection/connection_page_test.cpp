/*
 * Drives the connection page in a real window over a view model wired to fakes, then checks its
 * smaller parts alone: links, startup screen, highlight and snack bar. Page tests prepare the fake
 * devices, open the page and click items by object name, reading results from the view model, the
 * page state and the QML items. Two kinds of time are involved: settle() moves the fake clock that
 * the view model runs on, while model loading needs the real event loop. The reduced motion flag
 * and the registered URL opener are shared by the whole process, so tests put them back.
 */
#include "connection/update/support_site.h"
#include "connection/view_models/connection_fixture.h"
#include "platform/ble/ble_central.h"
#include "platform/motion/reduced_motion.h"
#include "platform/services/platform_services.h"
#include "screens/connection/connection_page_state.h"
#include "screens/model/device_model_view_state.h"
#include "screens/model/turntable_clock.h"
#include "support/app/recording_url_opener.h"
#include "support/gl_driver_pin.h"
#include "support/qml_fixture.h"
#include "ui/theme.h"

#include <QFontMetricsF>

#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// A missing item gives a marker text, so the comparison fails with a readable message instead of a
// null pointer crash.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The page over a view model wired to fakes, in a window of the given size. The page holds the
// 3D module view, so every window draws on the GPU path and a page is used once its model has
// loaded (the model loads on real time).
class ConnectionPageTest : public vesk::test::ConnectionTest {
protected:
    // With reduced motion the camera jumps to its target, so poses can be read straight after a
    // click. The flag is process-wide, which is why TearDown sets it back for the tests that
    // follow.
    void SetUp() override { ReducedMotion::instance()->setReduced(true); }
    void TearDown() override { ReducedMotion::instance()->setReduced(false); }

    // Fakes that the page should see from the start must be set before this call. A test may call
    // it again for another size: the new window is built first, then the assignment destroys the
    // old one, and both use the same view model.
    void open(QSize size = QSize(1000, 644))
    {
        fixture = std::make_unique<QmlFixture>(size, QmlFixture::Rendering::hardware);
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        // qWaitFor runs the real event loop. Advancing the fake clock would not bring the model
        // any closer to loaded.
        ASSERT_TRUE(QTest::qWaitFor([this] { return page().startupDone(); }, 90'000))
            << "the 3D model did not load";
        settle();
    }
    QQuickItem* modelView() { return item(QStringLiteral("deviceModelView")); }
    // Returns null when the page has no model view, so callers assert on it before use.
    DeviceModelViewState* modelState()
    {
        return modelView() ? modelView()->property("viewState").value<DeviceModelViewState*>()
                           : nullptr;
    }
    // Dereferences without a check, so it is valid only after the page has loaded and its root
    // exists.
    ConnectionPageState& page()
    {
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
    // Sends a real mouse click to the item's centre in scene coordinates, so the item must be
    // visible and on top at that point. The settle afterwards lets work that waits on the fake
    // clock run before the test looks at the result.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    // Advances in steps of 10 ms and rounds up: 50 gives five steps, and 55 would give six, or 60
    // ms.
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
        }
    }
    // The page holds a plain pointer to the view model, which comes from the base class. The
    // window therefore has to go while the base is still whole.
    ~ConnectionPageTest() override { fixture.reset(); }

    std::unique_ptr<QmlFixture> fixture;
};

} // namespace

// Choosing USB lists devices at once, without a second button. The listing count separates this
// automatic listing from the one made by the refresh button.
TEST_F(ConnectionPageTest, UsbListsAtOnceAndTappingAgainCollapses)
{
    usbList = {DiscoveredDevice{QStringLiteral("usb-7")}};
    open();
    EXPECT_FALSE(item(QStringLiteral("connection-details-ConnectionMethod.usb"))->isVisible());

    click(QStringLiteral("connection-option-ConnectionMethod.usb"));
    EXPECT_EQ(usbListings, 1);
    ASSERT_EQ(vm->deviceIds(), QStringList{QStringLiteral("usb-7")});
    EXPECT_TRUE(item(QStringLiteral("connection-details-ConnectionMethod.usb"))->isVisible());
    EXPECT_FALSE(
        item(QStringLiteral("connection-details-ConnectionMethod.bluetooth"))->isVisible());
    EXPECT_EQ(textOf(item(QStringLiteral("connection-details-ConnectionMethod.usb-action"))),
              QStringLiteral("Refresh devices"));
    EXPECT_EQ(page().deviceTitle(), QStringLiteral("Vesk USB"));
    EXPECT_EQ(textOf(item(QStringLiteral("connect-usb-7"))), QStringLiteral("Connect"));
    fixture->saveShot(QStringLiteral("connection-chooser-usb"));

    // The refresh button lists again.
    click(QStringLiteral("connection-details-ConnectionMethod.usb-action"));
    EXPECT_EQ(usbListings, 2);

    // A second tap on the open option clears the method and the listed ids, so no device of the
    // closed section can still be offered.
    click(QStringLiteral("connection-option-ConnectionMethod.usb"));
    EXPECT_EQ(vm->method(), std::nullopt);
    EXPECT_TRUE(vm->deviceIds().isEmpty());
    EXPECT_FALSE(item(QStringLiteral("connection-details-ConnectionMethod.usb"))->isVisible());
}

TEST_F(ConnectionPageTest, ConnectButtonConnectsTheListedDevice)
{
    usbList = {DiscoveredDevice{QStringLiteral("usb-7")}};
    open();
    click(QStringLiteral("connection-option-ConnectionMethod.usb"));
    click(QStringLiteral("connect-usb-7"));
    // Connecting takes several steps on the fake clock, more than the 50 ms that click() adds, so
    // two simulated seconds are given.
    settle(2000);
    // The view model's message is added to the failure output, because it holds the reason when a
    // connect does not succeed.
    ASSERT_TRUE(vm->connected()) << vm->messageText().toStdString();
    EXPECT_EQ(madeFor.back(), QStringLiteral("usb-7"));
    EXPECT_EQ(page().badgeIcon(), QStringLiteral("usb"));
}

// Choosing Bluetooth starts a scan right away, and the one action button then switches between
// stopping and starting. The empty text follows the scan state, so the same empty list reads
// differently during and after it.
TEST_F(ConnectionPageTest, BluetoothWithNoModuleAndAFailedScan)
{
    open();
    click(QStringLiteral("connection-option-ConnectionMethod.bluetooth"));
    EXPECT_EQ(scanStarts, 1);
    EXPECT_TRUE(vm->scanning());
    EXPECT_EQ(textOf(item(QStringLiteral("connection-details-ConnectionMethod.bluetooth-empty"))),
              QStringLiteral("Scanning… · No device"));
    EXPECT_EQ(textOf(item(QStringLiteral("connection-details-ConnectionMethod.bluetooth-action"))),
              QStringLiteral("Stop scanning"));
    click(QStringLiteral("connection-details-ConnectionMethod.bluetooth-action"));
    settle(100);
    EXPECT_FALSE(vm->scanning());
    EXPECT_EQ(textOf(item(QStringLiteral("connection-details-ConnectionMethod.bluetooth-empty"))),
              QStringLiteral("No device"));
    EXPECT_EQ(textOf(item(QStringLiteral("connection-details-ConnectionMethod.bluetooth-action"))),
              QStringLiteral("Scan for Bluetooth devices"));

    // Set only now, so that the first scan starts normally and the next press is the one that
    // fails.
    scanStartFailure = std::make_exception_ptr(
        BleError(BleError::Kind::unavailable, QStringLiteral("Bluetooth is off")));
    click(QStringLiteral("connection-details-ConnectionMethod.bluetooth-action"));
    settle(100);
    // Checked first because two empty texts would also compare equal below, and the test would
    // pass without any message shown.
    ASSERT_FALSE(vm->messageText().isEmpty());
    QQuickItem* message = item(QStringLiteral("connectionMessage"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(textOf(message), vm->messageText());
    EXPECT_EQ(message->property("color").value<QColor>(), QColor(0xA4, 0x38, 0x38));
}

TEST_F(ConnectionPageTest, CompactAppBarBelow420)
{
    struct Case {
        int width;
        qreal brand;
    } cases[] = {{419, 96}, {420, 154}};
    // The view model outlives each window. The disconnect at the end of a pass is needed for the
    // next width, whose first check expects the unconnected brand of 154.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        open(QSize(c.width, 700));
        EXPECT_DOUBLE_EQ(item(QStringLiteral("brand"))->width(), 154);
        // Connects to the mock module directly, so this test needs no device list or chooser
        // clicks.
        run(vm->connectMock());
        settle();
        ASSERT_TRUE(vm->connected());
        EXPECT_DOUBLE_EQ(item(QStringLiteral("brand"))->width(), c.brand);
        // A narrow bar has the icon-only Disconnect and no connection label.
        EXPECT_TRUE(item(QStringLiteral("disconnectIcon"))->isVisible());
        EXPECT_FALSE(item(QStringLiteral("disconnect"))->isVisible());
        EXPECT_FALSE(item(QStringLiteral("connectionBadgeLabel"))->isVisible());
        click(QStringLiteral("disconnectIcon"));
        settle(200);
        EXPECT_FALSE(vm->connected());
    }
}

TEST_F(ConnectionPageTest, WrappedChooserTitleKeepsItsLinesApart)
{
    // The smallest window, where the title wraps, and the default one.
    for (const QSize size : {QSize(360, 640), QSize(1000, 644)}) {
        SCOPED_TRACE(size.width());
        open(size);
        QQuickItem* title = item(QStringLiteral("chooserTitle"));
        ASSERT_NE(title, nullptr);
        fixture->saveShot(QStringLiteral("connection-chooser-%1").arg(size.width()));
        const QFont font = title->property("font").value<QFont>();
        EXPECT_EQ(font, Theme::instance()->titleLarge().resized(30).font);
        const int lines = title->property("lineCount").toInt();
        // The title must really wrap at 360, otherwise the line pitch checked below would have no
        // second line to matter for.
        ASSERT_GE(lines, size.width() == 360 ? 2 : 1);
        // Lines are apart when their pitch exceeds the ink of the tallest and deepest glyphs.
        const qreal lineHeight = title->property("lineHeight").toReal();
        // In fixed mode the line height is already in pixels. In the other mode it is a factor on
        // the font's own spacing: 1.2 with a spacing of 40 gives a pitch of 48.
        const qreal pitch = title->property("lineHeightMode").toInt() == 1 // Text.FixedHeight
                                ? lineHeight
                                : lineHeight * QFontMetricsF(font).lineSpacing();
        const QRectF ink =
            QFontMetricsF(font).tightBoundingRect(title->property("text").toString());
        EXPECT_GE(pitch, ink.height());
    }
}

TEST_F(ConnectionPageTest, FooterOpensTheSupportSite)
{
    auto opener = std::make_shared<vesk::test::RecordingUrlOpener>();
    // Registered before the page opens, so that the page's buttons find it.
    PlatformServices::setUrlOpener(opener);
    open();
    click(QStringLiteral("supportButton"));
    click(QStringLiteral("privacyButton"));
    // Cleared before the first assertion, since a failed ASSERT leaves the test at once and the
    // opener would stay registered for later tests.
    PlatformServices::setUrlOpener(nullptr);
    ASSERT_EQ(opener->opened.size(), 2U);
    EXPECT_EQ(opener->opened[0], SupportSite().supportPageUrl());
    EXPECT_EQ(opener->opened[1], SupportSite().privacyPolicyUrl());
}

// Follows the model view through one visit: the idle showcase, a hint for each chosen method, the
// turn on connecting, and then selection in the overview. USB comes last in the table because its
// device list must be open for the connect click that follows.
TEST_F(ConnectionPageTest, ModelViewShowsTheHintAndTurnsOnceToItsFrontOnConnect)
{
    usbList = {DiscoveredDevice{QStringLiteral("usb-7")}};
    open();
    QQuickItem* view = modelView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentItem(), item(QStringLiteral("modelStage")));
    DeviceModelViewState* state = modelState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->showcase());
    // -1 means that no control is hinted at.
    EXPECT_EQ(state->hintControl(), -1);

    struct Case {
        QString option;
        PanelControl control;
        QString hint;
    } const cases[] = {
        {QStringLiteral("connection-option-ConnectionMethod.bluetooth"), PanelControl::func,
         QStringLiteral("When the module flashes green, press this button once to connect.")},
        {QStringLiteral("connection-option-ConnectionMethod.usb"), PanelControl::usb,
         QStringLiteral("Connect the module with a USB data cable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        click(c.option);
        EXPECT_EQ(state->hintControl(), static_cast<int>(c.control));
        EXPECT_EQ(view->property("hintText").toString(), c.hint);
        EXPECT_EQ(state->focusedControl(), static_cast<int>(c.control)) << "framed at once";
    }
    EXPECT_EQ(view->property("awaitingButtonPress").toBool(), vm->awaitingConfirmation());

    // With motion on, connecting turns the camera once around into the front overview.
    ReducedMotion::instance()->setReduced(false);
    click(QStringLiteral("connect-usb-7"));
    settle(2000);
    ASSERT_TRUE(vm->connected());
    EXPECT_EQ(state->hintControl(), -1);
    QTest::qWait(50); // the view applies its inputs on the next turn
    ASSERT_FALSE(state->showcase());
    QVariantAnimation* flight = state->flight();
    ASSERT_EQ(flight->state(), QAbstractAnimation::Running);
    EXPECT_EQ(flight->duration(), 760);
    const double start = state->pose()->azimuth;
    // Paused so that the position is set by hand. Real time passing between the checks then cannot
    // change the pose.
    flight->pause();
    // 380 is half of the 760 ms, where an easing that is symmetric in and out has covered half the
    // way. remainder() folds the angle into the range from -pi to pi, so 3.2 becomes about -3.08
    // and its absolute value is still close to pi. The wide tolerance of 0.6 leaves room for a
    // start that is not exactly at the front.
    flight->setCurrentTime(380);
    // Half way through the turn (eased in and out) faces the back.
    EXPECT_NEAR(
        std::abs(std::remainder(state->pose()->azimuth - frontAzimuth, 2 * std::numbers::pi)),
        std::numbers::pi, 0.6)
        << "from " << start;
    flight->setCurrentTime(760);
    EXPECT_NEAR(state->pose()->azimuth, frontAzimuth, 1e-9);
    // The turntable may not exist at all, which also counts as not running.
    EXPECT_FALSE(state->turntable() && state->turntable()->isRunning());
    // Back to the fixture's setting, so the selections below move the camera without a flight.
    ReducedMotion::instance()->setReduced(true);

    // A control chosen on the model reaches the page; a tap beside it goes back to the overview.
    QSignalSpy inspected(&page(), &ConnectionPageState::controlInspected);
    state->selectControl(PanelControl::port3);
    state->tap();
    // Selecting a control and tapping beside it each send one signal. The second carries an empty
    // optional, which tells the page that no control is inspected any more.
    ASSERT_EQ(inspected.count(), 2);
    EXPECT_EQ(inspected.at(0).at(0).value<std::optional<PanelControl>>(), PanelControl::port3);
    EXPECT_EQ(inspected.at(1).at(0).value<std::optional<PanelControl>>(), std::nullopt);
}

TEST_F(ConnectionPageTest, FailedModelKeepsTheStartupScreenUntilItsRetryLoads)
{
    // Loaded here, not by open(): the view's first check must not have ended before the test
    // watches it.
    fixture = std::make_unique<QmlFixture>(QSize(1000, 644), QmlFixture::Rendering::hardware);
    fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                  {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
    DeviceModelViewState* state = modelState();
    ASSERT_NE(state, nullptr);
    // The hook below has to be in place before loading starts. If the view were already past this
    // phase, the first attempt could not be made to fail.
    ASSERT_EQ(state->phase(), DeviceModelViewState::Phase::checking);
    QSignalSpy loaded(modelView(), SIGNAL(loaded()));
    // The first attempt's model reads as corrupt, before the loader's own report.
    bool broken = false;
    // Breaks the first attempt only. The flag is set before the report because the report changes
    // the phase, and the same signal may then call this lambda again while it is still running. On
    // the retry the flag is already set and the load goes through.
    QObject::connect(state, &DeviceModelViewState::lifecycleChanged, state, [&] {
        if (!broken && state->phase() == DeviceModelViewState::Phase::loadingModel) {
            broken = true;
            state->reportLoaderStatus(2, QStringLiteral("IO Error"));
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([this] { return page().loadFailed(); }, 30'000));
    EXPECT_FALSE(page().startupDone());
    // The page behind the startup screen is disabled until the model has loaded, so it cannot be
    // operated in a half-ready state.
    EXPECT_FALSE(item(QStringLiteral("connectionFrame"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("startupFailure"))->isVisible());
    fixture->saveShot(QStringLiteral("model-page-failed"));

    click(QStringLiteral("startupRetry"));
    // The failure is cleared as soon as the button is pressed, not when the new load ends.
    EXPECT_FALSE(page().loadFailed());
    EXPECT_NE(state->phase(), DeviceModelViewState::Phase::failed) << "the view loads again";
    ASSERT_TRUE(QTest::qWaitFor([this] { return page().startupDone(); }, 90'000));
    // Real time for a second loaded signal to arrive. Without the wait, a count of one could just
    // mean that the extra signal was late.
    QTest::qWait(200);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(item(QStringLiteral("connectionFrame"))->isEnabled());
}

// The state is created while another opener is registered, so the test shows that links given
// through setLinks() take precedence over it.
TEST(ConnectionPageLinks, OpenThroughTheInjectedOpenerAndSite)
{
    auto registered = std::make_shared<vesk::test::RecordingUrlOpener>();
    PlatformServices::setUrlOpener(registered);
    ConnectionPageState state;
    PlatformServices::setUrlOpener(nullptr);
    auto injected = std::make_shared<vesk::test::RecordingUrlOpener>();
    const SupportSite site =
        SupportSite::resolve(QStringLiteral("https://support.example.test"), std::nullopt);
    state.setLinks(injected, site);
    state.openSupport();
    state.openPrivacyPolicy();
    // Both links went to the injected opener and none to the registered one.
    EXPECT_TRUE(registered->opened.empty());
    ASSERT_EQ(injected->opened.size(), 2U);
    EXPECT_EQ(injected->opened[0], site.supportPageUrl());
    EXPECT_EQ(injected->opened[1], site.privacyPolicyUrl());

    // Passing null takes the injected opener away, so the count stays at 2.
    state.setLinks(nullptr, site);
    state.openSupport(); // no opener: nothing to open through
    EXPECT_EQ(injected->opened.size(), 2U);
}

// A missing opener and one that refuses must look the same to the user. The third case has no
// opener although its answer is true, so the message there comes from the missing opener.
TEST(ConnectionPageLinks, AMissingOrRefusingOpenerShowsWhatCouldNotOpen)
{
    auto clock = std::make_shared<vesk::test::ManualClock>();
    auto opener = std::make_shared<vesk::test::RecordingUrlOpener>();
    const SupportSite site;
    struct Case {
        bool hasOpener;
        bool answer;
        void (ConnectionPageState::*action)();
        QString failure; // "" when it opened
    };
    const Case cases[] = {
        {true, true, &ConnectionPageState::openSupport, ""},
        {true, false, &ConnectionPageState::openSupport, "Could not open Support."},
        {false, true, &ConnectionPageState::openPrivacyPolicy, "Could not open Privacy Policy."},
        {true, false, &ConnectionPageState::openPrivacyPolicy, "Could not open Privacy Policy."},
        {true, false, &ConnectionPageState::openDownloadPage, "Could not open the download page."},
    };
    for (const Case& c : cases) {
        // A new state for each case, because its snack bar shows messages in turn and an earlier
        // failure would still be on display.
        ConnectionPageState state;
        // Without a clock the snack bar shows nothing, so the message could not be read back.
        state.snackBar()->setClock(clock);
        opener->answer = c.answer;
        state.setLinks(c.hasOpener ? opener : nullptr, site);
        (state.*c.action)();
        // The snack bar takes up a message after the current event loop turn, so pending events
        // have to run first.
        vesk::test::drainEvents();
        EXPECT_EQ(state.snackBar()->text(), c.failure);
    }
    // The download page: this platform's entry of the application's table, the support page on
    // a platform without one.
    opener->opened.clear();
    opener->answer = true;
    ConnectionPageState state;
    state.setLinks(opener, site);
    state.openDownloadPage();
    ASSERT_EQ(opener->opened.size(), 1U);
    // The expected page depends on the system the test runs on, so it is looked up with the same
    // table instead of being written out.
    const std::optional<QString> entry = downloadPage(QSysInfo::productType());
    EXPECT_EQ(opener->opened[0], entry ? QUrl(*entry) : site.supportPageUrl());
}

TEST(StartupScreen, DotsUntilLoadedAndRetryAfterAFailure)
{
    // Declared before the fixture so that it is destroyed after it, since the QML screen keeps a
    // plain pointer to it.
    ConnectionPageState state;
    QmlFixture fixture(QSize(640, 400), QmlFixture::Rendering::hardware);
    fixture.load(QStringLiteral("screens/connection/StartupScreen.qml"),
                 {{QStringLiteral("pageState"), QVariant::fromValue(&state)}});
    ASSERT_NE(fixture.root(), nullptr);
    EXPECT_TRUE(fixture.find(QStringLiteral("startupDots"))->isVisible());
    EXPECT_FALSE(fixture.find(QStringLiteral("startupFailure"))->isVisible());
    fixture.saveShot(QStringLiteral("startup-screen"));

    int retries = 0;
    // The state does not load anything itself. It keeps this callback and runs it when the retry
    // button is pressed.
    state.modelLoadFailed([&retries] { ++retries; });
    EXPECT_FALSE(fixture.find(QStringLiteral("startupDots"))->isVisible());
    EXPECT_EQ(textOf(fixture.find(QStringLiteral("startupFailureText"))),
              QStringLiteral("Could not load the 3D model."));
    EXPECT_EQ(textOf(fixture.find(QStringLiteral("startupRetry"))), QStringLiteral("Try again"));
    fixture.saveShot(QStringLiteral("startup-screen-failed"));

    QQuickItem* retry = fixture.find(QStringLiteral("startupRetry"));
    QTest::mouseClick(
        &fixture.window(), Qt::LeftButton, {},
        retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    EXPECT_EQ(retries, 1);
    // After a retry the state is neither failed nor done, so the dots return. Only modelLoaded()
    // ends the startup.
    EXPECT_FALSE(state.loadFailed());
    EXPECT_FALSE(state.startupDone());
    EXPECT_TRUE(fixture.find(QStringLiteral("startupDots"))->isVisible());
    state.modelLoaded();
    EXPECT_TRUE(state.startupDone());
}

// The USB method points at the port where the cable goes, and Bluetooth at the button that
// confirms the connection. With no method chosen there is nothing to point at.
TEST(ConnectionHighlight, MethodPointsAtItsControl)
{
    EXPECT_EQ(connectionHighlight(std::nullopt), std::nullopt);
    EXPECT_EQ(connectionHighlight(ConnectionMethod::usb),
              (ControlHighlight{PanelControl::usb,
                                QStringLiteral("Connect the module with a USB data cable.")}));
    EXPECT_EQ(connectionHighlight(ConnectionMethod::bluetooth),
              (ControlHighlight{PanelControl::func,
                                QStringLiteral("When the module flashes green, press this button "
                                               "once to connect.")}));
}

TEST(StatusSnackBar, ShowsInTurnForThreeSecondsAndReplacesWhenAsked)
{
    auto clock = std::make_shared<vesk::test::ManualClock>();
    StatusSnackBar bar;
    // This message is dropped rather than kept for later: once the clock is set, the first text to
    // appear is "first".
    bar.show(QStringLiteral("before the clock"));
    vesk::test::drainEvents();
    EXPECT_FALSE(bar.shown()); // not wired yet: nothing to time it with
    bar.setClock(clock);

    bar.show(QStringLiteral("first"));
    EXPECT_FALSE(bar.shown()); // after the current turn
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("first"));
    // Shown without the replace flag, so it waits until "first" has had its full time.
    bar.show(QStringLiteral("second"));
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("first"));
    // One millisecond short of the end, then exactly on it: 2999 + 1 = 3000. The next message
    // follows at that same moment, without a gap.
    clock->advance(2999);
    EXPECT_EQ(bar.text(), QStringLiteral("first"));
    clock->advance(1);
    EXPECT_EQ(bar.text(), QStringLiteral("second"));

    // The third argument asks for replacement, so "second" goes at once although its three seconds
    // have just begun.
    bar.show(QStringLiteral("urgent"), false, true);
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("urgent"));
    EXPECT_FALSE(bar.aboveFooter());
    // The second argument places the message above the footer. It also takes over from "urgent" at
    // once, without the replace flag being passed.
    bar.show(QStringLiteral("floating"), true);
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("floating"));
    EXPECT_TRUE(bar.aboveFooter());
    // The replaced messages do not come back, and their timers do not cut the new one short.
    clock->advance(2999);
    EXPECT_EQ(bar.text(), QStringLiteral("floating"));
    clock->advance(1);
    EXPECT_FALSE(bar.shown());
    // Also shows that the replaced messages left no timers behind on the clock.
    EXPECT_EQ(clock->pendingTimers(), 0U);
}
