#include "support/qml_fixture.h"
#include "ui/prompt_placement.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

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

const RegionCase regionCases[] = {
    {"room below wins", screen, edges(400, 100, 600, 200), edges(0, 212, 1000, 700)},
    // Below is empty; above and right score the same, so the earlier (above) stays.
    {"target on the bottom edge ties to above", screen, edges(400, 600, 600, 700),
     edges(0, 0, 1000, 588)},
    {"tall target at the left goes right", screen, edges(0, 100, 300, 700),
     edges(312, 0, 1000, 700)},
    {"tall target at the right goes left", screen, edges(700, 100, 1000, 700),
     edges(0, 0, 688, 700)},
    {"no room anywhere gives the empty below", screen, edges(0, 0, 1000, 700),
     edges(0, 712, 1000, 700)},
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
        EXPECT_DOUBLE_EQ(r.left(), c.expected.left());
        EXPECT_DOUBLE_EQ(r.top(), c.expected.top());
        EXPECT_DOUBLE_EQ(r.right(), c.expected.right());
        EXPECT_DOUBLE_EQ(r.bottom(), c.expected.bottom());
    }
}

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
        EXPECT_EQ((PromptPlacement{edges(400, 100, 600, 200), c.region}.maxCardSize()), c.expected);
    }
}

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
    const PromptPlacement a{edges(0, 0, 10, 10), edges(0, 22, 100, 100)};
    EXPECT_FALSE(a.shouldRelayout(a));
    EXPECT_TRUE((PromptPlacement{edges(0, 0, 10, 11), a.region}.shouldRelayout(a)));
    EXPECT_TRUE((PromptPlacement{a.target, edges(0, 22, 100, 101)}.shouldRelayout(a)));
}

TEST(PromptPlacementLayout, PlacesItsCardBesideTheTarget)
{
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
    EXPECT_EQ(card->position(), QPointF(330, 212));

    // The target moves to the bottom edge: the card goes above it.
    layout->setProperty("target", QRectF(400, 600, 200, 100));
    f.render();
    EXPECT_EQ(layout->property("region").toRectF(), edges(0, 0, 1000, 588));
    EXPECT_EQ(card->position(), QPointF(330, 438));

    // A card that grows is placed again.
    card->setImplicitHeight(300);
    f.render();
    EXPECT_EQ(card->position(), QPointF(330, 288));
}
