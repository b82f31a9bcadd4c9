/*
 * Checks that the shared Theme's text styles resolve to the Jost fonts, that its animation lengths
 * follow the reduced motion flag, and that ThemeText works out its line height from the font size
 * in use. Font checks go through QFontInfo and QFontMetricsF, which describe the font that was
 * matched, not the one asked for. Theme and flag are process-wide, so the motion test sets the
 * flag before it measures and clears it at the end.
 */
#include "platform/motion/reduced_motion.h"
#include "support/qml_fixture.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vesk;

TEST(Theme, UsesThePackedJostFaces)
{
    Theme* theme = Theme::instance();
    ASSERT_TRUE(theme->brandFontLoaded()) << "run tools/install-deps and reconfigure";
    EXPECT_EQ(theme->fontFamily(), QStringLiteral("Jost"));
    for (const TextStyle& style :
         {theme->headlineSmall(), theme->bodyMedium(), theme->labelLarge()}) {
        const QFontInfo info(style.font);
        // A prefix is compared because the semi-bold face has a family name of its own, Jost
        // SemiBold.
        EXPECT_TRUE(info.family().startsWith(QStringLiteral("Jost")))
            << info.family().toStdString();
        EXPECT_EQ(info.weight(), style.font.weight());
        EXPECT_EQ(info.pixelSize(), style.font.pixelSize());
    }
}

TEST(Theme, EachWeightHasItsOwnFace)
{
    // An emboldened regular face would measure the same as the regular one.
    Theme* theme = Theme::instance();
    QFont regular = theme->bodyMedium().font;
    QFont semiBold = theme->titleMedium().font;
    // With both fonts at one size, a difference in width has to come from the face.
    regular.setPixelSize(40);
    semiBold.setPixelSize(40);
    const QString sample = QStringLiteral("Vesk Control");
    EXPECT_NE(QFontMetricsF(regular).horizontalAdvance(sample),
              QFontMetricsF(semiBold).horizontalAdvance(sample));
    EXPECT_EQ(QFontInfo(semiBold).family(), QStringLiteral("Jost SemiBold"));
}

TEST(Theme, AnimationLengthsDropToZeroWithReducedMotion)
{
    Theme* theme = Theme::instance();
    QSignalSpy changed(theme, &Theme::motionChanged);
    ReducedMotion::instance()->setReduced(false);
    // Whether the call above changed anything depends on earlier tests, so signals up to here are
    // dropped before counting.
    changed.clear();
    EXPECT_EQ(theme->stageMoveDuration(), 760);
    EXPECT_EQ(theme->shortDuration(), 180);
    EXPECT_EQ(theme->colorChangeDuration(), 200);
    ReducedMotion::instance()->setReduced(true);
    EXPECT_EQ(changed.count(), 1) << "bindings on the lengths must hear of the change";
    EXPECT_EQ(theme->stageMoveDuration(), 0);
    EXPECT_EQ(theme->shortDuration(), 0);
    EXPECT_EQ(theme->colorChangeDuration(), 0);
    ReducedMotion::instance()->setReduced(false);
}

TEST(ThemeText, LineHeightFollowsTheFontSizeInUse)
{
    // In mode 1 the height is in pixels and follows the size in use: 1.4 * 16 = 22.4 for the plain
    // style, 1.4 * 40 = 56 once the size is replaced. In mode 0 it is a factor, so 1 means normal
    // spacing.
    struct Case {
        const char* properties;
        int mode; // Text.ProportionalHeight 0, Text.FixedHeight 1
        qreal lineHeight;
    } cases[] = {
        {"textStyle: Theme.bodyMedium", 1, 1.4 * 16},
        {"textStyle: Theme.bodyMedium; font.pixelSize: 40", 1, 1.4 * 40},
        {"textStyle: Theme.titleLarge.resized(30)", 1, 1.3 * 30},
        // A style without a line height keeps the font's own spacing.
        {"textStyle: Theme.titleMedium; font.pixelSize: 40", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        vesk::test::QmlFixture f;
        QQuickItem* text = f.load(QStringLiteral("import QtQuick\nimport Vesk\nThemeText { text: "
                                                 "\"Vesk\"; %1 }")
                                      .arg(QString::fromLatin1(c.properties)),
                                  {}, false);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->property("lineHeightMode").toInt(), c.mode);
        EXPECT_NEAR(text->property("lineHeight").toReal(), c.lineHeight, 1e-9);
    }
}
