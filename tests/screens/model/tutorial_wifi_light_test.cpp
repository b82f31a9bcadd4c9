/*
 * Checks the coloured light shown over the module's wifi window during tutorial demos. Colour and
 * opacity are pure functions of the demo, a phase and the reduced motion setting, and a table
 * covers them. The remaining tests check the transform that lays a 100 x 100 square onto three
 * projected corners, and then paint a TutorialWifiLight into an image to see mask, tint and demo
 * working together.
 */
#include "screens/model/tutorial_wifi_light.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Demo = ModelTutorialDemo;

struct LightCase {
    // Becomes the end of the generated test name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::optional<Demo> demo;
    // Position within one cycle, from 0 to 1; both ends are tested and are dark for a pulsing
    // demo.
    qreal phase;
    bool reduced;
    QColor color;
    qreal opacity;
};

class TutorialLightTest : public ::testing::TestWithParam<LightCase> {};

TEST_P(TutorialLightTest, ColourAndOpacity)
{
    const LightCase& c = GetParam();
    const QColor color = tutorialLightColor(c.demo, c.phase, c.reduced);
    // 0.002 is about half of one 8-bit colour step (1/255), enough for rounding but not for a
    // wrong shade.
    EXPECT_NEAR(color.redF(), c.color.redF(), 0.002);
    EXPECT_NEAR(color.greenF(), c.color.greenF(), 0.002);
    EXPECT_NEAR(color.blueF(), c.color.blueF(), 0.002);
    EXPECT_EQ(color.alpha(), c.color.alpha());
    EXPECT_NEAR(tutorialLightOpacity(c.demo, c.phase, c.reduced), c.opacity, 1e-9);
}

// Hue h at saturation 0.82, value 1: the largest channel 1, the smallest 0.18.
const QColor hue30 = QColor::fromRgbF(1.0f, 0.59f, 0.18f);
// At hue 210 blue is the largest channel and green lies halfway: 0.18 + 0.82 * 0.5 = 0.59.
const QColor hue210 = QColor::fromRgbF(0.18f, 0.59f, 1.0f);
const QColor hue280 = QColor::fromRgbF(0.7267f, 0.18f, 1.0f);
const QColor hue12 = QColor::fromRgbF(1.0f, 0.344f, 0.18f);

