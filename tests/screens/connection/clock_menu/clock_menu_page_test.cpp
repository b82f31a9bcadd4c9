// The clock and sync menu on the page over the simulated module: the button, a source picked in
// the menu and the module's answer, the menu across polls, section switches and a disconnect;
// what closes it (and the page's drop-down lists) and that closing it does nothing else.

#include "connection/view_models/connection_fixture.h"
#include "platform/motion/reduced_motion.h"
#include "screens/connection/connection_page_state.h"
#include "support/qml_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class ClockMenuPageTest : public vesk::test::ConnectionTest {
protected:
    void SetUp() override { ReducedMotion::instance()->setReduced(true); }
    void TearDown() override
    {
        fixture.reset();
        ReducedMotion::instance()->setReduced(false);
    }
    void open(QSize size = QSize(1000, 700))
    {
        fixture = std::make_unique<vesk::test::QmlFixture>(size);
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        // The 3D model does not load under software rendering; the page takes input once it has.
        page().modelLoaded();
    }
    ConnectionPageState& page()
    {
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
    void settle(int64_t ms = 200)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 3; ++i) {
            fixture->render();
            QCoreApplication::processEvents();
        }
    }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre(target));
        settle();
    }
    static QPoint centre(QQuickItem* target)
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // Entry `index` of the drop-down's open list.
    QQuickItem* row(const QString& combo, int index)
    {
        auto* popup = item(combo)->property("popup").value<QObject*>();
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry),
                                  Q_ARG(int, index));
        EXPECT_NE(entry, nullptr) << index;
        return entry;
    }
    // Opens the drop-down and clicks its entry.
    void pick(const QString& combo, int index)
    {
        ASSERT_NO_FATAL_FAILURE(click(combo));
        auto* popup = item(combo)->property("popup").value<QObject*>();
        ASSERT_TRUE(popup && popup->property("visible").toBool());
        QQuickItem* entry = row(combo, index);
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre(entry));
        settle();
        // The list's closing transition runs on real time.
        EXPECT_TRUE(
            QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }, 2000));
    }
    // A point of `target` that the open menu does not cover.
    QPoint besideMenu(QQuickItem* target)
    {
        const QRectF menu = item(QStringLiteral("syncMenu"))
                                ->mapRectToScene(item(QStringLiteral("syncMenu"))->boundingRect());
        const QRectF area = target->mapRectToScene(target->boundingRect());
        for (qreal y = area.top() + 4; y < area.bottom(); y += 8) {
            for (qreal x = area.left() + 4; x < area.right(); x += 8) {
                if (!menu.contains(x, y)) {
                    return QPointF(x, y).toPoint();
                }
            }
        }
        ADD_FAILURE() << "the menu covers all of " << target->objectName().toStdString();
        return {};
    }
    bool listShown(const QString& combo)
    {
        auto* popup = item(combo)->property("popup").value<QObject*>();
        return popup && popup->property("visible").toBool();
    }
    void openList(const QString& combo)
    {
        ASSERT_NO_FATAL_FAILURE(click(combo));
        ASSERT_TRUE(listShown(combo)) << combo.toStdString();
    }
    void waitListClosed(const QString& combo)
    {
        // The list's closing transition runs on real time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !listShown(combo); }, 2000))
            << combo.toStdString();
    }
    QString label() { return item(QStringLiteral("clock-menu"))->property("text").toString(); }
    bool menuShown() { return item(QStringLiteral("syncMenu"))->isVisible(); }

    std::unique_ptr<vesk::test::QmlFixture> fixture;
};

