#include "connection/update/support_site.h"
#include "connection/view_models/connection_fixture.h"
#include "platform/ble/ble_central.h"
#include "platform/motion/reduced_motion.h"
#include "platform/services/platform_services.h"
#include "screens/connection/connection_page_state.h"
#include "support/app/recording_url_opener.h"
#include "support/qml_fixture.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The page over a view model wired to fakes, in a window of the given size.
class ConnectionPageTest : public vesk::test::ConnectionTest {
protected:
    void SetUp() override { ReducedMotion::instance()->setReduced(true); }
    void TearDown() override { ReducedMotion::instance()->setReduced(false); }

    void open(QSize size = QSize(1000, 644))
    {
        fixture = std::make_unique<QmlFixture>(size);
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        settle();
    }
    ConnectionPageState& page()
    {
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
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
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
        }
    }
    ~ConnectionPageTest() override { fixture.reset(); }

    std::unique_ptr<QmlFixture> fixture;
};

} // namespace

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
    settle(2000);
    ASSERT_TRUE(vm->connected()) << vm->messageText().toStdString();
    EXPECT_EQ(madeFor.back(), QStringLiteral("usb-7"));
    EXPECT_EQ(page().badgeIcon(), QStringLiteral("usb"));
}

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

    scanStartFailure = std::make_exception_ptr(
        BleError(BleError::Kind::unavailable, QStringLiteral("Bluetooth is off")));
    click(QStringLiteral("connection-details-ConnectionMethod.bluetooth-action"));
    settle(100);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        open(QSize(c.width, 700));
        EXPECT_DOUBLE_EQ(item(QStringLiteral("brand"))->width(), 154);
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
        ASSERT_GE(lines, size.width() == 360 ? 2 : 1);
        // Lines are apart when their pitch exceeds the ink of the tallest and deepest glyphs.
        const qreal lineHeight = title->property("lineHeight").toReal();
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
    PlatformServices::setUrlOpener(opener);
    open();
    click(QStringLiteral("supportButton"));
    click(QStringLiteral("privacyButton"));
    PlatformServices::setUrlOpener(nullptr);
    ASSERT_EQ(opener->opened.size(), 2U);
    EXPECT_EQ(opener->opened[0], SupportSite().supportPageUrl());
    EXPECT_EQ(opener->opened[1], SupportSite().privacyPolicyUrl());
}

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
    EXPECT_TRUE(registered->opened.empty());
    ASSERT_EQ(injected->opened.size(), 2U);
    EXPECT_EQ(injected->opened[0], site.supportPageUrl());
    EXPECT_EQ(injected->opened[1], site.privacyPolicyUrl());

    state.setLinks(nullptr, site);
    state.openSupport(); // no opener: nothing to open through
    EXPECT_EQ(injected->opened.size(), 2U);
}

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
        ConnectionPageState state;
        state.snackBar()->setClock(clock);
        opener->answer = c.answer;
        state.setLinks(c.hasOpener ? opener : nullptr, site);
        (state.*c.action)();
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
    const std::optional<QString> entry = downloadPage(QSysInfo::productType());
    EXPECT_EQ(opener->opened[0], entry ? QUrl(*entry) : site.supportPageUrl());
}

TEST(StartupScreen, DotsUntilLoadedAndRetryAfterAFailure)
{
    ConnectionPageState state;
    QmlFixture fixture(QSize(640, 400));
    fixture.load(QStringLiteral("screens/connection/StartupScreen.qml"),
                 {{QStringLiteral("pageState"), QVariant::fromValue(&state)}});
    ASSERT_NE(fixture.root(), nullptr);
    EXPECT_TRUE(fixture.find(QStringLiteral("startupDots"))->isVisible());
    EXPECT_FALSE(fixture.find(QStringLiteral("startupFailure"))->isVisible());
    fixture.saveShot(QStringLiteral("startup-screen"));

    int retries = 0;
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
    EXPECT_FALSE(state.loadFailed());
    EXPECT_FALSE(state.startupDone());
    EXPECT_TRUE(fixture.find(QStringLiteral("startupDots"))->isVisible());
    state.modelLoaded();
    EXPECT_TRUE(state.startupDone());
}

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
    bar.show(QStringLiteral("before the clock"));
    vesk::test::drainEvents();
    EXPECT_FALSE(bar.shown()); // not wired yet: nothing to time it with
    bar.setClock(clock);

    bar.show(QStringLiteral("first"));
    EXPECT_FALSE(bar.shown()); // after the current turn
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("first"));
    bar.show(QStringLiteral("second"));
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("first"));
    clock->advance(2999);
    EXPECT_EQ(bar.text(), QStringLiteral("first"));
    clock->advance(1);
    EXPECT_EQ(bar.text(), QStringLiteral("second"));

    bar.show(QStringLiteral("urgent"), false, true);
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("urgent"));
    EXPECT_FALSE(bar.aboveFooter());
    bar.show(QStringLiteral("floating"), true);
    vesk::test::drainEvents();
    EXPECT_EQ(bar.text(), QStringLiteral("floating"));
    EXPECT_TRUE(bar.aboveFooter());
    // The replaced messages do not come back, and their timers do not cut the new one short.
    clock->advance(2999);
    EXPECT_EQ(bar.text(), QStringLiteral("floating"));
    clock->advance(1);
    EXPECT_FALSE(bar.shown());
    EXPECT_EQ(clock->pendingTimers(), 0U);
}
