// The Flute page opened through the apps catalog (all four inputs available) and through the
// app navigator, with the breath source over the in-process messenger: holes by mouse and
// touch, the banner, the ripples, the dialogs and the tutorial, with screenshots into the
// gallery.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/apps/flute/flute_page_state.h"
#include "screens/apps/flute/flute_painters.h"
#include "screens/apps/flute/flute_surface.h"
#include "support/qml_fixture.h"
#include "support/scripted_cv_stream_session.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointingDevice>
#include <QQmlError>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// Registered with the window system for the whole run.
QPointingDevice* touchDevice()
{
    // Created on the first call rather than at static initialization, since Qt's input devices
    // need a running application. Later tests share it, so a finger left down in one would still
    // be down in the next.
    static QPointingDevice* touch = QTest::createTouchDevice();
    return touch;
}

// Opens the real page as the application does: the navigator asks for a push, the handler in SetUp
// loads the QML and hands the page back. Two kinds of time run here. settle() moves the virtual
// clock behind the session and page state, while QTest::qWait lets Qt's own animations and frames
// pass in real time.
class FlutePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is one object for the whole process, so it is put back both here and in
        // TearDown; a test that turns it on would otherwise change the ones after it.
        ReducedMotion::instance()->setReduced(false);
        EventChannel(fluteBreathChannel, InProcessMessenger::platformSide(messenger))
            .setStreamHandler(EventStreamHandler{[this](ChannelValue, EventSink s) {
                                                     ++listens;
                                                     sink = std::move(s);
                                                 },
                                                 [](ChannelValue) {}});
        // Inputs and visibility are given to the navigator before a page is opened.
        navigator.setSensorInputs(
            std::make_shared<InstrumentInputs>(InProcessMessenger::applicationSide(messenger)));
        navigator.setVisibility(&visibility);
        // Any QML warning, such as a failed binding, fails the test that caused it.
        QObject::connect(&fixture.engine(), &QQmlEngine::warnings, &fixture.engine(),
                         [](const QList<QQmlError>& warnings) {
                             for (const auto& e : warnings) {
                                 ADD_FAILURE() << e.toString().toStdString();
                             }
                         });
        // Both ends live on one thread, so the connection is direct: the page is loaded and
        // adopted while the navigator is still emitting the signal.
        QObject::connect(
            &navigator, &AppNavigator::pushRequested, &navigator,
            [this](const QUrl& url, AppPageState* state) {
                EXPECT_TRUE(
                    url.toString().endsWith(QStringLiteral("screens/apps/flute/FlutePage.qml")));
                // The state goes in as an initial property, so bindings on pageState have it from
                // their first evaluation.
                QQuickItem* page = fixture.load(
                    pageSource, {{QStringLiteral("pageState"), QVariant::fromValue(state)}});
                navigator.adopt(page, state);
            });
    }
    void TearDown() override
    {
        // Also runs when the test has already gone back and the navigator is empty.
        navigator.popTop();
        // Virtual time first, for the player to go silent and release its lease, then real time
        // for what Qt still has to finish.
        settle(1'000);
        QTest::qWait(100);
        ReducedMotion::instance()->setReduced(false);
    }

    // Returns null when the top page is not a flute page, so callers assert on the result. The
    // tutorial is open at this point, and neither input nor output has started.
    FlutePageState* open()
    {
        EXPECT_TRUE(
            navigator.open(QString::fromLatin1(AppNavigator::flute), session, drafts, clock));
        settle();
        return qobject_cast<FlutePageState*>(navigator.top());
    }
    // Opened, past the first visit's tutorial, with the output live.
    FlutePageState* openPlaying()
    {
        // The state is checked because a failed expectation in open() does not stop the test.
        FlutePageState* state = open();
        if (state) {
            state->dismissTutorial();
            // Virtual time for the claim to go through, which the check below relies on; the real
            // wait that follows does not move this clock.
            settle(400);
            QTest::qWait(400); // the panel fades out in real time
            EXPECT_EQ(state->player()->output(), FluteOutput::live);
        }
        return state;
    }
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
    }
    // The state sent is ready, the one that lets a level through. The page must be listening
    // already, or there is no sink.
    void breath(double level)
    {
        ASSERT_TRUE(sink);
        sink->success(ChannelValue::list(
            {ChannelValue::floating(level), ChannelValue::text(QStringLiteral("ready"))}));
        settle();
    }
    QQuickItem* item(const QString& name) const { return fixture.findInWindow(name); }
    // The point is given as a fraction of the hole's own size, so it holds for any window size,
    // and mapping to the scene takes in any scale above the item. Fractions outside 0 to 1 land
    // beside the hole: -0.02 is just left of its edge. A missing hole fails the test and gives the
    // origin.
    QPoint holePoint(int hole, QPointF fraction = {0.5, 0.5}) const
    {
        QQuickItem* target = item(QStringLiteral("flute-hole-") + QString::number(hole));
        EXPECT_NE(target, nullptr) << hole;
        return target ? target
                            ->mapToScene(QPointF(target->width() * fraction.x(),
                                                 target->height() * fraction.y()))
                            .toPoint()
                      : QPoint();
    }
    // Clicks the centre of the item through the window, so the event takes the same route as a
    // user's. An item covered by another or scrolled out of view would not receive it.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QTest::mouseClick(
            &fixture.window(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle(100);
    }
    // Keys go to the window and from there to the item with focus, so this also relies on the page
    // or tutorial having taken it.
    void key(Qt::Key k)
    {
        QTest::keyClick(&fixture.window(), k);
        settle(100);
    }
    // Reads the state that assistive technology is given, not the page's own mask. A hole without
    // an item or an accessible node reads as unchecked.
    bool holeChecked(int hole) const
    {
        QQuickItem* target = item(QStringLiteral("flute-hole-") + QString::number(hole));
        QAccessibleInterface* node =
            target ? QAccessible::queryAccessibleInterface(target) : nullptr;
        return node && node->state().checked;
    }

    // Either the path of the page or QML text that wraps it. A test that wants another one must
    // set it before opening, as it is read when the push is requested.
    QString pageSource = QStringLiteral("screens/apps/flute/FlutePage.qml");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::optional<EventSink> sink;
    int listens = 0;
    SettableVisibility visibility;
    AppDrafts drafts;
    QmlFixture fixture{QSize(1000, 700)};
    // Declared last, so it is destroyed before the window, clock and visibility that it and its
    // push handler use.
    AppNavigator navigator;
};

