// The Orbit page opened through the app navigator with the sensor inputs over the in-process
// messenger: the guide, the gate by mouse and touch, the ripple, Reset and the status line,
// with screenshots into the gallery.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/apps/apps_catalog_model.h"
#include "screens/apps/orbit/orbit_page_state.h"
#include "screens/apps/sensor_page_fixture.h"
#include "support/app/simulated_cv_session.h"
#include "support/qml_fixture.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QQmlError>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::test {
namespace {

// Opens the real QML page through the navigator and works it with window events, then compares
// three things: the page state, properties of the QML items and the frames written to the CV
// session. A test calls open() first, closes the guide because it blocks presses, and only then
// streams samples and presses the gate surface. Samples and timeouts follow the manual clock,
// while rendering and the ripple need real time, hence the QTest::qWait() calls before
// screenshots.
constexpr double half = 0.7071067811865476;

class OrbitPageTest : public SensorPageTest<OrbitPageState> {
protected:
    // Tells the shared sensor fixture which channel to serve, which app to open, which input it
    // needs and which QML file is the page.
    OrbitPageTest()
        : SensorPageTest({orbitMotionChannel, AppNavigator::orbit, InstrumentInput::orbit,
                          QStringLiteral("screens/apps/orbit/OrbitPage.qml")})
    {}
    // Samples every 10 ms, seen from the held landscape pose as `q`.
    void stream(OrbitPageState* state, const OrbitRotation& q, int64_t ms)
    {
        // Turns the wanted view `q` into the raw sample the sensor would report. It is the same
        // for the whole run, so it is computed once.
        const OrbitRotation l = landscapeRotation(OrbitLandscape::left);
        const OrbitRotation sample = multiply(multiply(l, q), conjugate(l));
        for (int64_t t = 0; t < ms; t += 10) {
            // The sample's timestamp in seconds moves by the same 10 ms as the clock below. It is
            // a member, so it keeps rising over several stream() calls in one test.
            time += 0.01;
            sink->success(ChannelValue::list(
                {ChannelValue::floating(sample.x), ChannelValue::floating(sample.y),
                 ChannelValue::floating(sample.z), ChannelValue::floating(sample.w),
                 ChannelValue::floating(time), ChannelValue::boolean(true)}));
            clock->advance(10);
            // Delivers the sample and any timer work before frame(), so that the frame can show
            // the newest pose.
            QCoreApplication::processEvents();
            state->frame();
        }
    }
    int gateSent() const
    {
        const auto writes = session->requestsOf(CvRequestKind::write);
        // -1 means nothing was written yet, so a test that expects 0 also proves that a frame with
        // the gate off was sent. Entry 6 of a frame carries the gate.
        return writes.empty() ? -1 : int(writes.back().frames.front()[6]);
    }

