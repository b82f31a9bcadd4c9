// The tempo wheel under the mouse: one report when a turn ends, none during it, updates that
// leave a turning wheel alone, and no input at all without a receiver.

#include "support/qml_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class TempoWheelTest : public ::testing::Test {
protected:
    void open(int bpm, bool editable)
    {
        fixture = std::make_unique<vesk::test::QmlFixture>(QSize(200, 200));
        ASSERT_NE(
            fixture->load(QStringLiteral("screens/connection/TempoWheel.qml"),
                          {{QStringLiteral("bpm"), bpm}, {QStringLiteral("editable"), editable}},
                          false),
            nullptr);
        fixture->root()->setPosition(QPointF(20, 70));
        view = fixture->find(QStringLiteral("tempo-wheel-view"));
        ASSERT_NE(view, nullptr);
        sent = std::make_unique<QSignalSpy>(fixture->root(), SIGNAL(changeRequested(int)));
        fixture->render();
    }
    int shown() const { return view->property("currentIndex").toInt() + 20; }
    bool turning() const
    {
        return view->property("moving").toBool() || view->property("dragging").toBool() ||
               view->property("flicking").toBool();
    }
    QPoint centre() const { return view->mapToScene(QPointF(30, 28)).toPoint(); }
    // Drags by `dy` in item steps, holding still at the end so nothing flicks on release.
    void press() { QTest::mousePress(&fixture->window(), Qt::LeftButton, {}, centre()); }
    // The view starts turning once the pointer has passed the drag distance, which it keeps.
    void dragTo(int dy)
    {
        dy += QGuiApplication::styleHints()->startDragDistance() + 1;
        const int step = dy > 0 ? 12 : -12;
        for (int y = step; std::abs(y) <= std::abs(dy); y += step) {
            QTest::mouseMove(&fixture->window(), centre() + QPoint(0, y), 5);
        }
        for (int i = 0; i < 3; ++i) {
            QTest::mouseMove(&fixture->window(), centre() + QPoint(0, dy), 60);
        }
    }
    // Lets go with the view resting on the item of `bpm`: the pointer first makes up what the
    // view kept back of the drag.
    void release(int dy, int bpm)
    {
        dy += QGuiApplication::styleHints()->startDragDistance() + 1;
        const qreal rest = (bpm - 20) * 24 - 16;
        dy += qRound(view->property("contentY").toReal() - rest);
        for (int i = 0; i < 3; ++i) {
            QTest::mouseMove(&fixture->window(), centre() + QPoint(0, dy), 60);
        }
        QTest::mouseRelease(&fixture->window(), Qt::LeftButton, {}, centre() + QPoint(0, dy), 150);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !turning(); }, 3000));
        fixture->render();
    }

    std::unique_ptr<vesk::test::QmlFixture> fixture;
    QQuickItem* view = nullptr;
    std::unique_ptr<QSignalSpy> sent;
};

} // namespace

TEST_F(TempoWheelTest, TurningFromTheLastItemSendsOnceOnRelease)
{
    open(300, true);
    EXPECT_EQ(shown(), 300);
    press();
    // Down by 180 items: the wheel turns back to 120.
    dragTo(180 * 24);
    EXPECT_TRUE(turning());
    EXPECT_EQ(sent->count(), 0);
    // A poll during the turn does not move the wheel under the hand.
    const int underHand = shown();
    fixture->root()->setProperty("bpm", 200);
    EXPECT_EQ(shown(), underHand);
    release(180 * 24, 120);
    ASSERT_EQ(sent->count(), 1);
    EXPECT_EQ(sent->at(0).at(0).toInt(), 120);
    EXPECT_EQ(shown(), 120);

    // The module's answer arrives: nothing more is sent.
    fixture->root()->setProperty("bpm", 120);
    EXPECT_EQ(shown(), 120);
    // A turn that lands where it started sends nothing.
    press();
    dragTo(48);
    dragTo(0);
    release(0, 120);
    EXPECT_EQ(sent->count(), 1);
}

TEST_F(TempoWheelTest, FollowsUpdatesWhileStill)
{
    open(120, true);
    for (int bpm : {121, 20, 300, 133}) {
        fixture->root()->setProperty("bpm", bpm);
        fixture->render();
        EXPECT_EQ(shown(), bpm);
        // Centred in the view: the item's top sits at 16 of 56.
        const qreal top = (bpm - 20) * 24 - view->property("contentY").toReal();
        EXPECT_NEAR(top, 16, 0.5) << bpm;
    }
    EXPECT_EQ(sent->count(), 0);
}

TEST_F(TempoWheelTest, WithoutAReceiverItTakesNoInput)
{
    open(140, false);
    const qreal before = view->property("contentY").toReal();
    press();
    dragTo(240);
    release(240, 130);
    const QPointF at = centre();
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&fixture->window(), &wheel);
    fixture->render();
    EXPECT_EQ(view->property("contentY").toReal(), before);
    EXPECT_EQ(shown(), 140);
    EXPECT_EQ(sent->count(), 0);

    // A receiver arriving later turns input on; the wheel still shows the tempo.
    fixture->root()->setProperty("editable", true);
    QCoreApplication::sendEvent(&fixture->window(), &wheel);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !turning() && shown() != 140; }, 3000));
    ASSERT_EQ(sent->count(), 1);
    EXPECT_EQ(sent->at(0).at(0).toInt(), shown());
}
