/*
 * Checks the scaling arithmetic on its own first, then a ResponsiveScale item in a real window.
 * The plain tests compare the factor and layout size that responsiveLayout gives for a window
 * size. The item test loads a small QML scene, clicks at drawn positions and reads the click
 * counters kept on the root, before and after a resize.
 */
#include "app/responsive_scale.h"
#include "support/qml_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

// The factor is the smaller of width / 1000 and height / 700, held between 0.9 and 1.6. For
// 950x700 the ratios are 0.95 and 1, so it is 0.95; for 900x2000 they are 0.9 and about 2.86, so
// it is 0.9.
TEST(ResponsiveLayout, FactorIsTheSmallerRatioClampedAndFillsTheWindow)
{
    struct Case {
        const char* name;
        QSizeF window;
        qreal factor;
    } cases[] = {
        {"design size", {1000, 700}, 1.0},
        {"wide but not taller", {2000, 700}, 1.0},
        {"twice as big clamps to 1.6", {2000, 1400}, 1.6},
        {"larger within range", {1300, 910}, 1.3},
        {"small clamps to 0.9", {800, 560}, 0.9},
        {"slightly small", {950, 700}, 0.95},
        {"tall and narrow follows the width", {900, 2000}, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResponsiveLayout layout = responsiveLayout(c.window);
        EXPECT_DOUBLE_EQ(layout.factor, c.factor);
        // Layout size times factor must give back the window even where the factor was clamped:
        // 2000 / 1.6 = 1250, and 1250 * 1.6 = 2000.
        EXPECT_NEAR(layout.layoutSize.width() * layout.factor, c.window.width(), 1e-9);
        EXPECT_NEAR(layout.layoutSize.height() * layout.factor, c.window.height(), 1e-9);
    }
    // The ratios are both 0.8 and clamp to 0.9, so the layout is larger than the window: 800 / 0.9
    // = 888.9 and 560 / 0.9 = 622.2.
    const ResponsiveLayout small = responsiveLayout({800, 560});
    EXPECT_NEAR(small.layoutSize.width(), 888.9, 0.1);
    EXPECT_NEAR(small.layoutSize.height(), 622.2, 0.1);
}

// Clamping a zero ratio would give 0.9, so the empty window is a case of its own.
TEST(ResponsiveLayout, EmptyWindowLaysOutAtFactorOne)
{
    const ResponsiveLayout layout = responsiveLayout({0, 0});
    EXPECT_EQ(layout.factor, 1);
    EXPECT_EQ(layout.layoutSize, QSizeF(0, 0));
}

// Two buttons at the layout's right edge: a click at the drawn position reaches the right one,
// after the window changes size too.
TEST(ResponsiveScaleItem, ScalesTheChildAndItsInput)
{
    QmlFixture fixture(QSize(800, 560));
    QQuickItem* root = fixture.load(QStringLiteral(R"(import QtQuick
import QtQuick.Controls
import Vesk
ResponsiveScale {
    objectName: "scale"
    property int leftClicks: 0
    property int rightClicks: 0
    Item {
        objectName: "content"
        Button { objectName: "left"; x: parent.width - 200; y: 500; width: 100; height: 60
                 onClicked: parent.parent.leftClicks++ }
        Button { objectName: "right"; x: parent.width - 100; y: 500; width: 100; height: 60
                 onClicked: parent.parent.rightClicks++ }
    }
}
)"));
    ASSERT_NE(root, nullptr);
    auto* scale = qobject_cast<ResponsiveScale*>(root);
    ASSERT_NE(scale, nullptr);
    auto* content = fixture.find(QStringLiteral("content"));
    ASSERT_NE(content, nullptr);
    EXPECT_DOUBLE_EQ(scale->factor(), 0.9);
    EXPECT_NEAR(content->width(), 888.9, 0.1);
    EXPECT_NEAR(content->height(), 622.2, 0.1);
    EXPECT_DOUBLE_EQ(content->scale(), 0.9);
    EXPECT_TRUE(scale->clip());

    // The right button's centre sits at layout (838.9, 530), drawn at (755, 477).
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(755, 477));
    // The right button covers layout x 788.9 to 888.9, which is drawn from 710 to 800.
    EXPECT_EQ(root->property("rightClicks").toInt(), 1);
    EXPECT_EQ(root->property("leftClicks").toInt(), 0);
    // Unscaled, that point would be inside the left button's layout box.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(665, 477));
    // Dividing by 0.9 gives layout (738.9, 530), the centre of the left button.
    EXPECT_EQ(root->property("leftClicks").toInt(), 1);

    // Attached after the first layout, so it counts only what the resize causes. Width and height
    // change together in one setSize and must be announced once, not once per dimension.
    QSignalSpy changed(scale, &ResponsiveScale::layoutChanged);
    fixture.window().resize(2000, 1400);
    root->setSize(QSizeF(2000, 1400));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(content->scale(), 1.6);
    EXPECT_DOUBLE_EQ(content->width(), 1250);
    // Right button centre: layout (1200, 530) -> drawn (1920, 848).
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, QPoint(1920, 848));
    // The counter is never reset, so 2 is the earlier click plus this one.
    EXPECT_EQ(root->property("rightClicks").toInt(), 2);
}
