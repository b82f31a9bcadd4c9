/*
 * Checks where a prompt card goes relative to a highlighted target, mostly as plain geometry on
 * tables of cases. choosePromptRegion first picks a free region of the area around the target;
 * PromptPlacement then sizes the card to that region and positions it there. The last test runs
 * both steps through the QML layout item, changing its properties and rendering before each look
 * at the card. Expected values are written as edges, so the gap of 12 around targets and marked
 * controls can be read straight from the numbers.
 */
#include "support/qml_fixture.h"
#include "ui/prompt_placement.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Takes left, top, right and bottom rather than a size. A right or bottom smaller than its
// opposite edge gives a negative width or height, which some cases below use on purpose.
QRectF edges(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

struct RegionCase {
    const char* name;
    QRectF safe;
    QRectF target;
    QRectF expected;
};

const QRectF screen = edges(0, 0, 1000, 700);

// Each side is the strip that starts 12 from the target: below 200 it begins at 212, above 600 it
// ends at 588. In the small 200 × 150 area, below and above both leave 38 of height, and below is
// taken. With nothing free, the region is the bottom 165 of the area: 700 − 165 = 535. In the last
// case the strip below is only 300 − 262 = 38 high, while the right side is 388 × 300.
const RegionCase regionCases[] = {
    {"room below wins", screen, edges(400, 100, 600, 200), edges(0, 212, 1000, 700)},
    // Below is empty; above and right score the same, so the earlier (above) stays.
    {"target on the bottom edge ties to above", screen, edges(400, 600, 600, 700),
     edges(0, 0, 1000, 588)},
    {"tall target at the left goes right", screen, edges(0, 100, 300, 700),
     edges(312, 0, 1000, 700)},
    {"tall target at the right goes left", screen, edges(700, 100, 1000, 700),
     edges(0, 0, 688, 700)},
    // Nothing is free: the card goes over the target's bottom rather than vanish.
    {"a target over the whole area is covered at its bottom", screen, edges(0, 0, 1000, 700),
     edges(0, 535, 1000, 700)},
    {"no room for a card anywhere gives the side with the most", edges(0, 0, 200, 150),
     edges(50, 50, 150, 100), edges(0, 112, 200, 150)},
    {"candidates are cut to the safe area", edges(20, 30, 980, 670), edges(100, 50, 200, 100),
     edges(20, 112, 980, 670)},
    {"a short strip below loses to a tall side", edges(0, 0, 800, 300), edges(0, 100, 400, 250),
     edges(412, 0, 800, 300)},
};

} // namespace

TEST(ChoosePromptRegion, PicksTheSideWithTheMostRoom)
{
    for (const auto& c : regionCases) {
        SCOPED_TRACE(c.name);
        const QRectF r = choosePromptRegion(c.safe, c.target);
        // Compared edge by edge, so a failure shows which side is off; the trace adds the case's
        // name.
        EXPECT_DOUBLE_EQ(r.left(), c.expected.left());
        EXPECT_DOUBLE_EQ(r.top(), c.expected.top());
        EXPECT_DOUBLE_EQ(r.right(), c.expected.right());
        EXPECT_DOUBLE_EQ(r.bottom(), c.expected.bottom());
    }
}