TEST_F(ClockMenuPageTest, InternalShowsTheModulesAnswerAndTheWheelAtItsTempo)
{
    open();
    connectDemo();
    settle();
    EXPECT_EQ(label(), QStringLiteral("TRS MIDI"));
    // Nothing sends on the MIDI outputs and no clock goes out: the Internal rule turns them on.
    click(QStringLiteral("midi-output-4"));
    click(QStringLiteral("clock-menu"));
    ASSERT_TRUE(page().clockMenu()->isOpen());
    ASSERT_TRUE(menuShown());
    click(QStringLiteral("midi-output-8"));
    click(QStringLiteral("midi-clock-out"));
    ASSERT_EQ(vm->snapshot()->config.outputs, 0);
    ASSERT_FALSE(vm->snapshot()->config.midiClockOut);
    EXPECT_TRUE(page().clockMenu()->isOpen());

    pick(QStringLiteral("clock-source"), 0); // "Internal" leads the list on schema 11
    EXPECT_TRUE(page().clockMenu()->isOpen()) << "a pick in the list is inside the menu";
    const ConfigSnapshot& config = vm->snapshot()->config;
    EXPECT_EQ(config.clockSource, 5);
    EXPECT_EQ(config.outputs, 12);
    EXPECT_TRUE(config.midiClockOut);
    EXPECT_EQ(label(), QStringLiteral("Internal"));
    EXPECT_TRUE(item(QStringLiteral("midi-output-8"))->property("value").toBool());
    QQuickItem* wheel = item(QStringLiteral("tempo-wheel-view"));
    ASSERT_TRUE(wheel && wheel->isVisible());
    EXPECT_EQ(wheel->property("currentIndex").toInt() + 20, config.internalBpm);

    // The status polls go on; the menu stays and follows the module.
    settle(2500);
    EXPECT_TRUE(menuShown());
    run(vm->setInternalBpm(133));
    settle();
    EXPECT_EQ(wheel->property("currentIndex").toInt(), 113);

    // A press outside it closes it; so does a section switch.
    click(QStringLiteral("settings-device"));
    EXPECT_FALSE(page().clockMenu()->isOpen());
    EXPECT_FALSE(item(QStringLiteral("clock-menu-layer"))->isVisible());
    page().clockMenu()->openMenu();
    page().showSettingsSection(SettingsSection::presets);
    EXPECT_FALSE(page().clockMenu()->isOpen());

    // A disconnect closes it.
    page().clockMenu()->openMenu();
    run(vm->disconnect());
    settle();
    EXPECT_FALSE(page().clockMenu()->isOpen());
}

TEST_F(ClockMenuPageTest, NarrowBarAndTheMenuInASmallWindow)
{
    open(QSize(640, 300));
    connectDemo();
    run(vm->setInternalBpm(96));
    run(vm->setMidiRouting(std::nullopt, 5, std::nullopt, std::nullopt));
    settle();
    EXPECT_EQ(label(), QStringLiteral("Internal · 96 BPM"));
    click(QStringLiteral("clock-menu"));
    QQuickItem* panel = item(QStringLiteral("syncMenu"));
    QQuickItem* button = item(QStringLiteral("clock-menu"));
    EXPECT_EQ(panel->width(), 430);
    EXPECT_EQ(panel->height(), 200); // the window less 100: the content scrolls
    EXPECT_EQ(panel->mapToScene(QPointF()).y(),
              button->mapToScene(QPointF(0, button->height())).y() + 6);
    EXPECT_LE(panel->mapToScene(QPointF(panel->width(), 0)).x(), 640);
    page().setClockMenuTall(true);
    settle();
    EXPECT_EQ(panel->height(), 156);
}

