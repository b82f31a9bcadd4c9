/*
 * Paints the custom items into off-screen images to check chosen pixels, and loads small QML
 * scenes to check the controls as a user meets them. The painter tests set an item's properties,
 * hand it to paintItem and read alpha or colour from the returned image, with no window involved.
 * The QML tests go through QmlFixture: they load a scene, look items up by object name and read
 * their properties. Where a click is simulated, the scene is rendered first so that positions are
 * settled.
 */
#include "support/qml_fixture.h"
#include "ui/delete_sweep.h"
#include "ui/material_icon.h"
#include "ui/port_glow.h"
#include "ui/treble_clef_painter.h"

#include <QPainter>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// Paints an item of the given size into a transparent image of that size (at least 1 × 1).
QImage paintItem(QQuickPaintedItem& item, QSizeF size)
{
    item.setSize(size);
    // The item keeps the exact size given while the image is held to at least one pixel each way:
    // −5 × 10 gives a 1 × 10 image. An image with a zero side would be null, and no painter could
    // open on it.
    QImage image(QSize(std::max(1, qRound(size.width())), std::max(1, qRound(size.height()))),
                 QImage::Format_ARGB32);
    // A new QImage starts with uninitialised memory, so without this fill the blank checks would
    // read leftovers.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    // Painting is closed before the image is returned, so no active painter still refers to it.
    painter.end();
    return image;
}

// Only alpha counts: a pixel that holds a colour at zero alpha still passes as blank.
bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The coordinates must lie inside the image, which is why the bottom row of a 40 high image is
// read as 39.
int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

TEST(DeleteSweep, BandTravelsAcrossTheArea)
{
    DeleteSweep sweep;
    sweep.setProgress(0);
    EXPECT_TRUE(isBlank(paintItem(sweep, QSizeF(200, 40)))) << "left of the area";
    sweep.setProgress(1);
    EXPECT_TRUE(isBlank(paintItem(sweep, QSizeF(200, 40)))) << "right of the area";

    sweep.setProgress(0.5);
    // The band is 0.55 of the width, 110 here, so at half progress it runs from 45 to 155 with its
    // middle at 100.
    EXPECT_DOUBLE_EQ(DeleteSweep::bandLeft(200, 0.5) + DeleteSweep::bandWidth(200) / 2, 100);
    const QImage half = paintItem(sweep, QSizeF(200, 40));
    // The band peaks at 10 % red in its middle and fades to nothing at its edges.
    const QColor middle = half.pixelColor(100, 20);
    EXPECT_NEAR(middle.alphaF(), 0.1, 0.01);
    // ARGB32 stores colour without multiplying it by alpha, so red still reads high at 10 %
    // opacity.
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 80);
    // Columns 46 and 153 lie just inside the band's edges at 45 and 155; at most 2 of 255 may
    // remain there, against a peak of about 25.
    EXPECT_LT(alphaAt(half, 46, 20), 3);
    EXPECT_LT(alphaAt(half, 153, 20), 3);
    EXPECT_GT(alphaAt(half, 100, 20), alphaAt(half, 70, 20));
}

TEST(DeleteSweep, ClipsToRoundedCorners)
{
    DeleteSweep sweep;
    // The band's middle sits at x = 10, over the left corners.
    const qreal p = (10 + 0.55 * 200 / 2) / (200 + 0.55 * 200);
    // The band's left edge travels from −110 to 200, so its middle is at 310p − 55; p = 65 / 310,
    // about 0.21, puts that at 10.
    sweep.setProgress(p);
    const QImage image = paintItem(sweep, QSizeF(200, 40));
    EXPECT_GT(alphaAt(image, 10, 20), 20);
    // The band reaches from −45 to 65 and so spans column 0 as well; only the clipping can leave
    // these corner pixels empty.
    EXPECT_EQ(alphaAt(image, 0, 0), 0);
    EXPECT_EQ(alphaAt(image, 0, 39), 0);
}

TEST(Painters, NothingOnAnEmptyArea)
{
    DeleteSweep sweep;
    sweep.setProgress(0.5);
    PortGlow glow;
    // No width, no height and a negative width: each must leave even the one-pixel-wide or
    // one-pixel-high image untouched.
    for (QSizeF size : {QSizeF(0, 40), QSizeF(100, 0), QSizeF(-5, 10)}) {
        EXPECT_TRUE(isBlank(paintItem(sweep, size)));
        EXPECT_TRUE(isBlank(paintItem(glow, size)));
    }
}

