#include "screens/connection/app_window_fixture.h"

#include <QDir>
#include <QImage>

#include <cmath>

using vesk::test::AppWindowTest;

namespace {

double relativeLuminance(QColor c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool insidePopup(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (qstrcmp(at->metaObject()->className(), "QQuickPopupItem") == 0) {
            return true;
        }
    }
    return false;
}

// The text item of a shown tooltip, found by its text.
QQuickItem* tooltipText(QQuickItem* at, const QString& text)
{
    if (at->property("text").toString() == text && at->isVisible() && insidePopup(at) &&
        at->inherits("QQuickText")) {
        return at;
    }
    for (QQuickItem* child : at->childItems()) {
        if (QQuickItem* found = tooltipText(child, text)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem* popupOf(QQuickItem* item)
{
    while (item && qstrcmp(item->metaObject()->className(), "QQuickPopupItem") != 0) {
        item = item->parentItem();
    }
    return item;
}

QString galleryPath(const QString& name)
{
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../gallery"));
    QDir().mkpath(dir.path());
    return dir.filePath(name + QStringLiteral(".png"));
}

} // namespace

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
            [&] { return (text = tooltipText(window().contentItem(), c.text)) != nullptr; }, 3000));
        // The tooltip fades in over 500 ms.
        QTest::qWait(700);
        const QImage image = window().grabWindow();
        image.save(galleryPath(QStringLiteral("tooltip-") + QString::fromLatin1(c.owner)));
        QQuickItem* popup = popupOf(text);
        ASSERT_NE(popup, nullptr);
        const QRect textRect = text->mapRectToScene(text->boundingRect()).toRect() & image.rect();
        const QRectF popupRect = popup->mapRectToScene(popup->boundingRect());
        ASSERT_FALSE(textRect.isEmpty());
        // Inside the tooltip, left of its text.
        const QColor background =
            image.pixelColor(int(popupRect.left() + (textRect.left() - popupRect.left()) / 2),
                             textRect.center().y());
        double best = 1;
        for (int y = textRect.top(); y <= textRect.bottom(); ++y) {
            for (int x = textRect.left(); x <= textRect.right(); ++x) {
                best = std::max(best, contrast(image.pixelColor(x, y), background));
            }
        }
        EXPECT_GE(best, 4.5) << "text on " << background.name().toStdString();
    }
}
