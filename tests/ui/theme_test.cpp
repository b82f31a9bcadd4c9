#include "ui/theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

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
    regular.setPixelSize(40);
    semiBold.setPixelSize(40);
    const QString sample = QStringLiteral("Vesk Control");
    EXPECT_NE(QFontMetricsF(regular).horizontalAdvance(sample),
              QFontMetricsF(semiBold).horizontalAdvance(sample));
    EXPECT_EQ(QFontInfo(semiBold).family(), QStringLiteral("Jost SemiBold"));
}
