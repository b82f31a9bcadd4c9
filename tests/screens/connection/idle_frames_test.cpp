#include "screens/connection/app_window_fixture.h"
#include "screens/connection/connection_page_state.h"

#include <atomic>

using vesk::test::AppWindowTest;

namespace {

// Frames the window swaps while the event loop runs for `ms`.
int framesOver(QQuickWindow& window, int ms)
{
    std::atomic<int> frames = 0;
    // A threaded render loop would swap on its own thread.
    const auto counting = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; },
        Qt::DirectConnection);
    QTest::qWait(ms);
    QObject::disconnect(counting);
    return frames;
}

// Lets the last changes draw (a late update check, a loaded machine): waits, up to 12 s, for
// two quiet seconds. A screen that animates without end never gets them, and the measurement
// after it fails.
void settle(QQuickWindow& window)
{
    for (int waited = 0; waited < 12000 && framesOver(window, 2000) > 0; waited += 2000) {
    }
}

} // namespace

class IdleFramesTest : public AppWindowTest {
protected:
    // Connected to the simulated module, once the connect message's snack bar has gone.
    void connectAndSettle()
    {
        ASSERT_NO_FATAL_FAILURE(connectDemo());
        QQuickItem* snackBar = item(QStringLiteral("statusSnackBar"));
        ASSERT_TRUE(QTest::qWaitFor([snackBar] { return !snackBar->isVisible(); }, 5000));
    }
    vesk::MidiMonitorViewModel& monitor() { return *vm().midiMonitorObject(); }
};

TEST_F(IdleFramesTest, StaticScreensDrawNoFrame)
{
    ASSERT_NO_FATAL_FAILURE(waitForStartup());
    // The pointer rests on the page's background, hovering no control.
    QTest::mouseMove(&window(), QPoint(4, window().height() / 2));
    QTest::qWait(1000);
    // At the chooser the module turns in steps of 1/1008 turn over 42 s: 24 frames a second.
    const int turning = framesOver(window(), 2000);
    EXPECT_GT(turning, 0) << "the showcase turns";
    EXPECT_LE(turning, 2 * 24 + 2) << "one frame per turntable step";

    ASSERT_NO_FATAL_FAILURE(connectAndSettle());
    // The simulated module's MIDI activity changes every 450 ms; held still, the monitor goes on
    // polling it and the model's activity badges show it, unchanged.
    ASSERT_TRUE(vesk::test::holdActivity(*clock, monitor(), 5000)) << "the demo's MIDI activity";
    settle(window());
    ASSERT_TRUE(monitor().running());
    ASSERT_NE(monitor().midiActivity(), 0);
    EXPECT_NE(item(QStringLiteral("model-midi-activity")), nullptr) << "the badges are shown";
    EXPECT_EQ(framesOver(window(), 2000), 0) << "connected, the MIDI activity unchanged";
    EXPECT_TRUE(monitor().running()) << "polled all along";
}

TEST_F(IdleFramesTest, CoveredConnectionPageDrawsNothing)
{
    ASSERT_NO_FATAL_FAILURE(connectAndSettle());
    QQuickItem* page = item(QStringLiteral("connectionPage"));
    ASSERT_NE(page, nullptr);
    auto* pageState = page->property("pageState").value<vesk::ConnectionPageState*>();
    ASSERT_NE(pageState, nullptr);
    // The demo's activity goes on changing beneath the app page.
    ASSERT_TRUE(QTest::qWaitFor([this] { return monitor().running(); }, 5000));
    ASSERT_TRUE(pageState->openApp(QString::fromLatin1(vesk::AppNavigator::euclidean)));
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->isVisible(); }, 5000))
        << "the covered page is not drawn";
    EXPECT_FALSE(monitor().running()) << "nothing polls beneath the app page";
    settle(window());
    EXPECT_EQ(framesOver(window(), 2000), 0) << "the stopped Euclidean page over the connection";

    // Uncovered, the page polls again.
    pageState->appNavigator()->popTop();
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return monitor().running(); }, 5000));
}
