// The apps catalog: its table by available inputs, the speed text rules its pages share, the
// drafts, and the catalog view hosted on its own (inert without a session, about dialog).

#include "screens/apps/app_drafts.h"
#include "screens/apps/apps_catalog_model.h"
#include "screens/apps/speed_text.h"
#include "support/qml_fixture.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

// Reduces entries to their names, so one comparison covers both which apps are listed and their
// order.
std::vector<std::string> names(const std::vector<AppsCatalogEntry>& entries)
{
    std::vector<std::string> out;
    for (const AppsCatalogEntry& e : entries) {
        out.emplace_back(e.name);
    }
    return out;
}

// Alternates event processing with short real waits, so that timers and layout in the scene can
// move on. The default of 50 ms gives five rounds; a time of zero or less gives none.
void settle(int ms = 50)
{
    for (int t = 0; t < ms; t += 10) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

} // namespace

TEST(AppsCatalog, EveryPreviewIsPackedAndDecodesAtFiveToThree)
{
    for (const AppsCatalogEntry& entry : appsCatalogTable()) {
        const QString source = appPreviewSource(entry.name);
        ASSERT_FALSE(source.isEmpty()) << entry.name;
        // QImageReader takes resource paths that start with ":/", not qrc URLs, so the first three
        // letters are cut off.
        QImageReader reader(source.mid(3)); // "qrc:/…" → ":/…"
        EXPECT_EQ(reader.format(), QByteArray("webp")) << entry.name;
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << entry.name << ": " << reader.errorString().toStdString();
        // Checks 5:3 by cross-multiplying, which avoids rounding: 500 by 300 gives 1500 on both
        // sides.
        EXPECT_EQ(image.width() * 3, image.height() * 5) << entry.name;
        // Painted, not blank.
        std::set<QRgb> colours;
        // Looks at every tenth pixel in both directions, which is enough to tell a picture from a
        // flat fill without reading all of it.
        for (int y = 0; y < image.height(); y += 10) {
            for (int x = 0; x < image.width(); x += 10) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GE(colours.size(), 3U) << entry.name;
    }
}

TEST(AppsCatalog, ThreeAppsByDefaultAndTheSensorAppsByInput)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(names(appsCatalogEntries({})), (V{"Sketch", "Life", "Euclidean"}));
    // The inputs are passed with shaker first, yet Flute comes before Shaker: the order follows
    // the table, not the argument.
    EXPECT_EQ(names(appsCatalogEntries({InstrumentInput::shaker, InstrumentInput::flute})),
              (V{"Sketch", "Life", "Euclidean", "Flute", "Shaker"}));
    EXPECT_EQ(names(appsCatalogEntries({InstrumentInput::flute, InstrumentInput::theremin,
                                        InstrumentInput::orbit, InstrumentInput::shaker})),
              (V{"Sketch", "Life", "Euclidean", "Flute", "Theremin", "Orbit", "Shaker"}));
    EXPECT_STREQ(appsCatalogTable()[1].description,
                 "Draw cells on a grid that evolves using Conway\u2019s Game of Life.");
    EXPECT_EQ(appPreviewSource("Euclidean"),
              QStringLiteral("qrc:/qt/qml/Vesk/assets/previews/euclidean.webp"));

    AppsCatalogModel model;
    QSignalSpy changed(&model, &AppsCatalogModel::entriesChanged);
    EXPECT_EQ(model.entries().size(), 3);
    // The unknown name adds no entry and raises no error. Three default apps plus Orbit make four,
    // with a single change signal for the whole call.
    model.setAvailableInputs({QStringLiteral("orbit"), QStringLiteral("unknown")});
    EXPECT_EQ(changed.size(), 1);
    const QVariantList entries = model.entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[3].toMap().value(QStringLiteral("name")), QStringLiteral("Orbit"));
    EXPECT_EQ(entries[3].toMap().value(QStringLiteral("page")), QStringLiteral("orbit"));
}