TEST_F(ClockMenuPageTest, AnOutsideClickOnlyClosesAndEscapeCloses)
{
    open();
    connectDemo();
    page().showSettingsSection(SettingsSection::apps);
    settle();
    QQuickItem* card = item(QStringLiteral("app-card-Euclidean"));
    ASSERT_TRUE(card && card->isVisible());
    QSignalSpy opened(item(QStringLiteral("appsCatalog")), SIGNAL(openRequested(QString)));

    // Over the Apps section, a click on a card closes the menu and opens nothing.
    click(QStringLiteral("clock-menu"));
    ASSERT_TRUE(menuShown());
    const QPoint onCard = besideMenu(card);
    fixture->saveShot(QStringLiteral("clock-menu-over-apps"));
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, onCard);
    settle();
    EXPECT_FALSE(page().clockMenu()->isOpen());
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, onCard);
    settle();
    EXPECT_EQ(opened.count(), 1) << "with the menu closed the card opens its app";

    // Escape closes it; an open list of the menu goes first, by a click or Escape.
    click(QStringLiteral("clock-menu"));
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(page().clockMenu()->isOpen());
    click(QStringLiteral("clock-menu"));
    const int source = vm->snapshot()->config.clockSource;
    ASSERT_NO_FATAL_FAILURE(openList(QStringLiteral("clock-source")));
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    waitListClosed(QStringLiteral("clock-source"));
    EXPECT_TRUE(page().clockMenu()->isOpen());
    ASSERT_NO_FATAL_FAILURE(openList(QStringLiteral("clock-source")));
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, onCard);
    settle();
    waitListClosed(QStringLiteral("clock-source"));
    EXPECT_TRUE(page().clockMenu()->isOpen());
    EXPECT_EQ(vm->snapshot()->config.clockSource, source);
    QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, onCard);
    settle();
    EXPECT_FALSE(page().clockMenu()->isOpen());
    EXPECT_EQ(opened.count(), 1);

    // The signal flow card closes by Escape too.
    page().showSettingsSection(SettingsSection::midi);
    settle();
    click(QStringLiteral("midi-signal-flow-help"));
    ASSERT_TRUE(page().signalFlowOpen());
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(page().signalFlowOpen());
}

// The source list marks the current source, wherever the pointer highlights another entry.
TEST_F(ClockMenuPageTest, TheSourceListMarksTheCurrentSource)
{
    open();
    connectDemo();
    settle();
    click(QStringLiteral("clock-menu"));
    const QString combo = QStringLiteral("clock-source");
    const auto marked = [&] {
        std::vector<int> rows;
        for (int i = 0; i < item(combo)->property("count").toInt(); ++i) {
            QQuickItem* mark =
                row(combo, i)->findChild<QQuickItem*>(QStringLiteral("snapshot-current-mark"));
            if (mark && mark->isVisible()) {
                rows.push_back(i);
            }
        }
        return rows;
    };
    const int current = page().clockSync()->sourceIndex();
    ASSERT_GT(current, 0);
    ASSERT_NO_FATAL_FAILURE(openList(combo));
    // The pointer rests on the first entry.
    QTest::mouseMove(&fixture->window(), centre(row(combo, 0)));
    settle();
    EXPECT_EQ(marked(), std::vector<int>{current});
    fixture->saveShot(QStringLiteral("clock-source-list"));
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    waitListClosed(combo);

    pick(combo, 0); // Internal, on schema 11
    ASSERT_EQ(vm->snapshot()->config.clockSource, 5);
    ASSERT_NO_FATAL_FAILURE(openList(combo));
    EXPECT_EQ(marked(), std::vector<int>{0});
}

// A drop-down list of the panel closes on a click outside it, and that click changes nothing.
TEST_F(ClockMenuPageTest, AClickOutsideAPanelListOnlyClosesIt)
{
    open();
    connectDemo();
    page().showSettingsSection(SettingsSection::device);
    settle();
    const QString role = QStringLiteral("usb-role");
    ASSERT_TRUE(item(role) && item(role)->isVisible());
    const int section = int(page().selectedSection());
    ASSERT_NO_FATAL_FAILURE(openList(role));
    fixture->saveShot(QStringLiteral("usb-role-list"));
    click(QStringLiteral("settings-midi"));
    waitListClosed(role);
    EXPECT_EQ(int(page().selectedSection()), section) << "the click went through the list";
    click(QStringLiteral("settings-midi"));
    EXPECT_EQ(page().selectedSection(), SettingsSection::midi);
}

} // namespace
