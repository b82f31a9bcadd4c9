/*
 * Loads small QML scenes with the guide prompt and the tutorial pager, drives them with clicks and
 * key events, and reads the outcome back. The scenes connect the signals to counters and lists on
 * their root item, so the tests only have to read properties. Items are found by object name, and
 * tests that depend on positions render first so that the layout is settled. The rule for the main
 * button's label is also tested directly from C++.
 */
#include "support/qml_fixture.h"
#include "ui/guide_prompt.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// Runs the expression with the item as its scope. This reaches attached properties such as
// Accessible.name, which property() cannot read, and it can also assign, as the test that sets
// highlight to null does.
QVariant evaluate(QQuickItem* item, const QString& expression)
{
    QQmlExpression e(qmlContext(item), item, expression);
    return e.evaluate();
}

// The centre is mapped from the item to the scene because the mouse event is given in window
// coordinates. The item must already have its final size and place, so render the fixture first.
void click(QmlFixture& f, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&f.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The events are built by hand so that autoRepeat can be set, which stands for a key being held
// down. sendEvent delivers them directly, so the handlers have run by the time this returns.
void key(QmlFixture& f, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, k, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&f.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&f.window(), &release);
}

// The action buttons of a prompt, in display order.
QList<QQuickItem*> actionItems(QmlFixture& f, const QString& prompt = QStringLiteral("prompt"))
{
    auto* flow = f.find(prompt)->findChild<QQuickItem*>(QStringLiteral("guidePromptActions"));
    // A prompt without an action row gives an empty list, so the caller's check on size or text
    // fails instead of a null pointer being used.
    return flow ? flow->childItems() : QList<QQuickItem*>{};
}

// withBack sits on the root and feeds hasBack through a binding, so a test can add the Back action
// while the scene is live. The three counters record one signal each.
const char* tutorialScene = R"(import QtQuick
import Vesk
Item {
    property int skips: 0
    property int backs: 0
    property int nexts: 0
    property bool withBack: false
    TutorialPrompt {
        objectName: "prompt"
        width: 340; height: implicitHeight
        title: "Connect"
        message: "Plug in the module."
        anchored: true
        hasBack: withBack
        hasNext: true
        onSkip: skips++
        onBack: backs++
        onNext: nexts++
    }
})";

} // namespace

TEST(TutorialMainLabel, FollowsTheStepFlags)
{
    // The flags stand for anchored, done and last, in that order. Being last outranks being done:
    // {true, true, true} gives Finish and {true, true, false} gives Continue. A step that is not
    // anchored gives Start whatever the other two say, and a given label outranks all of them.
    struct Case {
        const char* name;
        TutorialLabelFlags flags;
        std::optional<QString> nextLabel;
        const char* expected;
    } cases[] = {
        {"dialog step starts whatever else is set", {false, true, true}, std::nullopt, "Start"},
        {"last anchored step finishes before done", {true, true, true}, std::nullopt, "Finish"},
        {"done step continues", {true, true, false}, std::nullopt, "Continue"},
        {"plain anchored step", {true, false, false}, std::nullopt, "Next"},
        {"a given label wins even in a dialog",
         {false, false, false},
         QStringLiteral("Got it"),
         "Got it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tutorialMainLabel(c.flags, c.nextLabel), QString::fromLatin1(c.expected));
    }
    // From QML an absent label arrives as undefined or null.
    EXPECT_EQ(GuidePrompts::mainLabel(true, false, false, QVariant()), QStringLiteral("Next"));
    EXPECT_EQ(GuidePrompts::mainLabel(true, false, false, QVariant::fromValue(nullptr)),
              QStringLiteral("Next"));
}

TEST(TutorialPrompt, ActionsAreSkipOptionalBackAndTheMainAction)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QString::fromLatin1(tutorialScene)));
    // Reads the buttons anew on every call, since the set changes when withBack is switched.
    auto texts = [&] {
        QStringList list;
        for (QQuickItem* item : actionItems(f)) {
            list << item->property("text").toString();
        }
        return list;
    };
    EXPECT_EQ(texts(), (QStringList{"Skip", "Next"}));

    f.root()->setProperty("withBack", true);
    EXPECT_EQ(texts(), (QStringList{"Skip", "Back", "Next"}));

    f.render();
    // Fetched only after Back has appeared, so the indexes are 0 for Skip, 1 for Back and 2 for
    // Next.
    const auto items = actionItems(f);
    click(f, items[0]);
    click(f, items[1]);
    click(f, items[2]);
    EXPECT_EQ(f.root()->property("skips").toInt(), 1);
    EXPECT_EQ(f.root()->property("backs").toInt(), 1);
    EXPECT_EQ(f.root()->property("nexts").toInt(), 1);

    // Escape skips as well.
    f.find(QStringLiteral("prompt"))->forceActiveFocus();
    // The click above has already counted one skip, so Escape brings the counter to 2.
    key(f, Qt::Key_Escape);
    EXPECT_EQ(f.root()->property("skips").toInt(), 2);
}