TEST(AppsCatalog, CardWidthNeverNegative)
{
    // A card takes half of what is left after a 12 pixel gap: (412 - 12) / 2 = 200. A width of 5
    // would give -3.5 and is raised to 0.
    EXPECT_DOUBLE_EQ(appCardWidth(412), 200);
    EXPECT_DOUBLE_EQ(appCardWidth(12), 0);
    EXPECT_DOUBLE_EQ(appCardWidth(5), 0);
    EXPECT_DOUBLE_EQ(appCardWidth(0), 0);
}

TEST(SpeedText, RatioTextInBothBases)
{
    struct Case {
        int64_t beats, base;
        const char* text;
    };
    // The text is base divided by beats in lowest terms: 6 beats on base 4 give 4/6, shown as
    // "2/3". A whole result drops the denominator, so 1 beat on base 16 is "16".
    const Case cases[] = {{8, 4, "1/2"}, {3, 4, "4/3"},   {6, 4, "2/3"},  {1, 4, "4"},
                          {4, 4, "1"},   {64, 4, "1/16"}, {16, 16, "1"},  {64, 16, "1/4"},
                          {1, 16, "16"}, {3, 16, "16/3"}, {24, 16, "2/3"}};
    for (const Case& c : cases) {
        EXPECT_EQ(speedRatioText(c.beats, c.base), QString::fromUtf8(c.text))
            << c.beats << " / " << c.base;
    }
}

TEST(SpeedText, ParseTable)
{
    struct Case {
        const char* text;
        int64_t base;
        // Empty means the text must be refused.
        std::optional<int64_t> beats;
    };
    // Beats are the base divided by the speed and must come out whole: "4/3" on base 4 gives 3,
    // while "3" gives 4/3 and is refused. Size counts too: 64 beats pass, but "0.2" on base 16 is
    // refused although 80 is whole. "5" on base 4 and "32" on base 16 fall below one beat. A
    // single multiplication sign may stand before the number.
    const Case cases[] = {
        // Base 4 (Sketch).
        {"1", 4, 4},
        {"1/2", 4, 8},
        {"0.25", 4, 16},
        {"4/3", 4, 3},
        {" \u00d7 2 ", 4, 2},
        {"\u00d74", 4, 1},
        {"2.", 4, 2},
        {".5", 4, 8},
        {"+2", 4, 2},
        {"2e0", 4, 2},
        {"25E-2", 4, 16},
        {"1/16", 4, 64},
        {" 1 / 2 ", 4, 8},
        {"3", 4, std::nullopt},    // 4 ÷ 3 is not whole
        {"1/32", 4, std::nullopt}, // 128 beats
        {"0", 4, std::nullopt},
        {"-1", 4, std::nullopt},
        {"5", 4, std::nullopt},
        {"abc", 4, std::nullopt},
        {"", 4, std::nullopt},
        {"inf", 4, std::nullopt},
        {"nan", 4, std::nullopt},
        {"1e999", 4, std::nullopt},
        {"1,5", 4, std::nullopt}, // no locale: a comma is no point
        {"1.2.3", 4, std::nullopt},
        {"1/0", 4, std::nullopt},
        {"1/2/3", 4, std::nullopt},
        {"0.5/1", 4, std::nullopt}, // fractions are of integers
        {"\u00d7\u00d72", 4, std::nullopt},
        {"2e", 4, std::nullopt},
        {"0x2", 4, std::nullopt},
        // Base 16 (Life).
        {"1", 16, 16},
        {"16", 16, 1},
        {"1/4", 16, 64},
        {"3", 16, std::nullopt},
        {"16/3", 16, 3},
        {"32", 16, std::nullopt},
        {"0.25", 16, 64},
        {"0.2", 16, std::nullopt}, // 80 beats
    };
    for (const Case& c : cases) {
        // The texts are decoded as UTF-8 because some contain the multiplication sign.
        EXPECT_EQ(parseSpeed(QString::fromUtf8(c.text), c.base), c.beats)
            << '"' << c.text << "\" base " << c.base;
    }
}