TEST(PortGlow, OutlineInTheColourOverALightBlueGlow)
{
    PortGlow glow;
    // fromRgb ignores the alpha byte, so a six-digit value gives an opaque colour.
    glow.setColor(QColor::fromRgb(0x183353));
    const QImage image = paintItem(glow, QSizeF(100, 40));
    // Top edge, on the outline (inset 1.25, 2.5 wide).
    const QColor outline = image.pixelColor(50, 1);
    // The stroke covers y from 0 to 2.5, so row 1 is fully inside it and free of edge smoothing.
    EXPECT_GT(outline.alpha(), 200);
    EXPECT_NEAR(outline.red(), 0x18, 20);
    EXPECT_NEAR(outline.blue(), 0x53, 20);
    // Inside the outline the blurred light blue shows, fading towards the middle.
    const QColor inside = image.pixelColor(50, 6);
    EXPECT_GT(inside.alpha(), 20);
    EXPECT_GT(inside.blue(), inside.red());
    EXPECT_LT(alphaAt(image, 50, 20), inside.alpha());
}

TEST(PortGlow, PillWithoutARadius)
{
    // NaN stands for no radius set and yields half the shorter side, 40 / 2 = 20; a radius of 8 is
    // used as given.
    EXPECT_DOUBLE_EQ(PortGlow::effectiveRadius(std::nan(""), 100, 40), 20);
    EXPECT_DOUBLE_EQ(PortGlow::effectiveRadius(8, 100, 40), 8);

    PortGlow pill;
    pill.setColor(Qt::red);
    PortGlow square;
    square.setColor(Qt::red);
    square.setRadius(2);
    const QImage pillImage = paintItem(pill, QSizeF(100, 40));
    const QImage squareImage = paintItem(square, QSizeF(100, 40));
    // Near the corner the pill's outline has curved away; the square one has not.
    EXPECT_GT(squareImage.pixelColor(2, 6).red(), 150);
    // The pill's corner circle has its centre at (20, 20) and radius 20. The middle of this pixel,
    // (2.5, 6.5), is about 22.1 away and so outside the shape.
    EXPECT_LT(pillImage.pixelColor(2, 6).red(), squareImage.pixelColor(2, 6).red() / 2);

    // Repaint follows changes of colour and radius.
    QSignalSpy radiusSpy(&square, &PortGlow::radiusChanged);
    // Resetting goes from 2 back to NaN. The result needs isnan, because NaN compares unequal even
    // to itself.
    square.resetRadius();
    EXPECT_EQ(radiusSpy.count(), 1);
    EXPECT_TRUE(std::isnan(square.radius()));
}

TEST(TrebleClef, DrawingScalesWithTheArea)
{
    TrebleClefPainter clef;
    clef.setColor(QColor::fromRgb(0x183353));
    const QImage small = paintItem(clef, QSizeF(18, 20));
    const QImage large = paintItem(clef, QSizeF(36, 40));
    // The dot at (8.8, 22.0) of the 20 × 24 design box, and an empty corner.
    const QColor dotSmall = small.pixelColor(qFloor(8.8 * 18 / 20), qFloor(22.0 * 20 / 24));
    // The dot falls in pixel (15, 36) here and in (7, 18) of the small image; both axes scale from
    // the design box on their own.
    const QColor dotLarge = large.pixelColor(qFloor(8.8 * 36 / 20), qFloor(22.0 * 40 / 24));
    EXPECT_GT(dotSmall.alpha(), 128);
    EXPECT_GT(dotLarge.alpha(), 200);
    EXPECT_NEAR(dotLarge.blue(), 0x53, 10);
    EXPECT_EQ(alphaAt(small, 0, 0), 0);
    EXPECT_EQ(alphaAt(large, 0, 0), 0);

    // The large drawing is the small one doubled: halved, it covers the same pixels.
    const QImage halved = large.scaled(18, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 18; ++x) {
            // Each pixel is reduced to covered or not, since smooth downscaling and direct drawing
            // shade the edges differently.
            if ((alphaAt(small, x, y) > 100) != (alphaAt(halved, x, y) > 100)) {
                ++differing;
            }
        }
    }
    // Up to 11 of the 360 pixels may disagree, about 3 %, which leaves room for edges but not for
    // a shifted shape.
    EXPECT_LT(differing, 12);
}