TEST(TutorialPrompt, MainButtonIsDisabledWithoutAnAction)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
TutorialPrompt { objectName: "prompt"; title: "T"; message: "M"; anchored: true
                 actionDone: true })")));
    const auto items = actionItems(f);
    // With neither hasBack nor hasNext there are two buttons, Skip and the main one. The main
    // button stays in place and keeps its label, but it is disabled.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->property("text").toString(), QStringLiteral("Continue"));
    EXPECT_FALSE(items[1]->isEnabled());
}

TEST(GuidePrompt, EscapeWithoutModifiersDismissesAndDialogsTakeFocus)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
Item {
    property int dismissed: 0
    GuidePrompt { objectName: "prompt"; anchors.fill: parent; compact: false; title: "Update"
                  dismissible: true; onDismiss: dismissed++ }
})")));
    auto* prompt = f.find(QStringLiteral("prompt"));
    // The dialog form takes the focus by itself on loading, so the key events below reach it
    // without forceActiveFocus.
    EXPECT_TRUE(prompt->hasActiveFocus());

    key(f, Qt::Key_Escape);
    EXPECT_EQ(f.root()->property("dismissed").toInt(), 1);
    key(f, Qt::Key_Escape, Qt::NoModifier, true);
    EXPECT_EQ(f.root()->property("dismissed").toInt(), 2) << "held repeats count";
    // None of these three may count: Escape with a modifier is not a dismissal, and neither is
    // another key. The counter therefore stays at 2.
    key(f, Qt::Key_Escape, Qt::ShiftModifier);
    key(f, Qt::Key_Escape, Qt::ControlModifier);
    key(f, Qt::Key_Return);
    EXPECT_EQ(f.root()->property("dismissed").toInt(), 2);

    prompt->setProperty("dismissible", false);
    key(f, Qt::Key_Escape);
    EXPECT_EQ(f.root()->property("dismissed").toInt(), 2) << "not dismissible";
}

TEST(GuidePrompt, CompactCardDoesNotTakeFocusAndIsALiveRegion)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
GuidePrompt { objectName: "prompt"; width: 300; height: 200; title: "Hint" })")));
    auto* prompt = f.find(QStringLiteral("prompt"));
    EXPECT_FALSE(prompt->hasActiveFocus());
    EXPECT_EQ(evaluate(prompt, QStringLiteral("Accessible.role === Accessible.AlertMessage")),
              true);
    EXPECT_EQ(evaluate(prompt, QStringLiteral("Accessible.name")).toString(),
              QStringLiteral("Hint"));
}

TEST(GuidePrompt, ActionsStandAtTheEndAndWrapFromTheStart)
{
    // The placeholder is the prompt's width. The same three buttons are laid out once with room to
    // spare and once without.
    const QString scene = QStringLiteral(R"(import QtQuick
import QtQuick.Controls
import Vesk
GuidePrompt {
    objectName: "prompt"; width: %1; height: implicitHeight; title: "T"
    actions: [ Button { text: "Not now" }, Button { text: "Remind me" },
               ActionButton { text: "Update firmware" } ]
})");
    {
        QmlFixture f;
        ASSERT_TRUE(f.load(scene.arg(600), {}, false));
        f.render();
        const auto items = actionItems(f);
        ASSERT_EQ(items.size(), 3);
        auto* card = f.find(QStringLiteral("prompt"))->findChild<QQuickItem*>("guidePromptCard");
        const qreal padding = f.find(QStringLiteral("prompt"))->property("padding").toReal();
        // The button's own x is relative to the action row, so its rectangle is mapped into the
        // card. Its right edge must then lie one padding inside the card's edge, which shows that
        // a row that fits stands at the end.
        const QRectF last = items[2]->mapRectToItem(card, items[2]->boundingRect());
        EXPECT_NEAR(last.right(), card->width() - padding, 0.5);
        EXPECT_EQ(items[0]->y(), items[2]->y());
        EXPECT_LT(items[0]->x(), items[1]->x());
    }
    {
        QmlFixture f;
        ASSERT_TRUE(f.load(scene.arg(240), {}, false));
        f.render();
        const auto items = actionItems(f);
        // At a width of 240 the buttons no longer fit in one row. The third drops to a lower row,
        // and both it and the first begin at x 0, so wrapped rows fill from the start and not from
        // the end.
        EXPECT_EQ(items[0]->x(), 0);
        EXPECT_GT(items[2]->y(), items[0]->y());
        EXPECT_EQ(items[2]->x(), 0);
    }
}