namespace {

// The connected page: the settings panel spotlit beside the 3D module's narrow stage, with the
// jacks a lesson marks on the module. Taken from the page at 1000x700 (and scaled, at 800x560).
const QRectF pageSafe = edges(12, 12, 988, 688);
// No side fits 240 here. After the gap of 12 the left strip runs from 12 to 236, 224 wide, while
// the right has 74. The left lacks 16, so it is extended to 252, which is 4 into this rectangle.
const QRectF settingsHole = edges(248, 53, 902, 647);
// Above the two jacks the strip is 282.8 − 12 − 12 = 258.8 high, below them 688 − 485.2 = 202.8,
// so the part above is the taller.
const QRectF jack1 = edges(88.6, 282.8, 161.4, 355.7);
const QRectF jack2 = edges(88.6, 400.3, 161.4, 473.2);
const QRectF smallSafe = edges(12, 12, 877, 610);
const QRectF smallHole = edges(244.7, 58.9, 878.8, 632.5);

struct NeedsCase {
    const char* name;
    QRectF safe;
    QRectF target;
    // The width the card's actions need, then the rectangles the region must not touch; an empty
    // list sets no such limit.
    PromptNeeds needs;
    QRectF expected;
};

// In the blocked case the marker leaves 76 of height above and below it in the left strip. The
// strip below the target is 29 high and must reach 136 into it to get 165, so it starts at 523;
// the right side would need 166 more width. Its left edge is then 252 + 12 = 264, clear of the
// marker. In the last case the 500 asked for is cut to 340, which the 388 wide left side holds.
const NeedsCase needsCases[] = {
    {"the chosen side holds the actions: kept",
     screen,
     edges(400, 100, 600, 200),
     {240, {}},
     edges(0, 212, 1000, 700)},
    {"no side is wide enough: the strip beside reaches into the target by what it lacks",
     pageSafe,
     settingsHole,
     {240, {}},
     edges(12, 12, 252, 688)},
    {"and leaves the marked jacks clear, in the taller part",
     pageSafe,
     settingsHole,
     {240, {jack1, jack2}},
     edges(12, 12, 252, jack1.top() - 12)},
    {"jacks high up leave the part below",
     pageSafe,
     settingsHole,
     {240, {edges(88, 100, 160, 170), edges(88, 220, 160, 290)}},
     edges(12, 302, 252, 688)},
    {"the smaller window's stage",
     smallSafe,
     smallHole,
     {240, {edges(78.7, 254.5, 143.5, 319.3), edges(78.7, 359, 143.5, 423.8)}},
     edges(12, 12, 252, 242.5)},
    // Below scores best, and a marker in it cuts off its top: the card goes under the marker.
    {"a marked control in the best side is cut out of it",
     screen,
     edges(700, 300, 1000, 400),
     {240, {edges(300, 250, 400, 450)}},
     edges(0, 462, 1000, 700)},
    // A tall marker leaves too little of the strip left of the target: the next least reach
    // wins, cut around the marker too.
    {"a side blocked by a marker gives way to the next",
     pageSafe,
     settingsHole,
     {240, {edges(12, 100, 252, 600)}},
     edges(264, 523, 988, 688)},
    {"actions wider than any card ask no more than its largest width",
     screen,
     edges(400, 0, 1000, 700),
     {500, {}},
     edges(0, 0, 388, 700)},
};

} // namespace