TEST(AppDrafts, ThreeDraftsAndTheSketchListenersGoWithThem)
{
    // Declared outside the block so that the pattern outlives the drafts that created it.
    std::shared_ptr<SketchPattern> kept;
    int heard = 0;
    {
        AppDrafts drafts;
        ASSERT_TRUE(drafts.sketch() && drafts.euclidean() && drafts.shaker());
        kept = drafts.sketch();
        // The connection has no context object, so Qt alone would keep it as long as the pattern
        // lives. The count staying at 1 after the block shows that it ends with the drafts.
        QObject::connect(kept.get(), &SketchPattern::changed, [&] { ++heard; });
        kept->setLoopBeats(2);
        EXPECT_EQ(heard, 1);
    }
    // A page that still holds the pattern keeps its data, but nobody listens any more.
    kept->setLoopBeats(4);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(kept->loopBeats(), 4);
}

// Hosts the catalog view in a window of its own. Call open() first in each test: the fixture and
// the spy are null until then, and the helpers below use them unchecked.
class CatalogView : public ::testing::Test {
protected:
    void open(QSize size, bool session, QStringList inputs = {})
    {
        fixture = std::make_unique<QmlFixture>(size);
        QQuickItem* root = fixture->load(
            QStringLiteral("screens/apps/AppsCatalog.qml"),
            {{QStringLiteral("hasSession"), session}, {QStringLiteral("availableInputs"), inputs}},
            false);
        // Leaves only open() when it fails; the calling test carries on.
        ASSERT_NE(root, nullptr);
        root->setX(16);
        root->setY(16);
        // With 16 pixels of margin on both sides the catalog is 32 narrower than the window, the
        // figure that the card widths in the tests start from.
        root->setWidth(size.width() - 32);
        // The signal is looked up by its text at run time, because QQuickItem has no such C++
        // member to point to.
        spy = std::make_unique<QSignalSpy>(root, SIGNAL(openRequested(QString)));
        settle();
    }
    // Returns null when no item has the name, which is how a test shows that a card is absent.
    QQuickItem* item(const QString& name) const { return fixture->findInWindow(name); }
    QPointF centre(QQuickItem* target) const
    {
        // The middle is taken in the item's own coordinates and then mapped to the scene, so it
        // stays right however deeply the item is nested.
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    }
    void clickOn(QQuickItem* target)
    {
        // Sends a real click at the item's centre, so whatever accepts the mouse there gets it.
        // The settle afterwards lets the effects appear before the caller checks.
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre(target).toPoint());
        settle();
    }

    std::unique_ptr<QmlFixture> fixture;
    // Declared after the fixture, so the spy is destroyed before the item it watches.
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(CatalogView, CardsInTwoColumnsWithAboutButtons)
{
    open(QSize(640, 560), true);
    QQuickItem* grid = item(QStringLiteral("app-grid"));
    ASSERT_NE(grid, nullptr);
    QQuickItem* sketch = item(QStringLiteral("app-card-Sketch"));
    QQuickItem* life = item(QStringLiteral("app-card-Life"));
    QQuickItem* euclidean = item(QStringLiteral("app-card-Euclidean"));
    ASSERT_TRUE(sketch && life && euclidean);
    EXPECT_EQ(item(QStringLiteral("app-card-Flute")), nullptr);
    // 640 less the margins is 608; two columns with a gap of 12 leave 298 for each card.
    EXPECT_DOUBLE_EQ(sketch->width(), (608 - 12) / 2.0);
    EXPECT_DOUBLE_EQ(life->x() - sketch->x(), sketch->width() + 12);
    // The third card wraps to a second row, 16 pixels below the first and in the same column as
    // Sketch.
    EXPECT_DOUBLE_EQ(euclidean->y() - sketch->y(), sketch->height() + 16);
    EXPECT_DOUBLE_EQ(euclidean->x(), sketch->x());
    // The painted preview shows; its placeholder stays hidden behind it.
    QQuickItem* preview = item(QStringLiteral("app-preview-Life"));
    QQuickItem* placeholder = item(QStringLiteral("app-preview-placeholder-Life"));
    ASSERT_TRUE(preview && placeholder);
    EXPECT_TRUE(preview->property("source").toUrl().toString().endsWith(
        QStringLiteral("assets/previews/life.webp")));
    EXPECT_EQ(preview->property("status").toInt(), 1); // Image.Ready
    EXPECT_FALSE(placeholder->isVisible());
    fixture->saveShot(QStringLiteral("apps-catalog-connected"));

    clickOn(life);
    // An ASSERT, since the next line reads the first recorded signal. The signal carries the page
    // name "life", not the title "Life".
    ASSERT_EQ(spy->size(), 1);
    EXPECT_EQ(spy->at(0).at(0).toString(), QStringLiteral("life"));

    // About: a dialog with the description and "Close"; the card does not open.
    clickOn(item(QStringLiteral("app-about-Euclidean")));
    QObject* dialog = fixture->root()->findChild<QObject*>(QStringLiteral("app-about-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Euclidean"));
    QQuickItem* text = item(QStringLiteral("app-about-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("Distribute rhythm pulses across eight Gate outputs."));
    // Still the one signal from the Life card, so the about button keeps its click from reaching
    // the card around it.
    EXPECT_EQ(spy->size(), 1);
    settle(300); // past the dialog's fade-in
    fixture->saveShot(QStringLiteral("apps-catalog-about"));
    QQuickItem* close = item(QStringLiteral("app-about-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->property("text").toString(), QStringLiteral("Close"));
    clickOn(close);
    settle(300);
    EXPECT_FALSE(dialog->property("visible").toBool());
}

TEST_F(CatalogView, InertWithoutASessionButTheAboutButtonsWork)
{
    open(QSize(640, 560), false);
    clickOn(item(QStringLiteral("app-card-Sketch")));
    // The card is there and takes the click, but without a session it must not ask for a page.
    EXPECT_EQ(spy->size(), 0);
    fixture->saveShot(QStringLiteral("apps-catalog-disconnected"));
    clickOn(item(QStringLiteral("app-about-Sketch")));
    QObject* dialog = fixture->root()->findChild<QObject*>(QStringLiteral("app-about-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Sketch"));
}

TEST_F(CatalogView, AllFourInputsAndANarrowWidth)
{
    // Seven cards need four rows. The window is tall so that the last row lies inside it, where
    // the click on Shaker can land.
    open(QSize(260, 900), true,
         {QStringLiteral("flute"), QStringLiteral("theremin"), QStringLiteral("orbit"),
          QStringLiteral("shaker")});
    QQuickItem* euclidean = item(QStringLiteral("app-card-Euclidean"));
    QQuickItem* flute = item(QStringLiteral("app-card-Flute"));
    QQuickItem* theremin = item(QStringLiteral("app-card-Theremin"));
    QQuickItem* orbit = item(QStringLiteral("app-card-Orbit"));
    QQuickItem* shaker = item(QStringLiteral("app-card-Shaker"));
    ASSERT_TRUE(euclidean && flute && theremin && orbit && shaker);
    // Still two a row, in the table's order: Flute beside Euclidean, then Theremin and Orbit,
    // then Shaker alone.
    EXPECT_DOUBLE_EQ(flute->width(), (228 - 12) / 2.0);
    // 260 less the margins is 228, so each card is 108 wide and the second column starts 120 to
    // the right of the first.
    EXPECT_DOUBLE_EQ(flute->x() - euclidean->x(), flute->width() + 12);
    EXPECT_DOUBLE_EQ(flute->y(), euclidean->y());
    EXPECT_DOUBLE_EQ(orbit->y(), theremin->y());
    EXPECT_GT(theremin->y(), flute->y());
    EXPECT_GT(shaker->y(), orbit->y());
    // Shaker is alone in the last row and takes the first column, the same one as Theremin.
    EXPECT_DOUBLE_EQ(shaker->x(), theremin->x());
    fixture->saveShot(QStringLiteral("apps-catalog-narrow"));
    clickOn(shaker);
    ASSERT_EQ(spy->size(), 1);
    EXPECT_EQ(spy->at(0).at(0).toString(), QStringLiteral("shaker"));
}
