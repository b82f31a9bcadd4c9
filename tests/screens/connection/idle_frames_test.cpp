#include "screens/connection/app_window_fixture.h"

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

using IdleFramesTest = AppWindowTest;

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

    ASSERT_NO_FATAL_FAILURE(connectDemo());
    // The status polls keep running; only the connect message's snack bar is let go first.
    QQuickItem* snackBar = item(QStringLiteral("statusSnackBar"));
    ASSERT_TRUE(QTest::qWaitFor([snackBar] { return !snackBar->isVisible(); }, 5000));
    // The simulated module's MIDI activity changes every 450 ms, and the model's activity
    // badges draw it; with the monitor reading nothing the page stands still.
    vm().midiMonitorObject()->setActive(false);
    vm().midiMonitorObject()->stopActivity();
    settle(window());
    EXPECT_EQ(framesOver(window(), 2000), 0) << "connected to the simulated module";
}
