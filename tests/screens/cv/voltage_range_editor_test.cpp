/*
 * Checks the voltage range editor at two levels: its formatting and validation functions are
 * called directly, and the QML editor is driven with real mouse and key events in a window. Ranges
 * are whole numbers of tenths of a volt at both levels, so 50 means +5.0 V. The window tests call
 * open() first, which creates the window, the editor and a spy on its edited signal. They then
 * compare the reported range with the texts and the state object behind the editor.
 */
#include "screens/cv/voltage_range_editor_state.h"
#include "support/qml_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;
using Side = VoltageRangeEditorState::Side;

namespace {

// The messages use the typographic minus and are compared character for character, whereas the
// editor's values are written and typed with the plain ASCII hyphen.
const QString tenthsStep = QStringLiteral("Use \u22125 to +5 in 0.1 V steps.");
const QString voltStep = QStringLiteral("Use \u22125 to +5 in 1 V steps.");
const QString order = QStringLiteral("Min must be \u2264 Max.");

} // namespace

// Positive values carry a plus and zero has no sign. The case -5 guards the sign of small values:
// dividing -5 by 10 as integers gives 0, which would lose the minus. Whole-volt mode drops the
// decimals only when the tenths divide evenly, as in -30 to "-3".
TEST(VoltageRangeFormat, TenthsAndWholeVolts)
{
    struct Case {
        int64_t tenths;
        bool whole;
        const char* text;
    } cases[] = {
        {50, false, "+5.0"},
        {-50, false, "-5.0"},
        {0, false, "0.0"},
        {3, false, "+0.3"},
        {-5, false, "-0.5"},
        {50, true, "+5"},
        {-30, true, "-3"},
        {0, true, "0"},
        // A range stored in tenths still shows its tenths in whole-volt mode.
        {25, true, "+2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoltageRangeEditorState::formatTenths(c.tenths, c.whole),
                  QString::fromUtf8(c.text))
            << c.tenths << (c.whole ? " whole" : " tenths");
    }
}

TEST(VoltageRangeValidation, TypedBounds)
{
    struct Case {
        const char* name;
        const char* text;
        Side side;
        bool whole;
        std::optional<int64_t> tenths;
        QString error;
    } cases[] = {
        {"plain tenth", "0.3", Side::max, false, 3, {}},
        {"negative tenth", "-4.7", Side::min, false, -47, {}},
        {"comma as point", "2,5", Side::max, false, 25, {}},
        {"explicit plus in whole volts", "+3", Side::max, true, 30, {}},
        {"bound itself", "-5", Side::min, true, -50, {}},
        {"surrounding spaces", " 1.2 ", Side::max, false, 12, {}},
        {"5,5 is 5.5, beyond the range", "5,5", Side::max, false, std::nullopt, tenthsStep},
        {"typographic minus", "\u22122", Side::min, false, std::nullopt, tenthsStep},
        {"off the tenth step", "0.25", Side::max, false, std::nullopt, tenthsStep},
        {"half a volt in whole-volt mode", "2.5", Side::max, true, std::nullopt, voltStep},
        {"infinity", "inf", Side::max, false, std::nullopt, tenthsStep},
        {"not a number", "nan", Side::min, true, std::nullopt, voltStep},
        {"empty", "", Side::min, false, std::nullopt, tenthsStep},
        {"words", "two", Side::min, false, std::nullopt, tenthsStep},
        {"min above max", "2", Side::min, false, std::nullopt, order},
        {"max below min", "-3", Side::max, false, std::nullopt, order},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The current range is +1 V .. -2 V.
        const auto result =
            VoltageRangeEditorState::validate(QString::fromUtf8(c.text), c.side, 10, -20, c.whole);
        // The value is optional, so a refused text is distinct from a valid 0. A new bound is
        // compared with the opposite one: 2 as min is 20 tenths, above the max of 10, and -3 as
        // max is -30, below the min of -20.
        EXPECT_EQ(result.tenths, c.tenths);
        EXPECT_EQ(result.error, c.error);
    }
}

