// The Theremin page opened through the app navigator with the sensor inputs over the
// in-process messenger: the pad by mouse and touch, the pitch fill, the settings dialog and
// the tutorial pages, with screenshots into the gallery.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/apps/apps_catalog_model.h"
#include "screens/apps/theremin/theremin_page_state.h"
#include "support/qml_fixture.h"
#include "support/scripted_cv_stream_session.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QQmlError>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// Drives the Theremin page the way the app navigator presents it: a push request makes the fixture
// load the page's QML with the state it was handed, then give the item back through adopt. Sensor
// frames enter through an event sink captured when the application side starts listening on the
// depth channel. Code that takes its time from the manual clock advances only in settle, while QML
// animations run on real time, so the tests use both settle and qWait. A test calls open first,
// then sends input and compares the page state with items found by object name.
class ThereminPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reduced motion is shared by the whole process, so a value left by another test would
        // carry over; the tutorial test below switches it on midway.
        ReducedMotion::instance()->setReduced(false);
        // The first callback runs when the application side starts listening and keeps the sink
        // for hand(); the cancel callback does nothing, so a stored sink stays set.
        EventChannel(thereminDepthChannel, InProcessMessenger::platformSide(messenger))
            .setStreamHandler(EventStreamHandler{
                [this](ChannelValue, EventSink s) { sink = std::move(s); }, [](ChannelValue) {}});
        navigator.setSensorInputs(
            std::make_shared<InstrumentInputs>(InProcessMessenger::applicationSide(messenger)));
        navigator.setVisibility(&visibility);
        QObject::connect(&navigator, &AppNavigator::pushRequested, &navigator,
                         [this](const QUrl& url, AppPageState* state) {
                             EXPECT_TRUE(url.toString().endsWith(
                                 QStringLiteral("screens/apps/theremin/ThereminPage.qml")));
                             // Connected before the load below, so a QML warning raised while the
                             // page is being built fails the test too.
                             QObject::connect(&fixture.engine(), &QQmlEngine::warnings,
                                              &fixture.engine(), [](const QList<QQmlError>& w) {
                                                  for (const auto& e : w) {
                                                      ADD_FAILURE() << e.toString().toStdString();
                                                  }
                                              });
                             QQuickItem* page = fixture.load(
                                 QStringLiteral("screens/apps/theremin/ThereminPage.qml"),
                                 {{QStringLiteral("pageState"), QVariant::fromValue(state)}});
                             navigator.adopt(page, state);
                         });
    }
    void TearDown() override
    {
        // Closes the page while the fixture, clock and messenger still exist; the 1,000 ms are 100
        // steps of 10 ms, each followed by event processing, for whatever the closing leaves to
        // run.
        navigator.popTop();
        settle(1'000);
        ReducedMotion::instance()->setReduced(false);
    }

    // Returns null when the top state is of another type or there is none, so callers assert on
    // the result before using it.
    ThereminPageState* open()
    {
        EXPECT_TRUE(
            navigator.open(QString::fromLatin1(AppNavigator::theremin), session, drafts, clock));
        settle();
        return qobject_cast<ThereminPageState*>(navigator.top());
    }
    // Steps the manual clock by 10 ms and handles events after each step, so work started by one
    // step can run before the next. The default takes 5 steps; a value such as 55 rounds up to 6.
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
    }
    QQuickItem* item(const QString& name) const { return fixture.findInWindow(name); }
    // The fraction is of the item's own size, from its top left: {0.25, 0.25} in a 400 x 200 item
    // is (100, 50) before mapping to the scene. A missing item records a failure and gives (0, 0),
    // so the test goes on.
    QPointF scenePoint(const QString& name, QPointF fraction) const
    {
        QQuickItem* target = item(name);
        EXPECT_NE(target, nullptr) << name.toStdString();
        return target ? target->mapToScene(QPointF(target->width() * fraction.x(),
                                                   target->height() * fraction.y()))
                      : QPointF();
    }
    // Sends one frame of 864 two-byte values, 1,728 bytes, with the first 30 set to the depth and
    // the rest zero. The assertion needs the page to be listening already, and leaves only this
    // helper when it fails.
    void hand(uint16_t depth)
    {
        ASSERT_TRUE(sink);
        QByteArray bytes(864 * 2, '\0');
        for (int i = 0; i < 30; ++i) {
            // The byte order is fixed whatever the host uses: 280 is 0x0118 and is stored as 0x18,
            // 0x01.
            qToLittleEndian<uint16_t>(depth, bytes.data() + 2 * i);
        }
        sink->success(
            ChannelValue::list({ChannelValue::boolean(false), ChannelValue::bytes(bytes)}));
        settle();
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(&fixture.window(), k);
        settle(100);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::optional<EventSink> sink;
    SettableVisibility visibility;
    AppDrafts drafts;
    QmlFixture fixture{QSize(900, 500)};
    // Declared last, so it is destroyed first, while the visibility source it points to and the
    // fixture its push handler uses are still alive.
    AppNavigator navigator;
};

