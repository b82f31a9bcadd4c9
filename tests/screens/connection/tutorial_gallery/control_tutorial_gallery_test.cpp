// The control tutorial through the real application root, drawn into the gallery at the design
// size and at the smallest scale: the two dialogs and the spotlights on each kind of anchor,
// with their cards readable beside what they point at.

#include "app/root_fixture.h"

using namespace vesk;

namespace {

using L = ControlLesson;

class ControlTutorialGallery : public vesk::test::RootTest {
protected:
    void open(QSize size)
    {
        window().resize(size);
        settle();
        click(QStringLiteral("connection-option-demo"));
        ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
        QTest::mouseMove(&window(), QPoint(5, window().height() / 2)); // no hover tool tip
        settle(4000); // the connection's snack bar has gone
    }
    void lesson(L which)
    {
        page().goToLesson(which);
        settle(200);
        // The spotlight's hole is set on the frame after the lesson's layout.
        QTest::qWait(50);
        settle(50);
    }
    QRectF hole() const
    {
        return item(QStringLiteral("control-tutorial-spotlight"))->property("hole").toRectF();
    }
    QRectF sceneRect(const QQuickItem* at) const
    {
        return at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    }
    // The card's actions stand on one line, and the card leaves the jacks the lesson marks on the
    // module in sight.
    void expectReadableCard()
    {
        QQuickItem* card = item(QStringLiteral("control-tutorial-popup"));
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isVisible());
        EXPECT_TRUE(item(QStringLiteral("guidePromptActions"))->property("fitsOneLine").toBool());
        const QRectF drawn = sceneRect(card);
        EXPECT_TRUE(QRectF(0, 0, window().width(), window().height()).contains(drawn));
        for (const QVariant& control : page().lessonControlList()) {
            const auto marked = panelControlAt(control.toInt());
            ASSERT_TRUE(marked);
            QQuickItem* marker = item(QLatin1String("model-marker-") + panelControlName(*marked));
            if (marker && marker->isVisible()) {
                EXPECT_FALSE(drawn.intersects(sceneRect(marker))) << panelControlName(*marked);
            }
        }
    }
};

TEST_F(ControlTutorialGallery, LessonsAtTheDesignSizeAndTheSmallestScale)
{
    const std::pair<const char*, QSize> sizes[] = {{"1000x700", {1000, 700}},
                                                   {"800x560", {800, 560}}};
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(name);
        if (vm().connected()) {
            vm().startDisconnect();
            ASSERT_TRUE(waitFor([&] { return !vm().connected() && !vm().busy(); }));
        }
        open(size);
        page().showTutorial();
        settle(200);
        ASSERT_EQ(page().lesson(), L::intro);
        ASSERT_TRUE(item(QStringLiteral("control-tutorial-dialog-layer"))->isVisible());
        shot(QStringLiteral("tutorial-intro") + suffix);
        page().tutorialNext();
        settle(200);
        ASSERT_EQ(page().lesson(), L::overview);
        shot(QStringLiteral("tutorial-overview") + suffix);

        lesson(L::usbHost);
        EXPECT_FALSE(hole().isEmpty());
        shot(QStringLiteral("tutorial-demo") + suffix);
        expectReadableCard();

        lesson(L::sync);
        page().clockMenu()->openMenu();
        settle(200);
        QTest::qWait(50);
        settle(50);
        ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::syncMenu);
        shot(QStringLiteral("tutorial-sync-menu") + suffix);
        expectReadableCard();

        lesson(L::presets);
        ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::presetsButton);
        shot(QStringLiteral("tutorial-presets") + suffix);
        expectReadableCard();

        lesson(L::save);
        ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::save);
        shot(QStringLiteral("tutorial-save") + suffix);
        expectReadableCard();

        for (const auto& [which, shotName] :
             {std::pair{L::cvOverview, "tutorial-cv-overview"},
              std::pair{L::cvManual, "tutorial-cv-manual"}, std::pair{L::apps, "tutorial-apps"}}) {
            lesson(which);
            ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::settings);
            shot(QLatin1String(shotName) + suffix);
            expectReadableCard();
        }
        page().goToLesson(std::nullopt);
        settle();
    }
}

} // namespace