TEST(GuidePrompt, TitleSpanReplacesTheTitleAndTrailingViewOnlyInDialogs)
{
    QmlFixture f;
    ASSERT_TRUE(f.load(QStringLiteral(R"(import QtQuick
import Vesk
Item {
    property bool compactForm: true
    TutorialPrompt { objectName: "prompt"; anchors.fill: parent; anchored: compactForm
                     title: "Press Func"; message: "Press <Func> now"
                     highlight: TextHighlighter {
                         function styled(text: string): string { return text.replace("Func", "<b>Func</b>") }
                     }
                     titleTrailing: Component { Item { objectName: "trailing"; width: 10; height: 10 } } }
})")));
    auto* title = f.find(QStringLiteral("guidePromptTitle"));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Press <b>Func</b>"));
    EXPECT_EQ(title->property("textFormat").toInt(), 4) << "StyledText";
    // In the compact form the trailing component is not created at all, so there is no item to
    // find.
    EXPECT_EQ(f.findInWindow(QStringLiteral("trailing")), nullptr);
    // anchored is bound to this property, so the same prompt turns from a card into a dialog
    // without being loaded again.
    f.root()->setProperty("compactForm", false);
    EXPECT_NE(f.findInWindow(QStringLiteral("trailing")), nullptr);
    auto* message = f.find(QStringLiteral("tutorialPromptMessage"));
    ASSERT_NE(message, nullptr);
    // Only the word between the angle brackets is replaced. The brackets that belong to the
    // message stay around the new markup, which is why they appear doubled.
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("Press <<b>Func</b>> now"));
    EXPECT_EQ(message->property("textFormat").toInt(), 4) << "StyledText";
    // Without a highlighter the message is plain, so outside text cannot inject markup.
    evaluate(f.find(QStringLiteral("prompt")), QStringLiteral("highlight = null"));
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("Press <Func> now"));
    EXPECT_EQ(message->property("textFormat").toInt(), 0) << "PlainText";
}

namespace {

// The handler for showPage only records the index and leaves page alone, so the pager stays where
// it is and repeated input asks for the same page again. concat makes a new array, and assigning
// it updates the property. The placeholder is the page to start on.
const char* pagerScene = R"(import QtQuick
import Vesk
Item {
    property var asked: []
    property int closes: 0
    property int page: %1
    TutorialPagerOverlay {
        objectName: "pager"
        anchors.fill: parent
        page: parent.page
        title: "Shake"
        body: "Shake the phone."
        artworkLabel: "A shaken phone"
        artwork: Component { Rectangle { objectName: "art"; implicitWidth: 200; implicitHeight: 100 } }
        onClose: closes++
        onShowPage: index => asked = asked.concat([index])
    }
})";

// Turns the script array into a typed list, so that it can be compared directly with the expected
// pages.
QList<int> asked(QmlFixture& f)
{
    QList<int> pages;
    for (const QVariant& v : f.root()->property("asked").toList()) {
        pages << v.toInt();
    }
    return pages;
}

} // namespace

TEST(TutorialPager, KeysPageAndClose)
{
    // Left on page 0 asks for page 0 and not for -1, so the lower end is held by the pager. Right
    // on page 2 asks for 3, one past the last page, so the owner has to treat that index as the
    // end of the tutorial.
    struct Case {
        int page;
        int key;
        QList<int> expected;
    } cases[] = {
        {0, Qt::Key_Left, {0}},  {1, Qt::Key_Left, {0}},  {2, Qt::Key_Left, {1}},
        {0, Qt::Key_Right, {1}}, {2, Qt::Key_Right, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " key " << c.key);
        QmlFixture f;
        ASSERT_TRUE(f.load(QString::fromLatin1(pagerScene).arg(c.page)));
        EXPECT_TRUE(f.find(QStringLiteral("pager"))->hasActiveFocus());
        key(f, c.key);
        key(f, c.key, Qt::NoModifier, true);
        // The key is sent once plainly and once as a held repeat, and both count. As the page does
        // not move in this scene, Left on page 1 gives 0 twice.
        QList<int> twice = c.expected + c.expected;
        EXPECT_EQ(asked(f), twice);
    }
    QmlFixture f;
    ASSERT_TRUE(f.load(QString::fromLatin1(pagerScene).arg(1)));
    key(f, Qt::Key_Escape);
    EXPECT_EQ(f.root()->property("closes").toInt(), 1);
    // Escape must close without also asking for a page.
    EXPECT_TRUE(asked(f).isEmpty());
}

