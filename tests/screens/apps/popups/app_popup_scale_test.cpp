// The pop-ups of the app pages live in the window's overlay, outside the interface's scale:
// each takes the factor of the items around its owner, so it is drawn as large as the page.
// Its own executable: the style transitions it waits for run in real time.

#include "screens/apps/sketch_fixture.h"

#include <QMetaObject>

#include <gtest/gtest.h>

using vesk::test::QmlFixture;

namespace {

constexpr QSize windowSize(1000, 700);

// `child` filling an item drawn at `factor` from the window's top-left corner, the way the
// window's responsive scale holds the pages.
QString scaledAt(double factor, const QString& child)
{
    return QStringLiteral("import QtQuick\nimport Vesk\nItem {\n Item {\n"
                          "  width: %1; height: %2; scale: %3; transformOrigin: Item.TopLeft\n"
                          "  %4\n }\n}\n")
        .arg(windowSize.width() / factor)
        .arg(windowSize.height() / factor)
        .arg(factor)
        .arg(child);
}

QObject* popupChild(QObject* owner, const char* className)
{
    for (QObject* child : owner->findChildren<QObject*>()) {
        if (child->inherits(className)) {
            return child;
        }
    }
    return nullptr;
}

// The popup's content as drawn in the window, and its own size.
struct Drawn {
    QRectF scene;
    QSizeF size;
};

Drawn drawnContent(QObject* popup)
{
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    if (content == nullptr) {
        ADD_FAILURE() << "no content item";
        return {};
    }
    return {content->mapRectToScene(QRectF(0, 0, content->width(), content->height())),
            content->size()};
}

// Lets the style's enter transitions, which run in real time, finish.
void letTransitionsEnd()
{
    QTest::qWait(400);
}

void expectScaled(const Drawn& drawn, double factor)
{
    ASSERT_GT(drawn.size.width(), 0);
    ASSERT_GT(drawn.size.height(), 0);
    EXPECT_NEAR(drawn.scene.width(), drawn.size.width() * factor, 0.5);
    EXPECT_NEAR(drawn.scene.height(), drawn.size.height() * factor, 0.5);
}

class AppPopupScale : public vesk::test::SketchTest,
                      public ::testing::WithParamInterface<double> {};

TEST_P(AppPopupScale, TutorialToolTipTakesTheFactorBesideItsButton)
{
    const double factor = GetParam();
    QmlFixture fixture(windowSize);
    fixture.load(scaledAt(factor, QStringLiteral("AppLayout { anchors.fill: parent; title: "
                                                 "\"Sketch\"; tutorialKey: \"sketch-help\" }")));
    QQuickItem* button = fixture.findInWindow(QStringLiteral("sketch-help"));
    ASSERT_NE(button, nullptr);
    QObject* tip = popupChild(button, "QQuickToolTip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Sketch tutorial"));
    tip->setProperty("visible", true);
    letTransitionsEnd();
    const Drawn drawn = drawnContent(tip);
    expectScaled(drawn, factor);
}

TEST_P(AppPopupScale, AboutDialogTakesTheFactorAndStaysCentred)
{
    const double factor = GetParam();
    QmlFixture fixture(windowSize);
    fixture.load(scaledAt(factor, QStringLiteral("AppsCatalog { width: parent.width }")));
    auto* dialog = fixture.find<QObject>(QStringLiteral("app-about-dialog"));
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(dialog, "show", Q_ARG(QString, QStringLiteral("Sketch")),
                              Q_ARG(QString, QStringLiteral("Draw tracks.")));
    letTransitionsEnd();
    ASSERT_TRUE(dialog->property("visible").toBool());
    auto* background = dialog->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    const QRectF drawn =
        background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
    EXPECT_NEAR(drawn.width(), background->width() * factor, 0.5);
    EXPECT_NEAR(drawn.width(), 400 * factor, 0.5);
    EXPECT_NEAR(drawn.height(), background->height() * factor, 0.5);
    EXPECT_NEAR(drawn.center().x(), windowSize.width() / 2.0, 1);
    EXPECT_NEAR(drawn.center().y(), windowSize.height() / 2.0, 1);
}

TEST_P(AppPopupScale, SketchSpeedMenuTakesTheFactorUnderItsButton)
{
    const double factor = GetParam();
    makeState();
    fixture = std::make_unique<QmlFixture>(windowSize);
    fixture->setContextProperty(QStringLiteral("sketchState"), QVariant::fromValue(state.get()));
    fixture->load(scaledAt(
        factor, QStringLiteral("SketchPage { anchors.fill: parent; pageState: sketchState }")));
    settle(50);
    QMetaObject::invokeMethod(state->speed(), "toggleMenu");
    settle(50);
    letTransitionsEnd();
    auto* menu = item(QStringLiteral("sketch-speed"));
    ASSERT_NE(menu, nullptr);
    QObject* popup = popupChild(menu, "QQuickPopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->property("visible").toBool());
    const Drawn drawn = drawnContent(popup);
    expectScaled(drawn, factor);
    // Its top-left corner stays under the button as drawn.
    const QRectF buttonRect = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
    EXPECT_NEAR(drawn.scene.top(), buttonRect.bottom() + 4 * factor, 1);
    EXPECT_NEAR(drawn.scene.left(), buttonRect.left() + 4 * factor, 1);
}

INSTANTIATE_TEST_SUITE_P(Factors, AppPopupScale, ::testing::Values(1.0, 1.4));

} // namespace
