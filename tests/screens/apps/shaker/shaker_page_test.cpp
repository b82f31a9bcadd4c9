// The Shaker page opened through the app navigator with the sensor inputs over the in-process
// messenger: the grid wide and tall, dragging its dividers, flashes, the divider's accessible
// slider, the tutorial and the pop, with screenshots into the gallery.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/apps/apps_catalog_model.h"
#include "screens/apps/sensor_page_fixture.h"
#include "screens/apps/shaker/shaker_page_state.h"
#include "support/app/simulated_cv_session.h"
#include "support/qml_fixture.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlError>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::test {
namespace {

// Drives the real QML grid with mouse, keyboard and accessibility calls and compares what it shows
// with the page state and the drafts. The base fixture opens the page and supplies the sink for
// shakes; the helpers here close the first visit's tutorial, which would otherwise cover the grid,
// and drag items by their centre. Two kinds of time are involved: settle() moves the virtual clock
// of state and player, while QTest::qWait lets QML animations run in real time. The last test
// replaces the scripted session with a simulated module.
class ShakerPageTest : public SensorPageTest<ShakerPageState> {
protected:
    ShakerPageTest()
        : SensorPageTest({shakerMotionChannel, AppNavigator::shaker, InstrumentInput::shaker,
                          QStringLiteral("screens/apps/shaker/ShakerPage.qml")})
    {}
    void closeTutorial(ShakerPageState* state)
    {
        state->closeTutorial();
        settle();
        // Closing is animated in real time, which settle() does not move. Without this wait the
        // next mouse press could still land on the overlay.
        QTest::qWait(300);
    }
    void dragBy(const QString& name, QPoint delta)
    {
        // The start is worked out once, in window coordinates, because the divider moves along
        // under the pointer. A drag of -40 passes through -10, -20 and -30 before it ends, like a
        // hand's movement rather than a single jump.
        const QPoint from = scenePoint(name, {0.5, 0.5});
        QTest::mousePress(&fixture.window(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            QTest::mouseMove(&fixture.window(), from + delta * i / 4);
        }
        QTest::mouseRelease(&fixture.window(), Qt::LeftButton, {}, from + delta);
        settle();
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
};

TEST_F(ShakerPageTest, TheGridWideAndTallAndDraggingItsDividers)
{
    ShakerPageState* state = open();
    ASSERT_NE(state, nullptr);
    // The page works on the drafts' own weights, so the checks below can read the result of a drag
    // from the drafts.
    EXPECT_EQ(state->weights(), drafts.shaker());
    closeTutorial(state);

    QQuickItem* grid = item(QStringLiteral("shaker-grid"));
    QQuickItem* root = item(QStringLiteral("shaker-split-1"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(root, nullptr);
    // Wide: the root splits side by side, a 32-wide strip on the middle.
    EXPECT_DOUBLE_EQ(root->width(), 32);
    // The strip is centred on the split: 16 to each side of half the grid's width.
    EXPECT_DOUBLE_EQ(root->x(), grid->width() / 2 - 16);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(text(QStringLiteral("shaker-percent-%1").arg(i)), QStringLiteral("12.5%"));
    }
    fixture.saveShot(QStringLiteral("shaker-grid-wide"));
    // Now taller than wide, so the root turns to a stacked split and its strip lies across the
    // full width.
    resize(QSize(560, 800));
    EXPECT_DOUBLE_EQ(root->height(), 32);
    EXPECT_DOUBLE_EQ(root->width(), grid->width());
    fixture.saveShot(QStringLiteral("shaker-grid-tall"));
    resize(QSize(800, 560));
    fixture.saveShot(QStringLiteral("shaker-grid-small"));

    // A drag of a tenth of the width moves the root by 10 %.
    dragBy(QStringLiteral("shaker-split-1"), QPoint(int(grid->width() / 10), 0));
    // The split goes from 0.5 to 0.6. The tolerance covers the tenth of the width being cut to
    // whole pixels.
    EXPECT_NEAR(drafts.shaker()->split(1), 0.6, 0.005);
    EXPECT_NEAR(root->x() + 16, 0.6 * grid->width(), 1.0);
    // Dragging a cell moves the divider it hangs under: cell 1 hangs under node 4, side by
    // side again.
    dragBy(QStringLiteral("shaker-cv-1"), QPoint(-40, 0));
    EXPECT_LT(drafts.shaker()->split(4), 0.5);
    // Far beyond the bound it stops there.
    dragBy(QStringLiteral("shaker-split-3"), QPoint(0, 250));
    EXPECT_FALSE(state->canIncrease(3));
    // With the root near 0.6, node 3 divides the remaining 0.4. Outputs 7 and 8 share its lower
    // part evenly, so it stops where 0.4 × (1 - split) × 0.5 reaches 0.01, at a split of about
    // 0.95. That is why percent 7 reads 1.0%; item names count from 1 and percentText from 0.
    EXPECT_EQ(drafts.shaker()->split(3), drafts.shaker()->bounds(3).second);
    EXPECT_EQ(text(QStringLiteral("shaker-percent-7")), state->percentText(6));
    EXPECT_EQ(text(QStringLiteral("shaker-percent-7")), QStringLiteral("1.0%"));
    // Kept as text, to be compared with the page opened again at the end, when this state is gone.
    const QString held = state->splitText(3);
    QTest::qWait(50);
    fixture.saveShot(QStringLiteral("shaker-grid-reshaped"));

    // The divider is a slider for assistive technology, its texts from the state.
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(root);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Resize left and right blocks"));
    EXPECT_EQ(slider->text(QAccessible::Description), state->splitText(1));

    // The weights are the drafts': a later visit shows the same grid.
    navigator.popTop();
    settle(500);
    ShakerPageState* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->splitText(3), held);
}

TEST_F(ShakerPageTest, HitsFlashTheirCells)
{
    ShakerPageState* state = open();
    ASSERT_NE(state, nullptr);
    closeTutorial(state);
    ASSERT_TRUE(sink);
    QQuickItem* cells[8];
    for (int i = 0; i < 8; ++i) {
        cells[i] = item(QStringLiteral("shaker-cv-%1").arg(i + 1));
        ASSERT_NE(cells[i], nullptr);
    }
    int flashes = 0;
    // The flash is checked inside the signal, since it begins to fade straight afterwards. The
    // signal also comes when the hits are reset, with mask 0, and that is no flash.
    const auto watch = QObject::connect(state, &ShakerPageState::hitsChanged, state, [&] {
        const int mask = state->hitMask();
        if (mask == 0) {
            return;
        }
        ++flashes;
        // The flash starts at once in every cell of the mask.
        for (int i = 0; i < 8; ++i) {
            const double attack = cells[i]->property("attack").toDouble();
            // Cells outside the mask are not checked: they may still be fading from an earlier
            // hit.
            if (mask & (1 << i)) {
                EXPECT_GT(attack, 0.5) << i;
            }
        }
    });
    sink->success(ChannelValue::integer(64));
    // Waits at most 30 steps of 10 ms, 300 ms of virtual time, and stops as soon as three hits
    // were seen.
    for (int t = 0; t < 30 && flashes < 3; ++t) {
        settle(10);
    }
    EXPECT_GE(flashes, 3);
    fixture.saveShot(QStringLiteral("shaker-flash"));
    // Strength 0 ends the bursts and puts every cell at rest.
    sink->success(ChannelValue::integer(0));
    settle(200);
    for (QQuickItem* cell : cells) {
        EXPECT_DOUBLE_EQ(cell->property("attack").toDouble(), 0.0);
    }
    // The lambda refers to locals of this test. Left connected, it could be called by the pop in
    // TearDown, after they are gone.
    QObject::disconnect(watch);
}

TEST_F(ShakerPageTest, TheTutorialOpensFirstAndClosesByBarrierOrEscape)
{
    ShakerPageState* state = open();
    ASSERT_NE(state, nullptr);
    // No store on this platform: the first visit opens it.
    ASSERT_TRUE(state->tutorialVisible());
    QTest::qWait(350);
    QQuickItem* phone = item(QStringLiteral("shaker-tutorial-phone"));
    ASSERT_NE(phone, nullptr);
    // The phone's movement runs in real time, so two readings 200 ms apart have to differ.
    const double before = phone->property("motion").toDouble();
    QTest::qWait(200);
    EXPECT_NE(phone->property("motion").toDouble(), before);
    fixture.saveShot(QStringLiteral("shaker-tutorial"));

    QTest::keyClick(&fixture.window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(state->tutorialVisible());
    QTest::qWait(350);

    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                      scenePoint(QStringLiteral("shaker-tutorial-help"), {0.5, 0.5}));
    settle();
    ASSERT_TRUE(state->tutorialVisible());
    QTest::qWait(350);
    ReducedMotion::instance()->setReduced(true);
    settle();
    phone = item(QStringLiteral("shaker-tutorial-phone"));
    ASSERT_NE(phone, nullptr);
    // Under reduced motion the phone stands still in one fixed pose. The setting is switched on
    // while the tutorial is open, so the change has to reach the running animation too.
    EXPECT_DOUBLE_EQ(phone->property("motion").toDouble(), 0.125);
    fixture.saveShot(QStringLiteral("shaker-tutorial-reduced"));
    // This point lies outside the tutorial's panel, so the click meets the barrier behind it.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(20, 600));
    settle();
    EXPECT_FALSE(state->tutorialVisible());
}

TEST_F(ShakerPageTest, APopStopsThePlayerBeforeTheTeardown)
{
    ShakerPageState* state = open();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(sink);
    sink->success(ChannelValue::integer(64));
    settle(100);
    ASSERT_TRUE(state->player()->isRunning());
    // The player is held separately from the page, so it can be asked inside the pop handler
    // whatever the state does with its own pointer.
    const std::shared_ptr<ShakerPlayer> player = state->player();
    QPointer<ShakerPageState> alive(state);
    bool stoppedWhileAlive = false;
    QObject::connect(&navigator, &AppNavigator::popRequested, &navigator, [&] {
        // The pop request comes while the state still exists, and by then it must have stopped
        // playing and listening. The flag starts as false, so a request that never comes fails the
        // test as well.
        stoppedWhileAlive = alive && !player->isRunning() && !alive->listening();
    });
    navigator.popTop();
    EXPECT_TRUE(stoppedWhileAlive);
    settle(300);
    EXPECT_EQ(session->heldLease(), 0);
}

TEST_F(ShakerPageTest, PlaysTheSimulatedModuleAndReleasesItOnThePop)
{
    SimulatedCvSession stack(2'000'000);
    // Has to come before open(), which passes this clock to the page. settle() advances the same
    // member, so page and simulated module share one time.
    clock = stack.clock;
    ShakerPageState* state = open(stack.recorder);
    ASSERT_NE(state, nullptr);
    closeTutorial(state);
    ASSERT_TRUE(sink);
    int hits = 0;
    // Resets carry mask 0 and are not counted as hits.
    const auto watch = QObject::connect(state, &ShakerPageState::hitsChanged, state,
                                        [&] { hits += state->hitMask() != 0 ? 1 : 0; });
    sink->success(ChannelValue::integer(48));
    settle(500);
    // Timed batches of gate frames reached the module, each slot that fired reported back.
    size_t batches = 0;
    for (const RecordedWrite& w : stack.recorder->writes()) {
        // A write with a single frame is not a timed batch, so writes count from two frames up.
        batches += w.frames.size() > 1 ? 1 : 0;
    }
    EXPECT_GE(batches, 10u);
    EXPECT_GE(hits, 5);
    EXPECT_TRUE(stack.recorder->refusals().empty());
    EXPECT_EQ(stack.recorder->failures(), 0);
    QObject::disconnect(watch);

    navigator.popTop();
    settle(300);
    // The status is read from the module's session itself, so a lease of 0 shows that the release
    // arrived there, not merely that it was sent. The clock is passed along because the reply
    // takes virtual time.
    const auto status = runTask(stack.session->readCvStreamStatus(), clock.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->stream.lease, 0);
}

} // namespace
} // namespace vesk::test
