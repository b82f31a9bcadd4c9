#include "screens/connection/app_window_fixture.h"
#include "screens/connection/tooltip_items.h"
#include "support/contrast.h"

#include <QImage>

using vesk::test::AppWindowTest;

using TooltipContrastTest = AppWindowTest;

// The contrast of the tooltip's text as drawn: its most contrasting pixel against the tooltip's
// background beside the text.
TEST_F(TooltipContrastTest, EveryTooltipReadsAtLeastFourAndAHalfToOne)
{
    ASSERT_NO_FATAL_FAILURE(connectDemo());
    struct Case {
        QSize window;
        const char* owner;
        QString text;
    } cases[] = {
        {QSize(1000, 700), "connectionBadge",
         vm().connectionLabel() + QStringLiteral(" · Connected")},
        // Narrower than the labelled actions: the icon-only Disconnect has a tooltip.
        {QSize(700, 600), "disconnectIcon", QStringLiteral("Disconnect")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        window().resize(c.window);
        QTest::mouseMove(&window(), QPoint(2, window().height() - 2));
        QTest::qWait(700);
        QQuickItem* owner = item(QString::fromLatin1(c.owner));
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(owner->isVisible());
        QTest::mouseMove(&window(), centreOf(owner));
        QQuickItem* text = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (text = vesk::test::shownTooltipText(window().contentItem(), c.text)) !=
                       nullptr;
            },
            3000));
        // The tooltip fades in over 500 ms.
        QTest::qWait(700);
        const QImage image = window().grabWindow();
        image.save(galleryPath(QStringLiteral("tooltip-") + QString::fromLatin1(c.owner)));
        QQuickItem* popup = vesk::test::popupItemOf(text);
        ASSERT_NE(popup, nullptr);
        const QRect textRect = text->mapRectToScene(text->boundingRect()).toRect() & image.rect();
        const QRectF popupRect = popup->mapRectToScene(popup->boundingRect());
        ASSERT_FALSE(textRect.isEmpty());
        // Inside the tooltip, left of its text.
        const QColor background =
            image.pixelColor(int(popupRect.left() + (textRect.left() - popupRect.left()) / 2),
                             textRect.center().y());
        EXPECT_GE(vesk::test::textContrast(image, textRect, background), 4.5)
            << "text on " << background.name().toStdString();
    }
}