TEST(TrebleClefIcon, ColourGivenElseInheritedElseTheTheme)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import QtQuick.Controls
import Vesk
Column {
    TrebleClefIcon { objectName: "given"; color: "#ff0000" }
    Button { icon.color: "#00ff00"; contentItem: TrebleClefIcon { objectName: "inherited" } }
    TrebleClefIcon { objectName: "fallback" }
})")));
    // The colour is read from the painter inside the icon, so this checks what is drawn with and
    // not just the icon's own property.
    auto colourOf = [&](const char* name) {
        return f.findInWindow(QString::fromLatin1(name))->findChild<TrebleClefPainter*>()->color();
    };
    EXPECT_EQ(colourOf("given"), QColor(Qt::red));
    EXPECT_EQ(colourOf("inherited"), QColor(Qt::green));
    EXPECT_EQ(colourOf("fallback"), QColor::fromRgb(0x292C2E));
    EXPECT_EQ(f.findInWindow(QStringLiteral("fallback"))->implicitWidth(), 18);
    EXPECT_EQ(f.findInWindow(QStringLiteral("fallback"))->implicitHeight(), 20);
}

TEST(DeleteIconButton, DisabledWithoutAnActionAndKeepsItsTooltip)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
Column {
    property int deletes: 0
    property bool withAction: false
    DeleteIconButton { objectName: "delete"; label: "Delete Live set"
                       actionable: withAction; onPressed: deletes++ }
})")));
    auto* root = f.find(QStringLiteral("delete"));
    auto* button = f.findInWindow(QStringLiteral("deleteIconButton"));
    // Looked up as a plain QObject in the object tree, so it is found without having to be a
    // visual item.
    auto* tooltip = root->findChild<QObject*>(QStringLiteral("deleteIconTooltip"));
    ASSERT_NE(tooltip, nullptr);
    // Evaluated in the element's own context, which imports the controls.
    QQmlExpression name(qmlContext(button), button, QStringLiteral("Accessible.name"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(tooltip->property("text").toString(), QStringLiteral("Delete Live set"));
    // Accessible.name is an attached property, which property() cannot read by that name, so it is
    // evaluated as a QML expression.
    EXPECT_EQ(name.evaluate().toString(), QStringLiteral("Delete Live set"));

    // The scene binds actionable to withAction, so this one change must enable the button without
    // a reload.
    f.root()->setProperty("withAction", true);
    EXPECT_TRUE(button->isEnabled());
    // Lays the scene out before the button's centre is mapped to window coordinates for the click.
    f.render();
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(&f.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_EQ(f.root()->property("deletes").toInt(), 1);

    auto* icon = f.findInWindow(QStringLiteral("deleteIcon"));
    EXPECT_EQ(icon->property("color").value<QColor>(), QColor::fromRgb(0xB3261E));
    EXPECT_TRUE(icon->property("available").toBool()) << "run tools/install-deps and reconfigure";
}

TEST(MaterialIcon, DrawsThePackedShapeInTheColour)
{
    MaterialIcon icon;
    icon.setName(QStringLiteral("delete_outline"));
    // Stops here if the shape is absent, since the pixel checks below would then only report an
    // empty image.
    ASSERT_TRUE(icon.available());
    icon.setColor(QColor::fromRgb(0xB3261E));
    const QImage image = paintItem(icon, QSizeF(48, 48));
    // The lid bar of the bin across the top, the empty inside of the outline.
    const QColor lid = image.pixelColor(24, 10);
    EXPECT_GT(lid.alpha(), 200);
    EXPECT_NEAR(lid.red(), 0xB3, 10);
    EXPECT_EQ(alphaAt(image, 24, 28), 0);

    MaterialIcon missing;
    missing.setName(QStringLiteral("not_packed"));
    // An unknown name is reported through available() and paints nothing.
    EXPECT_FALSE(missing.available());
    EXPECT_TRUE(isBlank(paintItem(missing, QSizeF(24, 24))));
}

TEST(MenuSettingRow, AtLeast48HighStartAlignedAndCentred)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
Column {
    width: 300
    MenuSettingRow { objectName: "short"; Rectangle { objectName: "a"; implicitWidth: 80; implicitHeight: 20 } }
    MenuSettingRow { objectName: "tall"; Rectangle { objectName: "b"; implicitWidth: 80; implicitHeight: 70 } }
})"),
                       {}, false));
    auto* shortRow = f.findInWindow(QStringLiteral("short"));
    EXPECT_EQ(shortRow->height(), 48);
    EXPECT_EQ(shortRow->width(), 300);
    auto* a = f.findInWindow(QStringLiteral("a"));
    // Centred in height, (48 − 20) / 2 = 14, and at the start edge in width.
    EXPECT_EQ(a->mapToItem(shortRow, QPointF(0, 0)), QPointF(0, 14));
    // 48 is a minimum: content of 70 makes the row grow with it.
    EXPECT_EQ(f.findInWindow(QStringLiteral("tall"))->height(), 70);
}