TEST(ChoosePromptRegion, KeepsTheActionsOnOneLineAndTheMarkedControlsClear)
{
    for (const auto& c : needsCases) {
        SCOPED_TRACE(c.name);
        const QRectF r = choosePromptRegion(c.safe, c.target, c.needs);
        // A small tolerance, because differences of fractions such as 282.8 − 12 may round
        // differently from the expected literals.
        EXPECT_NEAR(r.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(r.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(r.right(), c.expected.right(), 1e-9);
        EXPECT_NEAR(r.bottom(), c.expected.bottom(), 1e-9);
        // Checked apart from the expected edges, so a wrong expectation in the table cannot hide
        // an overlap.
        for (const QRectF& marked : c.needs.keepClear) {
            EXPECT_FALSE(r.intersects(marked));
        }
    }
}

// Width is the region's, at most 340; height is the region's without such a cap. An inverted
// region would give 700 − 712 = −12, which is raised to 0.
TEST(PromptPlacement, CapsTheCardToTheRegion)
{
    struct Case {
        const char* name;
        QRectF region;
        QSizeF expected;
    } cases[] = {
        {"wide region capped at 340", edges(0, 212, 1000, 700), QSizeF(340, 488)},
        {"narrow region", edges(10, 0, 110, 500), QSizeF(100, 500)},
        {"empty region floors its height at zero", edges(0, 712, 1000, 700), QSizeF(340, 0)},
        {"inverted region floors both at zero", edges(100, 712, 50, 700), QSizeF(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        EXPECT_EQ((PromptPlacement{edges(400, 100, 600, 200), c.region}.maxCardSize()), c.expected);
    }
}

// The minimum of 240 is applied before the limits, so 200 becomes 240 and 420 becomes 340, but a
// 220 wide region still gives 220. Height is cut the same way: 260 − 212 = 48.
TEST(PromptPlacement, KeepsTheCardWideEnoughForItsActions)
{
    const QRectF target = edges(400, 100, 600, 200);
    struct Case {
        const char* name;
        QRectF region;
        QSizeF natural;
        QSizeF expected;
    } cases[] = {
        {"a short message is widened", edges(0, 212, 1000, 700), QSizeF(200, 100),
         QSizeF(240, 100)},
        {"a long one keeps its width up to the cap", edges(0, 212, 1000, 700), QSizeF(420, 100),
         QSizeF(340, 100)},
        {"a region narrower still wins", edges(0, 212, 220, 260), QSizeF(200, 100),
         QSizeF(220, 48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((PromptPlacement{target, c.region, 240}.cardSize(c.natural)), c.expected);
    }
}

// The card is centred on the target and then pushed into the region. For the first case x is 500 −
// 150 = 350, while y would be 150 − 75 = 75 and is raised to 212. At the bottom edge 575 is
// lowered to 588 − 150 = 438. When the card is larger than the region, the left and top edges win
// over the right and bottom.
TEST(PromptPlacement, CentresOnTheTargetWithinTheRegion)
{
    struct Case {
        const char* name;
        QRectF target;
        QRectF region;
        QSizeF card;
        QPointF expected;
    } cases[] = {
        {"centred in x, pushed below the target", edges(400, 100, 600, 200),
         edges(0, 212, 1000, 700), QSizeF(300, 150), QPointF(350, 212)},
        {"held inside the bottom of the region", edges(400, 600, 600, 700), edges(0, 0, 1000, 588),
         QSizeF(300, 150), QPointF(350, 438)},
        {"card wider than the region sticks to its left", edges(0, 0, 50, 50),
         edges(10, 62, 110, 500), QSizeF(100, 80), QPointF(10, 62)},
        {"held inside the right of the region", edges(900, 0, 1000, 50), edges(0, 62, 1000, 700),
         QSizeF(300, 100), QPointF(700, 62)},
        {"card larger than the region in both axes", edges(0, 0, 10, 10), edges(5, 5, 25, 25),
         QSizeF(100, 100), QPointF(5, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((PromptPlacement{c.target, c.region}.cardPosition(c.card)), c.expected);
    }
}

TEST(PromptPlacement, RelayoutsOnlyWhenTargetOrRegionChanges)
{
    // The argument is the earlier placement. Moving a single edge by 1, in either rectangle, is
    // enough to ask for a new layout.
    const PromptPlacement a{edges(0, 0, 10, 10), edges(0, 22, 100, 100)};
    EXPECT_FALSE(a.shouldRelayout(a));
    EXPECT_TRUE((PromptPlacement{edges(0, 0, 10, 11), a.region}.shouldRelayout(a)));
    EXPECT_TRUE((PromptPlacement{a.target, edges(0, 22, 100, 101)}.shouldRelayout(a)));
}

TEST(PromptPlacementLayout, PlacesItsCardBesideTheTarget)
{
    // The window matches the safeArea in the scene, so the expected positions are those of the
    // 1000 × 700 tables above.
    vesk::test::QmlFixture f(QSize(1000, 700));
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
PromptPlacementLayout {
    safeArea: Qt.rect(0, 0, 1000, 700)
    target: Qt.rect(400, 100, 200, 100)
    Rectangle { objectName: "card"; implicitWidth: 500; implicitHeight: 150 }
})")));
    auto* layout = f.root();
    auto* card = f.find(QStringLiteral("card"));
    f.render();
    // Capped to 340 wide, below the target, centred on it.
    EXPECT_EQ(card->size(), QSizeF(340, 150));
    // The target's middle is 500, so x = 500 − 340 / 2 = 330.
    EXPECT_EQ(card->position(), QPointF(330, 212));

    // The target moves to the bottom edge: the card goes above it.
    layout->setProperty("target", QRectF(400, 600, 200, 100));
    // The property change is only followed by a new card position once the layout has run, so each
    // step renders before checking.
    f.render();
    EXPECT_EQ(layout->property("region").toRectF(), edges(0, 0, 1000, 588));
    EXPECT_EQ(card->position(), QPointF(330, 438));

    // A card that grows is placed again.
    card->setImplicitHeight(300);
    f.render();
    // The bottom stays at 588, so the taller card starts at 588 − 300 = 288.
    EXPECT_EQ(card->position(), QPointF(330, 288));

    // A narrow card is widened to its actions; a rectangle to keep clear over the room above
    // the target sends it beside the target, below that rectangle.
    card->setImplicitWidth(150);
    layout->setProperty("minimumCardWidth", 260);
    layout->setProperty("keepClear", QVariantList{QRectF(0, 0, 1000, 500)});
    f.render();
    // The rectangle ends at 500, so the room starts at 512. Left and right of the target are both
    // 388 wide there, and the right is taken.
    EXPECT_EQ(layout->property("region").toRectF(), edges(612, 512, 1000, 700));
    // The width 150 is raised to 260, and the height 300 is cut to the 700 − 512 = 188 that is
    // left.
    EXPECT_EQ(card->size(), QSizeF(260, 188));
    // Centring would give x = 500 − 130 = 370, outside the region, so the card is held at the
    // region's left edge.
    EXPECT_EQ(card->position(), QPointF(612, 512));
}
