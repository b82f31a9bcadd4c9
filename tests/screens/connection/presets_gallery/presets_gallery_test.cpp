// The clock and sync menu and the Presets section through the real application root, drawn
// into the gallery at the design size and the smallest scale, so they can be looked at.

#include "app/root_fixture.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/services/platform_services.h"
#include "support/run_task.h"
#include "ui/guide_preference.h"

using namespace vesk;

namespace {

// Walks the application root through the clock menu and the Presets section once for each window
// size and saves a picture at each stop, with the size in its name. SetUp fills the store before
// the root is built, and open() then connects to the demo module. The sizes share one root and one
// store, so each pass undoes what the next one would trip over: the open menu, the expanded tile,
// the failing store and the motion setting.
class PresetsGallery : public vesk::test::RootTest {
protected:
    void SetUp() override
    {
        previousStore = PlatformServices::preferenceStore();
        PlatformServices::setPreferenceStore(store);
        // The tutorial's offer after connecting would cover the menu and the presets.
        run(store->setBool(QString::fromLatin1(GuidePreference::controlTutorialSeen), true));
        const auto saved = [](const char* name, int64_t source) {
            std::vector<CvAssignment> cv(8, unassignedCvAssignment);
            cv[0].event = CvEvent::notePitch;
            cv[0].inputs = 2;
            cv[1].event = CvEvent::noteGate;
            cv[1].inputs = 2;
            return DevicePreset(QString::fromUtf8(name), cv, 2, 0, 12, source, 2, true).toJson();
        };
        // The presets differ in what a tile has to show: a name with markup, a plain one, and one
        // without CV assignments. Three also suffice for the two passes, as each deletes position
        // 1: first "Live set", then "Old module", which has moved up.
        run(store->setStringList(
            PresetRepository::storageKey,
            {saved("Studio <b>A</b>", 5), saved("Live set", 2),
             DevicePreset(QStringLiteral("Old module"), std::nullopt, 4, 0, 4, 2, 1, false)
                 .toJson()}));
        // Comes last, so the root starts with this store and its presets.
        RootTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the root goes while its store is still installed.
        RootTest::TearDown();
        PlatformServices::setPreferenceStore(previousStore);
    }
    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), *clock); }
    void open(QSize size)
    {
        window().resize(size);
        settle();
        click(QStringLiteral("connection-option-demo"));
        ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
        QTest::mouseMove(&window(), QPoint(5, window().height() / 2)); // no hover tool tip
        settle(4000); // the connection's snack bar goes
    }
    void source(int64_t clockSource)
    {
        // Passes the clock source alone and gives no value for the rest of the routing.
        run(vm().setMidiRouting(std::nullopt, clockSource, std::nullopt, std::nullopt));
        settle(200);
    }

    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<PreferenceStore> previousStore;
};

const std::pair<const char*, QSize> sizes[] = {
    {"1000x700", {1000, 700}},
    {"800x560", {800, 560}},
};

TEST_F(PresetsGallery, MenuAndPresetsAtTheDesignAndSmallestSizes)
{
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(name);
        // The second pass begins still connected; the demo option that open() clicks belongs to
        // the disconnected page.
        if (vm().connected()) {
            run(vm().disconnect());
            settle(300);
        }
        // A failed ASSERT inside open() leaves only open(); the wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(open(size));
        shot(QStringLiteral("clock-button") + suffix);

        // 5 is the internal clock, which brings up the tempo wheel.
        source(5);
        click(QStringLiteral("clock-menu"));
        settle(300);
        ASSERT_TRUE(item(QStringLiteral("syncMenu"))->isVisible());
        EXPECT_TRUE(item(QStringLiteral("tempo-wheel-view"))->isVisible());
        shot(QStringLiteral("clock-menu-internal") + suffix);
        // 4 is Link. The source changes while the menu stays open, so the menu has to follow it.
        source(4);
        run(vm().refreshLinkStatus());
        settle(300);
        EXPECT_TRUE(item(QStringLiteral("link-status"))->isVisible());
        shot(QStringLiteral("clock-menu-link") + suffix);
        page().clockMenu()->closeMenu();

        page().showSettingsSection(SettingsSection::presets);
        ASSERT_TRUE(waitFor([&] { return page().presets()->loadState() == "loaded"; }));
        page().presets()->toggleExpanded(QStringLiteral("factory:4-Poly"));
        settle(300);
        shot(QStringLiteral("presets") + suffix);
        // Collapses the tile again, so that the same toggle expands it in the next pass.
        page().presets()->toggleExpanded(QStringLiteral("factory:4-Poly"));
        settle(100);

        // A save that the store refuses: the dialog keeps the name and shows why.
        click(QStringLiteral("save-as-preset"));
        ASSERT_TRUE(waitFor([&] { return page().presets()->saveDialog()->isOpen(); }));
        // Only after the dialog is open: opening it lists the saved presets, and that would fail
        // too.
        store->failWith(PreferenceStoreError::Kind::platformError);
        click(QStringLiteral("save-preset-save"));
        ASSERT_TRUE(
            waitFor([&] { return !page().presets()->saveDialog()->errorText().isEmpty(); }));
        // The deletion below needs a working store again.
        store->failWith(std::nullopt);
        settle(300);
        shot(QStringLiteral("save-preset-error") + suffix);
        click(QStringLiteral("save-preset-cancel"));
        settle(200);

        // The sweep over the deleted tile, caught midway.
        ReducedMotion::instance()->setReduced(false);
        // Motion is on by now, as there is no sweep under reduced motion.
        click(QStringLiteral("delete-preset-1"));
        settle(100);
        click(QStringLiteral("confirmation-confirm"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return page().presets()->sweepProgress() >= 0.45;
            },
            3000));
        // Holds the sweep still for the picture; it is resumed afterwards so that the deletion can
        // finish.
        page().presets()->deleteSweep().animation()->pause();
        settle(50);
        shot(QStringLiteral("presets-delete-sweep") + suffix);
        page().presets()->deleteSweep().animation()->resume();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return !page().deletingPreset();
            },
            3000));
        // The next pass expects reduced motion again.
        ReducedMotion::instance()->setReduced(true);
        settle(100);
    }
}

} // namespace
