#include "support/qml_fixture.h"
#include "ui/spotlight_scrim.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// The scrim painted over opaque white, so the dimming reads as grey levels.
QImage paintOverWhite(SpotlightScrim& scrim, QSize size)
{
    scrim.setSize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scrim.paint(&painter);
    painter.end();
    return image;
}

} // namespace

TEST(SpotlightScrim, DimsOutsideTheHoleByItsOpacity)
{
    struct Case {
        const char* name;
        qreal opacity;
    };
    for (const Case& c : {Case{"full", 1.0}, Case{"half", 0.5}, Case{"none", 0.0}}) {
        SCOPED_TRACE(c.name);
        SpotlightScrim scrim;
        scrim.setHole(QRectF(40, 30, 60, 40));
        scrim.setScrimOpacity(c.opacity);
        const QImage image = paintOverWhite(scrim, QSize(160, 120));
        const int expected = qRound(255 * (1 - SpotlightScrim::dimAlpha * c.opacity));
        EXPECT_NEAR(image.pixelColor(5, 5).red(), expected, 2);
        EXPECT_NEAR(image.pixelColor(150, 110).green(), expected, 2);
        EXPECT_EQ(image.pixelColor(70, 50), QColor(Qt::white)) << "the hole stays clear";
    }
}

TEST(SpotlightScrim, OutlineRingsARoundedHoleElseTheHoleIsAPill)
{
    SpotlightScrim outlined;
    outlined.setHole(QRectF(40, 30, 80, 40));
    outlined.setOutlineColor(QColor(Qt::red));
    const QImage ringed = paintOverWhite(outlined, QSize(160, 120));
    EXPECT_EQ(outlined.effectiveHoleRadius(), SpotlightScrim::outlineRadius);
    // The stroke sits on the hole's edge, 1.5 wide, half inside and half outside.
    const QColor edge = ringed.pixelColor(80, 30);
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 120);
    EXPECT_EQ(ringed.pixelColor(80, 50), QColor(Qt::white));

    SpotlightScrim pill;
    pill.setHole(QRectF(40, 30, 80, 40));
    const QImage plain = paintOverWhite(pill, QSize(160, 120));
    EXPECT_EQ(pill.effectiveHoleRadius(), 20);
    // Just inside the corner: cut off by the pill's curve, within the outlined hole's 8 radius.
    EXPECT_LT(plain.pixelColor(44, 34).red(), 160);
    EXPECT_GT(ringed.pixelColor(44, 34).red(), 200);
    // The plain hole has no ring: its edge is either dimmed or clear, never red.
    const QColor plainEdge = plain.pixelColor(80, 30);
    EXPECT_EQ(plainEdge.red(), plainEdge.green());

    // A given radius overrides both, within half the shorter side.
    pill.setHoleRadius(4);
    EXPECT_EQ(pill.effectiveHoleRadius(), 4);
    pill.setHoleRadius(100);
    EXPECT_EQ(pill.effectiveHoleRadius(), 20);
    QSignalSpy radiusSpy(&pill, &SpotlightScrim::holeRadiusChanged);
    pill.resetHoleRadius();
    pill.resetHoleRadius();
    EXPECT_EQ(radiusSpy.count(), 1);
}

TEST(SpotlightScrim, EmptyHoleDimsEverything)
{
    SpotlightScrim scrim;
    scrim.setOutlineColor(QColor(Qt::red));
    const QImage image = paintOverWhite(scrim, QSize(50, 50));
    const int expected = qRound(255 * (1 - SpotlightScrim::dimAlpha));
    EXPECT_NEAR(image.pixelColor(25, 25).red(), expected, 2);
    EXPECT_NEAR(image.pixelColor(0, 0).green(), expected, 2);
}

TEST(SpotlightScrim, TapsPassThroughInAndOutsideTheHole)
{
    QmlFixture f(QSize(200, 150));
    f.load(QStringLiteral(R"(import QtQuick
import Vesk
Rectangle {
    color: "white"
    property int taps: 0
    MouseArea { anchors.fill: parent; onClicked: parent.taps++ }
    SpotlightScrim {
        objectName: "scrim"; anchors.fill: parent
        hole: Qt.rect(50, 40, 60, 40); outlineColor: "white"
    }
})"));
    ASSERT_NE(f.find<SpotlightScrim>(QStringLiteral("scrim")), nullptr);
    QTest::mouseClick(&f.window(), Qt::LeftButton, {}, QPoint(80, 60));
    QTest::mouseClick(&f.window(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(f.root()->property("taps").toInt(), 2);

    // Rendered in the scene as painted: dimmed outside, clear inside.
    const QImage shot = f.render();
    EXPECT_EQ(vesk::test::pixelAt(shot, 80, 60), QColor(Qt::white));
    EXPECT_NEAR(vesk::test::pixelAt(shot, 10, 10).red(),
                qRound(255 * (1 - SpotlightScrim::dimAlpha)), 3);
}