TEST_F(ThereminPageTest, TutorialPagesByKeysAndTaps)
{
    ThereminPageState* state = open();
    ASSERT_NE(state, nullptr);
    // No store on this platform: the first visit opens the tutorial.
    ASSERT_TRUE(state->tutorialVisible());
    // The panel fades in in real time.
    QTest::qWait(400);
    fixture.saveShot(QStringLiteral("theremin-tutorial-0"));
    ASSERT_NE(item(QStringLiteral("tutorialPagerPrompt")), nullptr);
    key(Qt::Key_Right);
    QQuickItem* art = item(QStringLiteral("theremin-tutorial-art-1"));
    ASSERT_NE(art, nullptr);
    EXPECT_FALSE(art->property("hands").toBool());
    QTest::qWait(400);
    fixture.saveShot(QStringLiteral("theremin-tutorial-1"));
    // The motion runs on the artwork pages.
    const double before = art->property("motion").toDouble();
    QTest::qWait(300);
    EXPECT_NE(art->property("motion").toDouble(), before);

    // A click near the left edge also goes forward, from page 1 to page 2; only the Left key goes
    // back here.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(10, 480));
    settle(100);
    art = item(QStringLiteral("theremin-tutorial-art-2"));
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(art->property("hands").toBool());
    // With reduced motion on, the artwork rests at a fixed position, so an exact value can be
    // expected whatever phase the animation had reached.
    ReducedMotion::instance()->setReduced(true);
    settle(100);
    EXPECT_DOUBLE_EQ(art->property("motion").toDouble(), 0.28);
    fixture.saveShot(QStringLiteral("theremin-tutorial-2"));
    key(Qt::Key_Left);
    EXPECT_NE(item(QStringLiteral("theremin-tutorial-art-1")), nullptr);
    // From page 1 the first press shows page 2, the last one, and the second goes past it, which
    // closes the tutorial.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_FALSE(state->tutorialVisible());
}

TEST_F(ThereminPageTest, PadByMouseAndTouchAndThePitchFill)
{
    ThereminPageState* state = open();
    ASSERT_NE(state, nullptr);
    state->closeTutorial();
    settle(400);
    // The 400 ms above passed only on the manual clock; this gives the real-time animations their
    // own 400 ms.
    QTest::qWait(400);
    EXPECT_EQ(state->player()->output(), ThereminOutput::live);

    // The right button does not move the pad.
    QTest::mousePress(&fixture.window(), Qt::RightButton, {},
                      scenePoint(QStringLiteral("theremin-xy"), {0.5, 0.5}).toPoint());
    QTest::mouseRelease(&fixture.window(), Qt::RightButton, {},
                        scenePoint(QStringLiteral("theremin-xy"), {0.5, 0.5}).toPoint());
    settle();
    EXPECT_EQ(state->pad(), QPointF(0, 0));
    QTest::mousePress(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("theremin-xy"), {0.25, 0.25}).toPoint());
    QTest::mouseMove(&fixture.window(),
                     scenePoint(QStringLiteral("theremin-xy"), {0.75, 0.25}).toPoint());
    QTest::mouseRelease(&fixture.window(), Qt::LeftButton, {},
                        scenePoint(QStringLiteral("theremin-xy"), {0.75, 0.25}).toPoint());
    settle();
    EXPECT_NEAR(state->pad().x(), 0.75, 0.01);
    // The pad's y grows upwards while scene y grows downwards, so a point 0.25 from the top reads
    // as 0.75. The tolerance covers rounding the scene point to whole pixels.
    EXPECT_NEAR(state->pad().y(), 0.75, 0.01);
    EXPECT_FALSE(state->activePointer());

    // Two fingers: the second one is ignored.
    // Registered with the window system for the whole run.
    static QPointingDevice* touch = QTest::createTouchDevice();
    // A touch sequence is sent when the temporary ends, so each statement is one event and also
    // lists the finger that is resting.
    QTest::touchEvent(&fixture.window(), touch)
        .press(0, scenePoint(QStringLiteral("theremin-xy"), {0.5, 0.5}).toPoint());
    QTest::touchEvent(&fixture.window(), touch)
        .stationary(0)
        .press(1, scenePoint(QStringLiteral("theremin-xy"), {0.9, 0.9}).toPoint());
    settle();
    EXPECT_NEAR(state->pad().x(), 0.5, 0.01);
    QTest::touchEvent(&fixture.window(), touch)
        .move(0, scenePoint(QStringLiteral("theremin-xy"), {0.6, 0.4}).toPoint())
        .stationary(1);
    QTest::touchEvent(&fixture.window(), touch)
        .release(0, scenePoint(QStringLiteral("theremin-xy"), {0.6, 0.4}).toPoint())
        .stationary(1);
    // The ignored finger lifts last, at (0.9, 0.9); the pad must still hold the first finger's
    // final point, (0.6, 0.4) from the top left, which reads as (0.6, 0.6).
    QTest::touchEvent(&fixture.window(), touch)
        .release(1, scenePoint(QStringLiteral("theremin-xy"), {0.9, 0.9}).toPoint());
    settle();
    EXPECT_NEAR(state->pad().x(), 0.6, 0.01);
    EXPECT_NEAR(state->pad().y(), 0.6, 0.01);

    hand(280);
    QQuickItem* fill = item(QStringLiteral("theremin-pitch-fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->height(),
                state->progress() * item(QStringLiteral("theremin-pitch"))->height(), 0.5);
    // Without this the comparison above would also pass with no progress and an empty fill.
    EXPECT_GT(fill->height(), 0);
    EXPECT_EQ(item(QStringLiteral("theremin-note"))->property("text").toString(),
              state->noteLabel());
    fixture.saveShot(QStringLiteral("theremin-pad"));

    // A double tap on the left half opens the settings.
    const QPoint left = scenePoint(QStringLiteral("theremin-pitch"), {0.5, 0.3}).toPoint();
    QTest::mouseDClick(&fixture.window(), Qt::LeftButton, {}, left);
    settle(400);
    // Searched for in the QObject tree, as a Qt Quick popup is not itself a visual item; it can
    // exist while closed, hence the separate check of its visibility.
    auto* dialog = fixture.root()->findChild<QObject*>(QStringLiteral("theremin-settings"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(item(QStringLiteral("theremin-smoothing-text"))->property("text").toString(),
              QStringLiteral("Smoothing  35%"));
    QTest::qWait(400);
    fixture.saveShot(QStringLiteral("theremin-settings"));
}

} // namespace
} // namespace vesk::test