TEST(TutorialPager, BarrierTapsAskForTheNextPageWithPageTexts)
{
    struct Case {
        int page;
        const char* label;
        const char* hint;
        bool opaque;
    } cases[] = {
        {0, "Next tutorial page", "Continue", false},
        {1, "Next tutorial page", "Continue", true},
        {2, "Close", "Finish tutorial", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        QmlFixture f;
        ASSERT_TRUE(f.load(QString::fromLatin1(pagerScene).arg(c.page)));
        f.render();
        auto* barrier = f.find(QStringLiteral("tutorialPagerBarrier"));
        EXPECT_EQ(evaluate(barrier, QStringLiteral("Accessible.name")).toString(),
                  QString::fromLatin1(c.label));
        EXPECT_EQ(evaluate(barrier, QStringLiteral("Accessible.description")).toString(),
                  QString::fromLatin1(c.hint));
        const QColor colour = barrier->property("color").value<QColor>();
        // The first page lets the page underneath show through black at 0.54 opacity, while the
        // later pages cover it fully. One step of an 8-bit alpha is about 0.004, so a tolerance of
        // 0.005 leaves room for rounding.
        if (c.opaque) {
            EXPECT_EQ(colour.alpha(), 255);
        } else {
            EXPECT_NEAR(colour.alphaF(), 0.54, 0.005);
            EXPECT_EQ(colour.red(), 0);
        }
        // The point lies near the window's corner, clear of the content. Even on page 2, where the
        // label says Close, the tap asks for the next index, 3.
        QTest::mouseClick(&f.window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(asked(f), QList<int>{c.page + 1});
    }
}

TEST(TutorialPager, ContentTapsDoNotReachTheBarrier)
{
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        QmlFixture f;
        ASSERT_TRUE(f.load(QString::fromLatin1(pagerScene).arg(page)));
        f.render();
        // The prompt is the content of page 0 and the artwork that of the later pages. Visibility
        // is asserted first, since a click aimed at a hidden item would prove nothing about the
        // content.
        auto* content = page == 0 ? f.find(QStringLiteral("tutorialPagerPrompt"))
                                  : f.find(QStringLiteral("tutorialPagerArtwork"));
        ASSERT_TRUE(content->isVisible());
        click(f, content);
        EXPECT_TRUE(asked(f).isEmpty());
    }
}

TEST(TutorialPager, PromptPageAndArtworkPages)
{
    QmlFixture f(QSize(800, 600));
    ASSERT_TRUE(f.load(QString::fromLatin1(pagerScene).arg(0)));
    auto* prompt = f.find(QStringLiteral("tutorialPagerPrompt"));
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->width(), 460);
    EXPECT_EQ(f.find(QStringLiteral("tutorialPagerBody"))->property("text").toString(),
              QStringLiteral("Shake the phone."));
    // The artwork component is not created while the prompt page is showing. It is found only
    // after the change to page 1 below.
    EXPECT_EQ(f.find(QStringLiteral("art")), nullptr);

    f.root()->setProperty("page", 1);
    // This is the pointer fetched on page 0, so the prompt has to be hidden on the artwork pages
    // and not destroyed.
    EXPECT_FALSE(prompt->isVisible());
    auto* artwork = f.find(QStringLiteral("tutorialPagerArtwork"));
    EXPECT_TRUE(artwork->isVisible());
    EXPECT_EQ(evaluate(artwork, QStringLiteral("Accessible.name")).toString(),
              QStringLiteral("A shaken phone"));
    EXPECT_EQ(evaluate(artwork, QStringLiteral("Accessible.role === Accessible.Graphic")), true);
    EXPECT_NE(f.find(QStringLiteral("art")), nullptr);
}
