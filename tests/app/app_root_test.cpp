#include "app/responsive_scale.h"
#include "app/root_fixture.h"

#include "core/device_session/device_session.h"
#include "support/run_task.h"

using namespace vesk;
using vesk::test::RootTest;

namespace {

QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

TEST_F(RootTest, WindowIsTheApplicationsOwn)
{
    EXPECT_EQ(window().title(), QStringLiteral("Vesk Control"));
    EXPECT_EQ(window().size(), QSize(1000, 700));
    // No connection is opened at start: the chooser is shown.
    EXPECT_FALSE(vm().connected());
    EXPECT_EQ(vm().method(), std::nullopt);
    EXPECT_TRUE(page().startupDone());
    EXPECT_THROW(app->state().attach(&window()), StateError);
}

TEST_F(RootTest, DemoConnectsDisconnectsAndConnectsAgainWithItsStateKept)
{
    EXPECT_EQ(textOf(item(QStringLiteral("chooserTitle"))),
              QStringLiteral("Connect your module via..."));
    ASSERT_NE(item(QStringLiteral("footer")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("footer"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("appBarActions"))->isVisible());
    shot(QStringLiteral("root-chooser"));

    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    settle(400);
    EXPECT_TRUE(vm().demo());
    EXPECT_TRUE(item(QStringLiteral("management-view"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("connection-view"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("footer"))->isVisible());
    EXPECT_EQ(page().badgeTooltip(), vm().connectionLabel() + QStringLiteral(" · Connected"));
    EXPECT_EQ(page().badgeAccessibleName(), vm().connectionLabel() + QStringLiteral(" connected"));
    EXPECT_EQ(page().badgeIcon(), QStringLiteral("science"));
    // 1000 wide is a wide app bar: the label and the labelled Disconnect button.
    EXPECT_EQ(textOf(item(QStringLiteral("connectionBadgeLabel"))), vm().connectionLabel());
    EXPECT_TRUE(item(QStringLiteral("disconnect"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("disconnectIcon"))->isVisible());
    // The simulated module answers as a USB device.
    auto* snack = page().snackBar();
    ASSERT_TRUE(waitFor([&] { return snack->shown(); }, 500));
    EXPECT_EQ(snack->text(), QStringLiteral("Module connected as USB Device."));
    EXPECT_EQ(textOf(item(QStringLiteral("statusSnackBarText"))),
              QStringLiteral("Module connected as USB Device."));
    shot(QStringLiteral("root-connected-demo"));
    // Gone after 3 s; later polls with the same role say nothing.
    settle(3100);
    EXPECT_FALSE(snack->shown());
    settle(2500);
    EXPECT_FALSE(snack->shown());

    // Leave a change on the simulated module.
    const std::shared_ptr<DeviceSession> session = vm().session();
    ASSERT_NE(session, nullptr);
    const ConfigSnapshot before = vesk::test::runTask(session->readConfig(), *clock);
    vesk::test::runTask(session->writeInternalBpm(97, before.revision), *clock);

    click(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&] { return !vm().connected() && !vm().busy(); }));
    settle(100);
    EXPECT_TRUE(item(QStringLiteral("connection-view"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("management-view"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("footer"))->isVisible());

    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    const ConfigSnapshot after = vesk::test::runTask(vm().session()->readConfig(), *clock);
    EXPECT_EQ(after.internalBpm, 97);
    // A new connection tells the role again.
    ASSERT_TRUE(waitFor([&] { return snack->shown(); }, 500));
    EXPECT_EQ(snack->text(), QStringLiteral("Module connected as USB Device."));
}

TEST_F(RootTest, WindowVisibilityDrivesTheForegroundAndStopsPollingWhileHidden)
{
    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); }));
    settle(3500); // past the snack bar
    EXPECT_TRUE(vm().foreground());
    EXPECT_GT(clock->pendingTimers(), 0U); // the status poll
    // The app pages follow the same visibility and get the sensor inputs.
    AppNavigator* apps = page().appNavigator();
    EXPECT_NE(apps->sensorInputs(), nullptr);
    ASSERT_NE(apps->visibility(), nullptr);
    EXPECT_FALSE(apps->visibility()->isHidden());

    window().hide();
    ASSERT_TRUE(waitFor([&] { return !vm().foreground(); }, 200));
    EXPECT_TRUE(apps->visibility()->isHidden());
    settle(5000);
    EXPECT_EQ(clock->pendingTimers(), 0U) << "work is scheduled while hidden";
    EXPECT_TRUE(vm().connected());

    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(waitFor([&] { return vm().foreground(); }, 200));
    settle(100);
    EXPECT_GT(clock->pendingTimers(), 0U);
    EXPECT_TRUE(vm().connected());
}

// A page pushed after the window changed size covers the whole window, as the connection page
// under it does: both are laid out at the scale's layout size.
TEST_F(RootTest, AppPagePushedAfterAResizeFillsTheWindow)
{
    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); }));
    settle(100);
    auto* scale = qobject_cast<ResponsiveScale*>(item(QStringLiteral("responsiveScale")));
    ASSERT_NE(scale, nullptr);
    QQuickItem* stack = item(QStringLiteral("appStack"));
    ASSERT_NE(stack, nullptr);

    // Sizes compared as text, so a failure reads as sizes.
    const auto text = [](QSizeF size) {
        return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString();
    };
    for (const QSize size : {QSize(800, 560), QSize(1300, 910)}) {
        SCOPED_TRACE(size.width());
        window().resize(size);
        ASSERT_TRUE(waitFor([&] { return scale->size() == QSizeF(size); }, 5000));
        settle(100);
        const std::string layout = text(scale->layoutSize());
        EXPECT_EQ(text(stack->size()), layout);
        EXPECT_EQ(text(item(QStringLiteral("connectionPage"))->size()), layout);

        ASSERT_TRUE(page().openApp(QString::fromLatin1(AppNavigator::sketch)));
        settle(100);
        AppNavigator* apps = page().appNavigator();
        ASSERT_EQ(apps->depth(), 1);
        QQuickItem* top = stack->property("currentItem").value<QQuickItem*>();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(text(top->size()), layout);
        apps->popTop();
        settle(100);
        ASSERT_EQ(apps->depth(), 0);
    }
}