TEST_F(FlutePageTest, OpensFromTheCatalogsCardWithAllFourInputs)
{
    // The catalog gets a window of its own, so that the page later opened in the fixture's window
    // does not replace it.
    QmlFixture catalogWindow(QSize(640, 900));
    QQuickItem* catalog =
        catalogWindow.load(QStringLiteral("screens/apps/AppsCatalog.qml"),
                           {{QStringLiteral("hasSession"), true},
                            {QStringLiteral("availableInputs"),
                             QStringList{QStringLiteral("flute"), QStringLiteral("theremin"),
                                         QStringLiteral("orbit"), QStringLiteral("shaker")}}},
                           false);
    ASSERT_NE(catalog, nullptr);
    catalog->setWidth(600);
    settle();
    QQuickItem* card = catalogWindow.findInWindow(QStringLiteral("app-card-Flute"));
    ASSERT_NE(card, nullptr);
    // The signal is declared in QML and has no C++ member pointer, hence the string form.
    QSignalSpy spy(catalog, SIGNAL(openRequested(QString)));
    QTest::mouseClick(&catalogWindow.window(), Qt::LeftButton, {},
                      card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
    settle();
    ASSERT_EQ(spy.size(), 1);
    const QString requested = spy.at(0).at(0).toString();
    EXPECT_EQ(requested, QStringLiteral("flute"));
    // The id goes to the navigator just as the card emitted it, which ties the catalog's name for
    // the app to the navigator's.
    ASSERT_TRUE(navigator.open(requested, session, drafts, clock));
    settle();
    auto* state = qobject_cast<FlutePageState*>(navigator.top());
    ASSERT_NE(state, nullptr);
    // The page must show the very object the navigator holds, or the checks on the state would say
    // nothing about the page.
    EXPECT_EQ(item(QStringLiteral("flutePage"))->property("pageState").value<FlutePageState*>(),
              state);
    // The first visit opens the tutorial and starts nothing.
    EXPECT_TRUE(state->tutorialOpen());
    EXPECT_EQ(listens, 0);
    state->dismissTutorial();
    settle();
    EXPECT_EQ(listens, 1);
    EXPECT_EQ(state->player()->output(), FluteOutput::live);
    EXPECT_EQ(item(QStringLiteral("flute-banner-text"))->property("text").toString(),
              QStringLiteral("Waiting for microphone\u2026"));

    // Back: the page goes, and the lease with it.
    click(QStringLiteral("app-back"));
    // The click has settled for 100 ms only; the player needs longer to send its silence and
    // release the lease.
    settle(1'000);
    EXPECT_EQ(navigator.depth(), 0);
    EXPECT_EQ(session->heldLease(), 0);
}

TEST_F(FlutePageTest, TutorialPagesByKeysAndTaps)
{
    FlutePageState* state = open();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->tutorialOpen());
    QTest::qWait(400); // the panel fades in in real time
    ASSERT_NE(item(QStringLiteral("tutorialPagerPrompt")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("tutorialPagerPrompt"))->isVisible());
    fixture.saveShot(QStringLiteral("flute-tutorial-0"));

    key(Qt::Key_Right);
    QQuickItem* art = item(QStringLiteral("flute-tutorial-art-1"));
    ASSERT_NE(art, nullptr);
    // The first artwork is still: nobody blows, and the air rests at 0.25.
    EXPECT_FALSE(art->property("blowing").toBool());
    EXPECT_DOUBLE_EQ(art->property("air").toDouble(), 0.25);
    QTest::qWait(300);
    fixture.saveShot(QStringLiteral("flute-tutorial-1"));

    // A tap outside the artwork pages on; the air moves on page 2.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(20, 680));
    settle(100);
    art = item(QStringLiteral("flute-tutorial-art-2"));
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(art->property("blowing").toBool());
    const double before = art->property("air").toDouble();
    // Real time, because the animation does not follow the manual clock.
    QTest::qWait(300);
    EXPECT_NE(art->property("air").toDouble(), before);
    fixture.saveShot(QStringLiteral("flute-tutorial-2"));
    ReducedMotion::instance()->setReduced(true);
    settle(100);
    // Reduced motion does not freeze the air where it was but returns it to the resting 0.25.
    EXPECT_DOUBLE_EQ(art->property("air").toDouble(), 0.25);

    key(Qt::Key_Left);
    EXPECT_NE(item(QStringLiteral("flute-tutorial-art-1")), nullptr);
    key(Qt::Key_Right);
    // Paging back and forth leaves the tutorial open, so the input has still not started.
    EXPECT_EQ(listens, 0);
    // Right on page 2 closes it and starts the input.
    key(Qt::Key_Right);
    EXPECT_FALSE(state->tutorialOpen());
    EXPECT_EQ(listens, 1);

    // The help button opens it again; Escape closes it at once.
    click(QStringLiteral("flute-tutorial-help"));
    EXPECT_TRUE(state->tutorialOpen());
    EXPECT_FALSE(state->listening());
    key(Qt::Key_Escape);
    EXPECT_FALSE(state->tutorialOpen());
    // The second listen: closing with Escape resumes the input just as paging past the end does.
    EXPECT_EQ(listens, 2);
}

TEST_F(FlutePageTest, HolesByMouseAndTouchWithTheBannerAndRipples)
{
    FlutePageState* state = openPlaying();
    ASSERT_NE(state, nullptr);
    auto* surface = qobject_cast<FluteSurface*>(item(QStringLiteral("flute-surface")));
    ASSERT_NE(surface, nullptr);
    // The holes stand as the surface lays them out.
    for (int i = 0; i < 4; ++i) {
        QQuickItem* hole = item(QStringLiteral("flute-hole-") + QString::number(i));
        ASSERT_NE(hole, nullptr);
        // The hole items and the surface must agree exactly, as the surface decides by its own
        // layout which hole a pointer is on.
        EXPECT_EQ(QRectF(hole->x(), hole->y(), hole->width(), hole->height()),
                  fluteHoleRect(i, surface->size()));
    }
    fixture.saveShot(QStringLiteral("flute-open-banner"));

    // Only the primary button closes a hole.
    QTest::mousePress(&fixture.window(), Qt::RightButton, {}, holePoint(1));
    EXPECT_EQ(state->holes(), 0);
    QTest::mouseRelease(&fixture.window(), Qt::RightButton, {}, holePoint(1));
    QTest::mousePress(&fixture.window(), Qt::LeftButton, {}, holePoint(1));
    settle();
    // Holes count from 0 here and each is one bit: hole 1 gives 2, hole 2 gives 4.
    EXPECT_EQ(state->holes(), 2);
    EXPECT_TRUE(holeChecked(1));
    EXPECT_FALSE(holeChecked(0));
    // Sliding off onto the next hole moves the closed hole along.
    QTest::mouseMove(&fixture.window(), holePoint(2));
    // 4 and not 6: the hole the pointer has left opens as the next one closes.
    EXPECT_EQ(state->holes(), 4);
    QTest::mouseRelease(&fixture.window(), Qt::LeftButton, {}, holePoint(2));
    EXPECT_EQ(state->holes(), 0);

    QPointingDevice* touch = touchDevice();
    QTest::touchEvent(&fixture.window(), touch).press(0, holePoint(0));
    // The finger already down is listed as stationary, so that the event carries both contacts.
    // Holes 0 and 2 give 1 + 4 = 5.
    QTest::touchEvent(&fixture.window(), touch).stationary(0).press(1, holePoint(2));
    EXPECT_EQ(state->holes(), 5);
    // The voice that the player reads must have the same mask as the page.
    EXPECT_EQ(state->voice()->holes, 5);
    breath(0.8);
    EXPECT_EQ(item(QStringLiteral("flute-banner-text"))->property("text").toString(), QString());
    EXPECT_FALSE(item(QStringLiteral("flute-banner"))->isVisible());
    // The rings run on real frames.
    auto* ripples = qobject_cast<RipplePainter*>(item(QStringLiteral("flute-ripples")));
    ASSERT_NE(ripples, nullptr);
    EXPECT_TRUE(ripples->active());
    // Rings are added frame by frame, so the test waits for a count instead of a fixed time, with
    // 5 seconds as the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ripples->ringCount() > 2; }, 5'000));
    fixture.saveShot(QStringLiteral("flute-closed-ripples"));

    // Lifting finger 0 takes away bit 0 alone; finger 1 still holds hole 2.
    QTest::touchEvent(&fixture.window(), touch).release(0, holePoint(0)).stationary(1);
    EXPECT_EQ(state->holes(), 4);
    // A finger in the gap between two holes closes nothing.
    QTest::touchEvent(&fixture.window(), touch).move(1, holePoint(2, {-0.02, 0.5}));
    // Touch moves are delivered with the next frame.
    QTest::qWait(50);
    EXPECT_EQ(state->holes(), 0);
    QTest::touchEvent(&fixture.window(), touch).release(1, holePoint(2, {-0.02, 0.5}));

    ReducedMotion::instance()->setReduced(true);
    settle();
    EXPECT_FALSE(ripples->active());
    // The rings already drawn are removed too, not left to fade.
    EXPECT_EQ(ripples->ringCount(), 0);
    fixture.saveShot(QStringLiteral("flute-reduced-motion"));

    // Hiding the window stops the breath and forgets held pointers.
    QTest::touchEvent(&fixture.window(), touch).press(2, holePoint(3));
    EXPECT_EQ(state->holes(), 8);
    visibility.setHidden(true);
    settle();
    EXPECT_EQ(surface->mask(), 0);
    EXPECT_EQ(state->holes(), 0);
    EXPECT_EQ(item(QStringLiteral("flute-banner-text"))->property("text").toString(),
              QStringLiteral("Output off"));
    // Lifts the finger that the shared touch device still holds, so that the next test starts with
    // none down.
    QTest::touchEvent(&fixture.window(), touch).release(2, holePoint(3));
}

TEST_F(FlutePageTest, ScaleDialogAndFingeringChart)
{
    FlutePageState* state = openPlaying();
    ASSERT_NE(state, nullptr);

    click(QStringLiteral("flute-scale"));
    // A dialog is looked up as a plain object under the root, because a Qt Quick popup is not
    // itself an item in the window.
    auto* scaleDialog = fixture.root()->findChild<QObject*>(QStringLiteral("flute-scale-dialog"));
    ASSERT_NE(scaleDialog, nullptr);
    ASSERT_TRUE(scaleDialog->property("visible").toBool());
    // Reads the text shown in a row of the dialog, so the checks cover the display as well as the
    // state. A missing row gives an empty string, which matches none of the expected values.
    const auto valueText = [this](const char* key) {
        QQuickItem* value = item(QStringLiteral("flute-scale-%1-value").arg(QLatin1String(key)));
        return value ? value->property("text").toString() : QString();
    };
    EXPECT_EQ(valueText("root"), QStringLiteral("C"));
    EXPECT_EQ(valueText("scale"), QStringLiteral("Major"));
    EXPECT_EQ(valueText("octave"), QStringLiteral("3"));
    click(QStringLiteral("flute-scale-octave"));
    // The list of options opens in real time, and a click sent too early could miss the option.
    QTest::qWait(300);
    click(QStringLiteral("flute-scale-octave-option-5"));
    EXPECT_EQ(state->octave(), 5);
    // The row follows at once, with no need to press Done first.
    EXPECT_EQ(valueText("octave"), QStringLiteral("5"));
    click(QStringLiteral("flute-scale-root"));
    QTest::qWait(300);
    click(QStringLiteral("flute-scale-root-option-1"));
    EXPECT_EQ(state->root(), 1);
    EXPECT_EQ(valueText("root"), QStringLiteral("C\u266F"));
    QTest::qWait(300);
    fixture.saveShot(QStringLiteral("flute-scale-dialog"));
    click(QStringLiteral("flute-scale-done"));
    QTest::qWait(300);
    EXPECT_FALSE(scaleDialog->property("visible").toBool());

    click(QStringLiteral("flute-fingering"));
    auto* chart = fixture.root()->findChild<QObject*>(QStringLiteral("flute-fingering-dialog"));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->property("visible").toBool());
    QQuickItem* first = item(QStringLiteral("flute-fingering-tile-0"));
    QQuickItem* second = item(QStringLiteral("flute-fingering-tile-1"));
    QQuickItem* fifth = item(QStringLiteral("flute-fingering-tile-4"));
    ASSERT_TRUE(first && second && fifth);
    // The chart uses the tuning just chosen: root 1 and octave 5 make the lowest note C sharp 5.
    EXPECT_EQ(first->property("label").toString(), QStringLiteral("C\u266F5"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("C\u266F5, closed holes 1, 2, 3, 4"));
    // Four to a row, 64 high and 8 apart.
    EXPECT_EQ(first->height(), 64);
    EXPECT_DOUBLE_EQ(second->x() - first->x(), first->width() + 8);
    // The fifth tile starts the second row: 64 of height and 8 of gap put it 72 lower, at the x of
    // the first.
    EXPECT_DOUBLE_EQ(fifth->y() - first->y(), 64 + 8);
    EXPECT_DOUBLE_EQ(fifth->x(), first->x());
    QTest::qWait(300);
    fixture.saveShot(QStringLiteral("flute-fingering-chart"));
    click(QStringLiteral("flute-fingering-dialog-close"));
    QTest::qWait(300);
    EXPECT_FALSE(chart->property("visible").toBool());
}

TEST_F(FlutePageTest, SmallestWindowAtTheInterfaceFactor)
{
    // The smallest window, with the page scaled by 0.9 as the root's responsive scale draws it.
    fixture.window().resize(800, 560);
    // Dividing by 0.9 and then scaling by 0.9 fills the window: the page lays itself out in about
    // 889 by 622 units and is drawn in 800 by 560. Scaling from the top left corner keeps the
    // origin in place.
    pageSource =
        QStringLiteral("import QtQuick\nimport Vesk\nItem {\n id: root\n"
                       " required property FlutePageState pageState\n"
                       " Item {\n  width: 800 / 0.9; height: 560 / 0.9; scale: 0.9; "
                       "transformOrigin: Item.TopLeft\n"
                       "  FlutePage { anchors.fill: parent; pageState: root.pageState }\n }\n}\n");
    FlutePageState* state = openPlaying();
    ASSERT_NE(state, nullptr);
    // The point is in window coordinates while the page is scaled, so this shows that a touch
    // still finds the right hole.
    QTest::touchEvent(&fixture.window(), touchDevice()).press(0, holePoint(3));
    EXPECT_EQ(state->holes(), 8);
    fixture.saveShot(QStringLiteral("flute-small"));
    QTest::touchEvent(&fixture.window(), touchDevice()).release(0, holePoint(3));

    click(QStringLiteral("flute-fingering"));
    auto* chart = fixture.root()->findChild<QObject*>(QStringLiteral("flute-fingering-dialog"));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->property("visible").toBool());
    // Drawn at the page's factor, inside the window.
    EXPECT_DOUBLE_EQ(chart->property("scale").toDouble(), 0.9);
    // The last of the 16 tiles sits in the bottom row, so if it fits, the rows above it do too.
    QQuickItem* last = item(QStringLiteral("flute-fingering-tile-15"));
    ASSERT_NE(last, nullptr);
    const QRectF drawn = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
    EXPECT_LE(drawn.bottom(), 560);
    // A tile of 64 is drawn 57.6 high at this factor; half a pixel is allowed for rounding.
    EXPECT_NEAR(drawn.height(), 64 * 0.9, 0.5);
    QTest::qWait(300);
    fixture.saveShot(QStringLiteral("flute-small-fingering-chart"));
}

} // namespace
} // namespace vesk::test