namespace {

class VoltageRangeEditorTest : public ::testing::Test {
protected:
    // The defaults give the full range in tenths mode. The arguments are ordered max, then min, as
    // in the edited signal.
    void open(bool wholeVolts = false, int max = 50, int min = -50)
    {
        fixture = std::make_unique<QmlFixture>(QSize(420, 200));
        root = fixture->load(QStringLiteral("screens/cv/VoltageRangeEditor.qml"),
                             {{QStringLiteral("wholeVolts"), wholeVolts},
                              {QStringLiteral("rangeMax"), max},
                              {QStringLiteral("rangeMin"), min}},
                             false);
        ASSERT_NE(root, nullptr);
        // The width is fixed so that the controls, and the points clicked in the tests, have a
        // known layout.
        root->setWidth(400);
        // The signal is found by its text signature because root is known here only as a
        // QQuickItem, which has no such member.
        edited = std::make_unique<QSignalSpy>(root, SIGNAL(edited(int, int)));
        QTest::qWait(20);
    }
    VoltageRangeEditorState& state()
    {
        return *root->property("rangeState").value<VoltageRangeEditorState*>();
    }
    QQuickItem* item(const char* name) { return fixture->findInWindow(QString::fromLatin1(name)); }
    void clickAt(QPointF scenePoint)
    {
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, scenePoint.toPoint());
        QTest::qWait(20);
    }
    void click(const char* name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        // A hidden button would let the click land on whatever else is at that place, so this
        // fails early with the item's name.
        ASSERT_TRUE(target->isVisible()) << name;
        clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }
    void type(const QString& text)
    {
        // Selects the old text, so the first character typed replaces it. The keys go to the
        // window's focused item, so the field must have focus beforehand.
        QTest::keyClick(&fixture->window(), Qt::Key_A, Qt::ControlModifier);
        for (QChar c : text) {
            // Only Latin-1 characters can be typed this way; toLatin1() gives 0 for others, such
            // as the typographic minus.
            QTest::keyClick(&fixture->window(), c.toLatin1());
        }
    }
    // The last range reported, as (max, min).
    std::pair<int, int> lastEdit() const
    {
        // Needs at least one report, so the tests assert the count before they call this.
        const QList<QVariant> args = edited->back();
        return {args[0].toInt(), args[1].toInt()};
    }

    std::unique_ptr<QmlFixture> fixture;
    QQuickItem* root = nullptr;
    std::unique_ptr<QSignalSpy> edited;
};

} // namespace

TEST_F(VoltageRangeEditorTest, ButtonOpensAFieldThatCommitsOnEnter)
{
    open();
    EXPECT_EQ(item("cv-voltage-min")->property("text").toString(), QStringLiteral("Min -5.0 V"));
    EXPECT_EQ(item("cv-voltage-max")->property("text").toString(), QStringLiteral("Max +5.0 V"));
    click("cv-voltage-min");
    QQuickItem* field = item("cv-voltage-min-field");
    ASSERT_TRUE(field->isVisible());
    // The opened field takes focus by itself, which is why the tests can type straight after
    // clicking the button.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("-5.0"));

    // The comma is read as a decimal point, so this commits -15 tenths and the button then shows
    // it with a point.
    type(QStringLiteral("-1,5"));
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    QTest::qWait(20);
    ASSERT_EQ(edited->count(), 1);
    EXPECT_EQ(lastEdit(), std::make_pair(50, -15));
    EXPECT_FALSE(state().editingMin());
    EXPECT_TRUE(item("cv-voltage-min")->isVisible());
    EXPECT_EQ(item("cv-voltage-min")->property("text").toString(), QStringLiteral("Min -1.5 V"));
}

TEST_F(VoltageRangeEditorTest, TapOutsideCommits)
{
    open(true);
    click("cv-voltage-max");
    // In whole-volt mode the typed 3 still means volts and is reported as 30 tenths.
    type(QStringLiteral("3"));
    // The caption, away from every control.
    clickAt(root->mapToScene(QPointF(200, 8)));
    ASSERT_EQ(edited->count(), 1);
    EXPECT_EQ(lastEdit(), std::make_pair(30, -50));
    EXPECT_FALSE(state().editingMax());
}