TEST_F(RootTest, UpdateCheckRunsAfterTheFirstFrame)
{
    // The window has drawn a frame in SetUp: one automatic check ran (and failed, offline).
    ASSERT_TRUE(waitFor([&] { return fetches > 0 && !vm().updateCheckRunning(); }, 5000));
    EXPECT_EQ(fetches, 1);
    // More frames do not check again.
    window().update();
    settle(200);
    EXPECT_EQ(fetches, 1);
}

TEST_F(RootTest, BluetoothOptionScansAndListsModulesAsVeskBle)
{
    central->alreadyConnected = {QStringLiteral("module-one")};
    click(QStringLiteral("connection-option-ConnectionMethod.bluetooth"));
    ASSERT_TRUE(waitFor([&] { return vm().scanning(); }, 500));
    EXPECT_EQ(vm().method(), ConnectionMethod::bluetooth);
    ASSERT_TRUE(waitFor([&] { return !vm().deviceIds().isEmpty(); }, 2000));
    settle(300);
    const QString id = vm().deviceIds().first();
    EXPECT_EQ(id, QStringLiteral("module-one"));
    QQuickItem* row = item(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(page().deviceTitle(), QStringLiteral("Vesk BLE"));
    EXPECT_EQ(textOf(item(QStringLiteral("connect-") + id)), QStringLiteral("Connect"));
    EXPECT_EQ(textOf(item(QStringLiteral("connection-details-ConnectionMethod.bluetooth-action"))),
              QStringLiteral("Stop scanning"));
    shot(QStringLiteral("root-bluetooth-list"));

    // The same option again collapses it and empties the list.
    click(QStringLiteral("connection-option-ConnectionMethod.bluetooth"));
    ASSERT_TRUE(waitFor([&] { return !vm().method().has_value() && !vm().scanning(); }, 500));
    EXPECT_TRUE(vm().deviceIds().isEmpty());
}
