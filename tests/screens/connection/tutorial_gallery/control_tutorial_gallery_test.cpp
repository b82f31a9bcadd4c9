// The control tutorial through the real application root, drawn into the gallery at the design
// size and at the smallest scale: the two dialogs and the spotlights on each kind of anchor.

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

        lesson(L::sync);
        page().clockMenu()->openMenu();
        settle(200);
        QTest::qWait(50);
        settle(50);
        ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::syncMenu);
        shot(QStringLiteral("tutorial-sync-menu") + suffix);

        lesson(L::presets);
        ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::presetsButton);
        shot(QStringLiteral("tutorial-presets") + suffix);

        lesson(L::save);
        ASSERT_EQ(page().tutorialAnchor(), TutorialAnchor::save);
        shot(QStringLiteral("tutorial-save") + suffix);
        page().goToLesson(std::nullopt);
        settle();
    }
}

} // namespace