TEST_F(VoltageRangeEditorTest, AFailedCommitKeepsTheFieldOpenAndTheOtherSideClosed)
{
    open();
    click("cv-voltage-min");
    // 9 V is both beyond +5 and above the current max. The expected message is the one about the
    // allowed range, so that check comes before the comparison with max.
    type(QStringLiteral("9"));
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(state().editingMin());
    EXPECT_EQ(item("cv-voltage-min-error")->property("text").toString(), tenthsStep);
    EXPECT_TRUE(item("cv-voltage-min-error")->isVisible());

    // Max first commits the open min field, which fails again: max stays closed.
    click("cv-voltage-max");
    EXPECT_TRUE(state().editingMin());
    EXPECT_FALSE(state().editingMax());
    EXPECT_FALSE(item("cv-voltage-max-field")->isVisible());
    EXPECT_EQ(edited->count(), 0);

    // The click on Max moved the focus away; without this the keys would not reach the min field.
    item("cv-voltage-min-field")->forceActiveFocus();
    // 1 V is valid, so the same click on Max now commits 10 tenths as min and goes on to open the
    // max field.
    type(QStringLiteral("1"));
    click("cv-voltage-max");
    EXPECT_FALSE(state().editingMin());
    EXPECT_TRUE(state().editingMax());
    ASSERT_EQ(edited->count(), 1);
    EXPECT_EQ(lastEdit(), std::make_pair(50, 10));

    // The max side now refuses a value below the new min.
    type(QStringLiteral("0.5"));
    // 0.5 V is 5 tenths, below the min of 10 just committed. The refusal reports nothing, so the
    // count stays at 1.
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(item("cv-voltage-max-error")->property("text").toString(), order);
    EXPECT_EQ(edited->count(), 1);
}

TEST_F(VoltageRangeEditorTest, ADragReportsOnceAtReleaseAKeyStepAtOnce)
{
    open();
    // The first handle of a RangeSlider is the lower one, so dragging it changes min and leaves
    // max at 50.
    auto* first = item("cv-voltage-slider")->property("first").value<QObject*>();
    ASSERT_NE(first, nullptr);
    auto* handle = first->property("handle").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    const QPoint start =
        handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QWindow* window = &fixture->window();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // The pointer moves in steps of 10 pixels up to 80, as a hand would, so the slider sees a drag
    // and not a single jump.
    for (int dx = 10; dx <= 80; dx += 10) {
        QTest::mouseMove(window, start + QPoint(dx, 0));
        QTest::qWait(5);
    }
    // The state follows the handle at once, while the signal waits for the release. A listener
    // thus gets one final range, not one for each move.
    EXPECT_GT(state().min(), -50) << "the handle follows the drag";
    EXPECT_EQ(edited->count(), 0) << "nothing is reported while the handle is held";
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(80, 0));
    QTest::qWait(20);
    ASSERT_EQ(edited->count(), 1);
    // The exact min depends on the slider's width in pixels, so the report is compared with the
    // state rather than with a fixed number.
    EXPECT_EQ(lastEdit(), std::make_pair(50, state().min()));
    const int afterDrag = state().min();

    // Arrow keys act on the focused handle. One press moves min by a single tenth and is reported
    // without waiting for a release.
    handle->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Right);
    QTest::qWait(20);
    ASSERT_EQ(edited->count(), 2);
    EXPECT_EQ(lastEdit(), std::make_pair(50, afterDrag + 1));
}

TEST_F(VoltageRangeEditorTest, WholeVoltSliderStepsAVoltAndClosesAnOpenField)
{
    // The range is +5 to 0, so min has room to move down by a volt.
    open(true, 50, 0);
    click("cv-voltage-max");
    type(QStringLiteral("x"));
    auto* first = item("cv-voltage-slider")->property("first").value<QObject*>();
    // Leaving the field tries to commit it, which fails: it stays open with its error.
    first->property("handle").value<QQuickItem*>()->forceActiveFocus();
    QTest::qWait(20);
    ASSERT_TRUE(state().editingMax());
    EXPECT_EQ(state().fieldError(), voltStep);
    EXPECT_EQ(edited->count(), 0);

    // The slider step closes the field and drops the refused text with its error. Min goes from 0
    // to -10 tenths, one whole volt, and max stays at 50 because the typed x never became a value.
    QTest::keyClick(&fixture->window(), Qt::Key_Left);
    QTest::qWait(20);
    EXPECT_FALSE(state().editingMax());
    EXPECT_TRUE(state().fieldError().isEmpty());
    ASSERT_EQ(edited->count(), 1);
    EXPECT_EQ(lastEdit(), std::make_pair(50, -10));
    EXPECT_EQ(item("cv-voltage-min")->property("text").toString(), QStringLiteral("Min -1 V"));
}