    double time = 1.0;
};

TEST_F(OrbitPageTest, TheGuideBlocksPressesAndTheRestViewWaitsForMotion)
{
    OrbitPageState* state = open();
    ASSERT_NE(state, nullptr);
    // No store on this platform: the first visit shows the guide.
    ASSERT_TRUE(state->guideOpen());
    QQuickItem* guide = item(QStringLiteral("orbit-guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_LE(item(QStringLiteral("orbit-guide-prompt"))->width(), 480);
    EXPECT_EQ(item(QStringLiteral("orbit-guide-text"))->property("text").toString(),
              OrbitPageState::guideText());
    fixture.saveShot(QStringLiteral("orbit-guide"));
    // The window stays at this size for the rest of the test, which is why the later screenshot is
    // also named small.
    resize(QSize(800, 560));
    fixture.saveShot(QStringLiteral("orbit-guide-small"));

    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("orbit-gate-surface"), {0.3, 0.7}));
    settle();
    EXPECT_TRUE(state->pointers().empty());
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("orbit-guide-finish"), {0.5, 0.5}));
    settle();
    EXPECT_FALSE(state->guideOpen());
    EXPECT_FALSE(guide->isVisible());

    // No producer answers: after about a second the status line says so.
    QQuickItem* status = item(QStringLiteral("orbit-status"));
    QQuickItem* reset = item(QStringLiteral("orbit-reset"));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(status->isVisible());
    // Just past the limit of about one second. No sample is sent in this test, so the page must
    // report missing motion.
    settle(1'100);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Motion unavailable"));
    EXPECT_TRUE(status->isVisible());
    // Without a sample there is no pose to take as the new reference.
    EXPECT_FALSE(reset->isEnabled());
    // settle() does not give the window real time to draw, so this waits before the screenshot.
    QTest::qWait(50);
    fixture.saveShot(QStringLiteral("orbit-unavailable-small"));

    // The help button brings the guide back.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("orbit-tutorial-help"), {0.5, 0.5}));
    settle();
    EXPECT_TRUE(state->guideOpen());
    // Escape is a second way out of the guide, beside its finish button.
    QTest::keyClick(&fixture.window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(state->guideOpen());
}

TEST_F(OrbitPageTest, ATurnFillsTheRingAndPressesOpenTheGate)
{
    OrbitPageState* state = open();
    ASSERT_NE(state, nullptr);
    state->closeGuide();
    settle();
    // The page subscribes as it opens, and stream() dereferences the sink unchecked.
    ASSERT_TRUE(sink);
    QQuickItem* reset = item(QStringLiteral("orbit-reset"));
    EXPECT_FALSE(reset->isEnabled());
    stream(state, OrbitRotation::identity(), 100);
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(state->player()->output(), OrbitOutput::live);
    QTest::qWait(50);
    fixture.saveShot(QStringLiteral("orbit-rest"));

    stream(state, {half, 0, 0, half}, 400);
    QQuickItem* sphere = item(QStringLiteral("orbit-sphere"));
    ASSERT_NE(sphere, nullptr);
    const QVector4D shown = sphere->property("rotation").value<QVector4D>();
    // QVector4D holds floats, so the value cannot equal the double `half` exactly.
    EXPECT_NEAR(shown.x(), half, 1e-4);
    EXPECT_NEAR(shown.w(), half, 1e-4);
    QTest::qWait(50);
    fixture.saveShot(QStringLiteral("orbit-quarter-turn"));

    // A right-button press sends no gate.
    const QPoint point = scenePoint(QStringLiteral("orbit-gate-surface"), {0.2, 0.6});
    QTest::mousePress(&fixture.window(), Qt::RightButton, {}, point);
    settle();
    // Streaming has already caused writes, so this is a real zero and not the -1 for no write.
    EXPECT_EQ(gateSent(), 0);
    QTest::mouseRelease(&fixture.window(), Qt::RightButton, {}, point);
    // At 1.0 the ripple is over and nothing is drawn, so the right button must not have started
    // one.
    EXPECT_DOUBLE_EQ(fixture.root()->property("hitWave").toDouble(), 1.0);

    // Two fingers; the gate stays on until the last one lifts.
    static QPointingDevice* touch = QTest::createTouchDevice();
    // The temporary sequence sends its event when the statement ends, so the press has happened
    // before the next check. No settle() comes between, as the ripple would move on.
    QTest::touchEvent(&fixture.window(), touch).press(0, point);
    // The ripple starts with the press.
    EXPECT_LT(fixture.root()->property("hitWave").toDouble(), 0.5);
    // A touch event lists every finger on the surface, so the one that stays down must be named as
    // stationary.
    QTest::touchEvent(&fixture.window(), touch).stationary(0).press(1, point + QPoint(200, 0));
    settle();
    EXPECT_EQ(gateSent(), 5000);
    // Lets the ripple run for a moment in real time so that the screenshot catches it part of the
    // way out.
    QTest::qWait(120);
    fixture.saveShot(QStringLiteral("orbit-press-ripple"));
    QTest::touchEvent(&fixture.window(), touch).release(0, point).stationary(1);
    settle();
    // Finger 1 is still down, so lifting finger 0 must not close the gate.
    EXPECT_EQ(gateSent(), 5000);
    QTest::touchEvent(&fixture.window(), touch).release(1, point + QPoint(200, 0));
    settle();
    EXPECT_EQ(gateSent(), 0);

    // The mouse's primary button is a pointer of its own.
    QTest::mousePress(&fixture.window(), Qt::LeftButton, {}, point);
    settle();
    EXPECT_EQ(gateSent(), 5000);
    QTest::mouseRelease(&fixture.window(), Qt::LeftButton, {}, point);
    settle();
    EXPECT_EQ(gateSent(), 0);

    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("orbit-reset"), {0.5, 0.5}));
    settle();
    EXPECT_EQ(state->display(), OrbitRotation::identity());
    // The components 0 and 1 are exact in float, so here an exact comparison works. The reset
    // reaches the sphere without a frame() call from the test.
    EXPECT_EQ(sphere->property("rotation").value<QVector4D>(), QVector4D(0, 0, 0, 1));
}

TEST_F(OrbitPageTest, PlaysTheSimulatedModuleAndReleasesItOnThePop)
{
    SimulatedCvSession stack(2'000'000);
    // Must happen before open(): the page, stream() and the simulated module have to share one
    // clock, or the samples would advance a time the module does not see.
    clock = stack.clock;
    OrbitPageState* state = open(stack.recorder);
    ASSERT_NE(state, nullptr);
    state->closeGuide();
    ASSERT_TRUE(sink);
    stream(state, OrbitRotation::identity(), 100);
    stream(state, {half, 0, 0, half}, 400);
    // The button stays down through the stream and the pop, so the page is closed while its gate
    // is on.
    QTest::mousePress(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("orbit-gate-surface"), {0.5, 0.5}));
    stream(state, {half, 0, 0, half}, 100);
    ASSERT_FALSE(stack.recorder->writes().empty());
    // The quarter turn about x fills the first two entries and the held press the last two; the
    // four between stay at 0.
    EXPECT_EQ(stack.recorder->writes().back().frames[0],
              (std::vector<int64_t>{5000, 5000, 0, 0, 0, 0, 5000, 5000}));
    EXPECT_TRUE(stack.recorder->refusals().empty());
    EXPECT_EQ(stack.recorder->failures(), 0);

    navigator.popTop();
    settle(200);
    // Asks the simulated session itself instead of the recorder. The clock is passed along so that
    // the request can complete in virtual time.
    const auto status = runTask(stack.session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
    // Ends the press only now, after the lease check, so the release cannot be what freed the
    // outputs.
    QTest::mouseRelease(&fixture.window(), Qt::LeftButton, {},
                        scenePoint(QStringLiteral("orbit-gate-surface"), {0.5, 0.5}));
}

} // namespace
} // namespace vesk::test