// Discovery runs through hue 30 + 360 * phase, so 0.95 gives 372, which wraps to 12. The pulse
// takes s, rising from 0 to 1 at half phase and falling back, and shapes it as s * s * (3 - 2 *
// s). Reduced motion replaces the cycle by purple and the pulse by full opacity. Without a light
// the opacity stays 1 and the transparent colour does the hiding.
INSTANTIATE_TEST_SUITE_P(
    ByDemo, TutorialLightTest,
    ::testing::Values(
        LightCase{"DiscoveryStartsAtHue30", Demo::discovery, 0, false, hue30, 1},
        LightCase{"DiscoveryHalfway", Demo::discovery, 0.5, false, hue210, 1},
        LightCase{"DiscoveryWrapsPast360", Demo::discovery, 0.95, false, hue12, 1},
        LightCase{"DiscoveryReducedIsPurple", Demo::discovery, 0.5, true, hue280, 1},
        LightCase{"UsbControlOrange", Demo::usbControl, 0.3, false, QColor(0xFF, 0x74, 0x1F), 1},
        LightCase{"BleControlBlue", Demo::bleControl, 0, false, QColor(0x28, 0x88, 0xFF), 1},
        LightCase{"UsbHostDarkAtStart", Demo::usbHost, 0, false, QColor(0xFF, 0xDE, 0x28), 0},
        LightCase{"UsbHostBrightestHalfway", Demo::usbHost, 0.5, false, QColor(0xFF, 0xDE, 0x28),
                  1},
        // s = 0.5: 0.25 x 2 = 0.5.
        LightCase{"UsbHostQuarter", Demo::usbHost, 0.25, false, QColor(0xFF, 0xDE, 0x28), 0.5},
        // s = 0.2: 0.04 x 2.6.
        LightCase{"UsbDeviceNearTheEnd", Demo::usbDevice, 0.9, false, QColor(0x12, 0xE7, 0xED),
                  0.104},
        LightCase{"UsbDeviceDarkAtTheEnd", Demo::usbDevice, 1, false, QColor(0x12, 0xE7, 0xED), 0},
        LightCase{"PulseReducedIsFull", Demo::usbDevice, 0, true, QColor(0x12, 0xE7, 0xED), 1},
        LightCase{"UsbPortNoLight", Demo::usbPort, 0.5, false, QColor(Qt::transparent), 1},
        LightCase{"FuncStartNoLight", Demo::funcStart, 0, false, QColor(Qt::transparent), 1},
        LightCase{"NoDemo", std::nullopt, 0, false, QColor(Qt::transparent), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TutorialLight, TransformSendsTheSquareCornersToTheProjectedPoints)
{
    // A mirrored, sheared placement: the determinant is negative and still exact.
    const QPointF a(50, 40), b(20, 46), c(54, 110);
    // The two edges are b - a = (-30, 6) and c - a = (4, 70), each divided by 100. The determinant
    // is -0.3 * 0.7 - 0.06 * 0.04 = -0.2124, and the fourth corner lands on (24, 116).
    const QTransform t = tutorialLightTransform(a, b, c);
    EXPECT_EQ(t.map(QPointF(0, 0)), a);
    EXPECT_EQ(t.map(QPointF(100, 0)), b);
    EXPECT_EQ(t.map(QPointF(0, 100)), c);
    EXPECT_LT(t.determinant(), 0);
    EXPECT_EQ(t.map(QPointF(100, 100)), b + c - a);

    TutorialWifiLight item;
    item.setTopLeft(a);
    item.setTopRight(b);
    item.setBottomLeft(c);
    // The item's matrix is in floats.
    const QPointF placed = item.placement().map(QPointF(100, 0));
    EXPECT_NEAR(placed.x(), b.x(), 1e-4);
    EXPECT_NEAR(placed.y(), b.y(), 1e-4);
}

TEST(TutorialLight, PaintsTheTintedMaskFromTheAssets)
{
    // Stops here if an image failed to load, since the pixel checks below would then say nothing
    // about painting.
    ASSERT_FALSE(TutorialWifiLight::mask().isNull());
    ASSERT_FALSE(TutorialWifiLight::blurredMask().isNull());
    TutorialWifiLight item;
    // Keeps the animation phase out of the painted result.
    item.lightState()->setReducedMotion(true);
    item.setDemo(static_cast<int>(Demo::bleControl));
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has its own block so that it has ended before the pixels are read.
        QPainter painter(&image);
        item.paint(&painter);
    }
    // Blue in the middle, clear in the corner, where the mask falls off.
    const QColor middle = image.pixelColor(50, 50);
    EXPECT_GT(middle.alpha(), 240);
    // The small tolerance covers rounding, as the premultiplied image stores colours already
    // scaled by alpha.
    EXPECT_NEAR(middle.red(), 0x28, 3);
    EXPECT_NEAR(middle.green(), 0x88, 3);
    EXPECT_NEAR(middle.blue(), 0xFF, 3);
    EXPECT_LT(image.pixelColor(1, 1).alpha(), 8);
    // The blurred copy spreads the glow outward of the sharp edge.
    const int sharpEdge = TutorialWifiLight::mask().pixelColor(6, 64).alpha();
    EXPECT_GT(TutorialWifiLight::blurredMask().pixelColor(6, 64).alpha(), sharpEdge);

    item.setDemo(static_cast<int>(Demo::funcStart));
    // Cleared first: painting nothing would otherwise leave the blue of the previous demo in
    // place.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        item.paint(&painter);
    }
    EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0);
}

} // namespace
} // namespace vesk
