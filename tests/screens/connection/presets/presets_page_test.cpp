// The Presets section on the page over the simulated module with the in-memory store: saving
// through the dialog, applying, deleting (also after another writer changed the store), the
// sweep, the load states, what a disconnect does to an open save dialog, and the CV section
// after presets and a refresh.

#include "connection/view_models/connection_fixture.h"
#include "platform/motion/reduced_motion.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/services/platform_services.h"
#include "screens/connection/connection_page_state.h"
#include "screens/cv/cv_assignments_panel_state.h"
#include "support/qml_fixture.h"
#include "ui/guide_preference.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Drives the Presets section with mouse and key events on a loaded page and checks the outcome in
// the section's model, the stored JSON list and the simulated module. The fixture installs its own
// store first; open() then loads the page, connects and shows the section, so a test that needs
// certain store contents or a failing store arranges that before open(). Clicks end in settle(),
// which lets tasks, bindings and layout catch up before the next check.
class PresetsPageTest : public vesk::test::ConnectionTest {
protected:
    void SetUp() override
    {
        ReducedMotion::instance()->setReduced(true);
        // The store and the motion setting are shared by the whole process, so the old store is
        // kept here and TearDown puts both back for the tests that follow.
        previousStore = PlatformServices::preferenceStore();
        PlatformServices::setPreferenceStore(store);
        // The tutorial's offer after connecting would cover the section.
        auto seen = store->setBool(QString::fromLatin1(GuidePreference::controlTutorialSeen), true);
    }
    void TearDown() override
    {
        // The page goes first, while the view model it points to and the store it was opened with
        // are still in place.
        fixture.reset();
        PlatformServices::setPreferenceStore(previousStore);
        ReducedMotion::instance()->setReduced(false);
    }
    void open(QSize size = QSize(1000, 700))
    {
        fixture = std::make_unique<vesk::test::QmlFixture>(size);
        // The page gets a plain pointer, so vm has to outlive the fixture.
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        // The 3D model does not load under software rendering; the page takes input once it has.
        page().modelLoaded();
        connectDemo();
        page().showSettingsSection(SettingsSection::presets);
        settle();
    }
    // Usable only after open() has loaded the page: both the fixture and the root item are
    // dereferenced without a check.
    ConnectionPageState& page()
    {
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    PresetsSectionModel& presets() { return *page().presets(); }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
    // Moves the manual clock in steps of 10 ms, 20 of them by default, with a turn of the event
    // loop after each, so a task that wakes and starts another wait can go on within the same
    // call. The render passes come last, each followed by another turn for what the drawing itself
    // sets off. Animations that run in real time, such as the delete sweep, need QTest::qWaitFor
    // instead.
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
        // The press goes to the window at the centre of the item, not to the item itself. Whatever
        // lies at that point receives it, so an item further down the list has to be scrolled into
        // view first; isVisible() does not tell whether it is.
        QTest::mouseClick(
            &fixture->window(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle();
    }
    // Scrolls the settings list so the item shows, then clicks it.
    void reveal(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QQuickItem* scroll = item(QStringLiteral("page-scroll"));
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        // The furthest the list can scroll. It is negative when the content is shorter than the
        // view, hence the max below: std::clamp needs an upper bound that is not under the lower
        // one.
        const qreal extent = scroll->property("contentHeight").toReal() - scroll->height();
        // Leaves 40 pixels above the item. With an extent of 900, an item at 700 scrolls to 660,
        // one at 20 to 0 and one at 1200 to 900. The click itself is left to the caller, which
        // follows with click().
        scroll->setProperty("contentY", std::clamp(target->mapToItem(content, QPointF()).y() - 40,
                                                   0.0, std::max(extent, 0.0)));
        settle();
    }
    // Reads the store directly, past the section's model, so a check sees what was really written.
    // A key without a value counts as an empty list.
    QStringList stored()
    {
        return run(store->getStringList(PresetRepository::storageKey)).value_or(QStringList());
    }
    QString snack() { return page().snackBar()->text(); }
    void applyFactoryPreset(const QString& name)
    {
        page().showSettingsSection(SettingsSection::presets);
        settle();
        // Tiles are found by preset name, and the header and the apply button add their own
        // endings to it.
        const QString tile = QStringLiteral("preset-tile-") + name;
        click(tile + QStringLiteral("-header"));
        reveal(tile + QStringLiteral("-apply"));
        click(tile + QStringLiteral("-apply"));
        click(QStringLiteral("confirmation-confirm"));
        // Longer than the usual 200 ms, as the preset has to reach the module before the snack bar
        // can confirm it.
        settle(600);
        EXPECT_EQ(snack(), QStringLiteral("Preset applied."));
    }
    // Every row of the CV section sums up what the module holds now.
    void expectCvShowsTheModule()
    {
        // The expected texts are built from a fresh read of the module, not from the panel's own
        // state, so a row that still shows old data fails. The wording comes from
        // assignmentSummary() and is not itself under test here.
        const std::optional<std::vector<CvAssignment>> module = run(vm->getCvAssignments());
        ASSERT_TRUE(module.has_value());
        for (size_t i = 0; i < module->size(); ++i) {
            // Row names count from 1: index 0 is "cv-summary-1".
            QQuickItem* summary = item(QStringLiteral("cv-summary-%1").arg(i + 1));
            ASSERT_NE(summary, nullptr);
            EXPECT_EQ(summary->property("text").toString().toStdString(),
                      assignmentSummary((*module)[i], vm->snapshot()->config.midiInputs,
                                        vm->supportsPolyAftertouchVoices())
                          .toStdString())
                << "CV " << i + 1;
        }
    }
    QVariantMap confirmation() { return page().confirmation(); }
    void type(const QString& text)
    {
        // The keys go to whatever has the focus in the window. toLatin1() gives 0 for a character
        // outside Latin-1, so the text must stay within it.
        for (QChar c : text) {
            QTest::keyClick(&fixture->window(), c.toLatin1());
        }
    }

    // Held by the test as well, so that it can be filled, made to fail or read behind the page's
    // back.
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<PreferenceStore> previousStore;
    std::unique_ptr<vesk::test::QmlFixture> fixture;
};

TEST_F(PresetsPageTest, SaveApplyAndDeleteEndToEnd)
{
    open();
    EXPECT_EQ(presets().loadState(), QStringLiteral("empty"));
    EXPECT_TRUE(item(QStringLiteral("saved-presets-empty"))->isVisible());

    // Save: the proposed name is selected, so typing replaces it; Enter twice stores once.
    click(QStringLiteral("save-as-preset"));
    QQuickItem* field = item(QStringLiteral("save-preset-name"));
    ASSERT_TRUE(field && field->isVisible());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Preset 1"));
    // The whole proposal is selected, not just part of it; otherwise typing would add to the name.
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("Preset 1"));
    type(QStringLiteral("  Live "));
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    // Sent with no settle() between the two, so the first save gets no clock time to finish before
    // the second Enter.
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    settle(400);
    EXPECT_FALSE(presets().saveDialog()->isOpen());
    const QStringList texts = stored();
    ASSERT_EQ(texts.size(), 1);
    const DevicePreset saved = DevicePreset::fromJsonText(texts[0]);
    // The blanks typed around the name are gone.
    EXPECT_EQ(saved.name(), QStringLiteral("Live"));
    EXPECT_EQ(texts[0], saved.toJson()); // written in the stored key order
    EXPECT_EQ(saved.config().clockSource, vm->snapshot()->config.clockSource);
    EXPECT_EQ(snack(), QStringLiteral("Preset saved."));
    ASSERT_NE(item(QStringLiteral("preset-tile-Live")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("preset-tile-Live"))->isVisible());

    // Apply a factory preset after its confirmation.
    click(QStringLiteral("preset-tile-Ableton Link-header"));
    reveal(QStringLiteral("preset-tile-Ableton Link-apply"));
    click(QStringLiteral("preset-tile-Ableton Link-apply"));
    EXPECT_EQ(confirmation().value("title").toString(), QStringLiteral("Apply “Ableton Link”?"));
    EXPECT_EQ(confirmation().value("confirmText").toString(), QStringLiteral("Apply preset"));
    EXPECT_EQ(confirmation().value("cancelText").toString(), QStringLiteral("Cancel"));
    click(QStringLiteral("confirmation-confirm"));
    settle(600);
    // 4 is the Link clock source. It is read from the module's snapshot, which shows that the
    // preset changed the module and not just the page.
    EXPECT_EQ(vm->snapshot()->config.clockSource, 4);
    const std::optional<std::vector<CvAssignment>> cv = run(vm->getCvAssignments());
    ASSERT_TRUE(cv.has_value());
    EXPECT_EQ((*cv)[0].event, CvEvent::start);
    // 7 = 1 + 2 + 4, which is BLE, USB and TRS together.
    EXPECT_EQ((*cv)[0].inputs, 7);
    EXPECT_EQ((*cv)[1].event, CvEvent::stop);
    EXPECT_EQ(snack(), QStringLiteral("Preset applied."));

    // Delete: everything waits while the question is open; "Cancel" keeps the preset.
    reveal(QStringLiteral("delete-preset-0"));
    // The number is the position in the stored list, so 0 is the one saved preset.
    click(QStringLiteral("delete-preset-0"));
    EXPECT_EQ(confirmation().value("title").toString(), QStringLiteral("Delete “Live”?"));
    EXPECT_TRUE(page().deletingPreset());
    EXPECT_FALSE(presets().applyEnabled());
    EXPECT_FALSE(item(QStringLiteral("delete-preset-0"))->property("actionable").toBool());
    EXPECT_FALSE(item(QStringLiteral("save-as-preset"))->isEnabled());
    click(QStringLiteral("confirmation-cancel"));
    EXPECT_FALSE(page().deletingPreset());
    // Asking alone must not touch the store; the write belongs to the confirmation.
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(item(QStringLiteral("save-as-preset"))->isEnabled());

    // The same question again after a cancel: the first round must leave nothing locked.
    click(QStringLiteral("delete-preset-0"));
    click(QStringLiteral("confirmation-confirm"));
    settle();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(presets().loadState(), QStringLiteral("empty"));
    EXPECT_FALSE(page().deletingPreset());
}

TEST_F(PresetsPageTest, TheCvSectionShowsAppliedPresetsAndWritesOnlyWhatTheModuleHolds)
{
    open();
    page().showSettingsSection(SettingsSection::cv);
    settle();
    // Checked before any preset too, so that a later mismatch points to the preset and not to the
    // first load.
    expectCvShowsTheModule();

    // Two presets in a row: the second has to replace rows that already came from a preset, not
    // just the ones from connecting.
    for (const char* preset : {"4-Poly", "8-Fader"}) {
        SCOPED_TRACE(preset);
        applyFactoryPreset(QString::fromLatin1(preset));
        page().showSettingsSection(SettingsSection::cv);
        settle();
        expectCvShowsTheModule();
    }

    // Another client changes CV 3; the state line's refresh brings it in.
    CvAssignment velocity;
    // Event, input and channel are set together; input 4 is TRS.
    velocity.event = CvEvent::velocity;
    velocity.inputs = 4;
    velocity.channel = 9;
    // Index 2 is CV 3. The write goes straight to the session, past the view model's own calls, as
    // a change from elsewhere would.
    run(vm->session()->writeCvAssignment(2, velocity, std::nullopt));
    click(QStringLiteral("save-bar-refresh"));
    settle();
    expectCvShowsTheModule();
    EXPECT_TRUE(item(QStringLiteral("cv-summary-3"))->property("text").toString().contains("Ch 9"));

    // CV 5's range, edited: the write keeps the rest of the preset's CC 4.
    click(QStringLiteral("cv-output-5"));
    fixture->saveShot(QStringLiteral("cv-section-after-8-fader"));
    reveal(QStringLiteral("cv-voltage-max"));
    click(QStringLiteral("cv-voltage-max"));
    // Selects the old value, so the 3 replaces it and is not added to it; Return then commits the
    // field.
    QTest::keyClick(&fixture->window(), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("3"));
    QTest::keyClick(&fixture->window(), Qt::Key_Return);
    settle();
    const std::optional<std::vector<CvAssignment>> module = run(vm->getCvAssignments());
    ASSERT_TRUE(module.has_value());
    // Index 4 is CV 5.
    const CvAssignment& cv5 = (*module)[4];
    EXPECT_EQ(cv5.event, CvEvent::controlChange);
    EXPECT_EQ(cv5.parameter, 4);
    EXPECT_EQ(cv5.inputs, 2);
    EXPECT_EQ(cv5.smoothing, CvSmooth::ms15);
    // The range is held in tenths of a volt, upper end first: the typed 3 becomes 30, and the
    // lower end stays at -50, which is -5 V.
    EXPECT_EQ(cv5.voltageRange, (CvVoltageRange{30, -50}));
    expectCvShowsTheModule();
}

TEST_F(PresetsPageTest, DeletingWhatAnotherWriterChangedKeepsTheListAsStored)
{
    // Written before open(), so both presets are there when the section first loads.
    run(store->setStringList(
        PresetRepository::storageKey,
        {DevicePreset(QStringLiteral("A"), std::nullopt, 2, 0, 4, 1, 1, true).toJson(),
         DevicePreset(QStringLiteral("<b>B</b>"), std::nullopt, 2, 0, 4, 1, 1, true).toJson()}));
    open();
    ASSERT_EQ(presets().storedPresets().size(), 2U);
    // Names from the store are plain text, in the tile and in its delete button's tool tip.
    QQuickItem* name = item(QStringLiteral("preset-tile-<b>B</b>-name"));
    ASSERT_NE(name, nullptr);
    // 0 is Qt's PlainText; with an automatic format the tags in the name would be read as markup.
    EXPECT_EQ(name->property("textFormat").toInt(), 0);
    QQuickItem* deleteB = item(QStringLiteral("delete-preset-1"));
    EXPECT_EQ(deleteB->property("label").toString(), QStringLiteral("Delete <b>B</b>"));
    auto* tip = deleteB->findChild<QObject*>(QStringLiteral("deleteIconTooltip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("contentItem").value<QQuickItem*>()->property("textFormat").toInt(), 0);
    // Another window replaces A meanwhile.
    const QString other =
        DevicePreset(QStringLiteral("C"), std::nullopt, 4, 0, 4, 2, 1, true).toJson();
    // C takes A's position and the list keeps its length, so neither the index nor the count gives
    // the change away. Deleting by position alone would remove C. B's text is carried over exactly
    // as stored.
    run(store->setStringList(PresetRepository::storageKey, {other, stored()[1]}));
    click(QStringLiteral("delete-preset-0"));
    click(QStringLiteral("confirmation-confirm"));
    settle();
    EXPECT_EQ(snack(), QStringLiteral("Presets changed. Select the preset again."));
    EXPECT_TRUE(page().snackBar()->aboveFooter());
    EXPECT_EQ(stored().size(), 2);
    // The refusal also reloads the list: the model now holds C, which it had not seen before.
    ASSERT_EQ(presets().storedPresets().size(), 2U);
    EXPECT_EQ(presets().storedPresets()[0].preset.name(), QStringLiteral("C"));
    EXPECT_NE(item(QStringLiteral("preset-tile-C")), nullptr);
    EXPECT_FALSE(page().deletingPreset());
}

TEST_F(PresetsPageTest, TheSweepRunsOverTheTileUnlessMotionIsReduced)
{
    run(store->setStringList(
        PresetRepository::storageKey,
        {DevicePreset(QStringLiteral("A"), std::nullopt, 2, 0, 4, 1, 1, true).toJson(),
         DevicePreset(QStringLiteral("B"), std::nullopt, 2, 0, 4, 1, 1, true).toJson()}));
    open();
    // Reduced: the deletion completes at once, with no sweep.
    QSignalSpy sweeps(&presets(), &PresetsSectionModel::sweepChanged);
    // B goes first, so A keeps position 0 for the second deletion.
    click(QStringLiteral("delete-preset-1"));
    click(QStringLiteral("confirmation-confirm"));
    EXPECT_EQ(stored().size(), 1);
    // The spy was attached after open(), so loading the page cannot add to the count.
    EXPECT_EQ(sweeps.count(), 0);

    // SetUp turned reduced motion on; the sweep needs it off.
    ReducedMotion::instance()->setReduced(false);
    click(QStringLiteral("delete-preset-0"));
    click(QStringLiteral("confirmation-confirm"));
    EXPECT_EQ(stored().size(), 0); // the store is written before the sweep
    QQuickItem* sweep = item(QStringLiteral("preset-delete-sweep"));
    ASSERT_NE(sweep, nullptr);
    EXPECT_TRUE(sweep->isVisible());
    // The deletion counts as running until the sweep has ended, although the store is already
    // empty.
    EXPECT_TRUE(page().deletingPreset());
    // Waits in real time for a point well inside the sweep, then pauses it so that the picture
    // does not depend on how fast the machine draws.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presets().sweepProgress() >= 0.4; }, 2000));
    presets().deleteSweep().animation()->pause();
    fixture->saveShot(QStringLiteral("presets-delete-sweep"));
    // Without this the sweep would stay paused and the wait below would time out.
    presets().deleteSweep().animation()->resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page().deletingPreset(); }, 2000));
    settle();
    EXPECT_EQ(presets().loadState(), QStringLiteral("empty"));
}

TEST_F(PresetsPageTest, LoadStatesFactoryRebuildAndAFailedListing)
{
    // Set before open(), so the very first listing fails. The section must then say "failed" and
    // not "empty", which would read as if nothing had been saved.
    store->failWith(PreferenceStoreError::Kind::platformError);
    open();
    // A store that fails cannot tell that the tutorial was seen, so it is offered: put it away.
    page().goToLesson(std::nullopt);
    settle();
    ASSERT_FALSE(page().dialogLessonShown());
    EXPECT_EQ(presets().loadState(), QStringLiteral("failed"));
    EXPECT_TRUE(item(QStringLiteral("saved-presets-retry"))->isVisible());
    // "Save as preset" cannot list the saved presets either.
    click(QStringLiteral("save-as-preset"));
    EXPECT_FALSE(presets().saveDialog()->isOpen());
    EXPECT_EQ(snack(), QStringLiteral("Could not read saved presets. Try again."));
    // The refused attempt must not leave the section in its saving state.
    EXPECT_FALSE(presets().saving());
    store->failWith(std::nullopt);
    click(QStringLiteral("saved-presets-retry"));
    // The store works again but holds no presets, so the same section moves from "failed" to
    // "empty".
    EXPECT_EQ(presets().loadState(), QStringLiteral("empty"));

    // The factory presets follow the module's BLE buffer.
    EXPECT_EQ(presets().factoryPresets().at(0).config().bleBufferMs,
              vm->snapshot()->config.bleBufferMs);
    // Picks a value that differs from the present one, 75 for 0 and 0 for anything else, so the
    // factory presets really have to change.
    const int64_t next = vm->snapshot()->config.bleBufferMs == 0 ? 75 : 0;
    run(vm->setBleBufferMs(next));
    settle();
    // Guards the loop below, which would pass without checking anything on an empty list.
    ASSERT_EQ(presets().factoryPresets().size(), 5U);
    for (const DevicePreset& preset : presets().factoryPresets()) {
        EXPECT_EQ(preset.config().bleBufferMs, next);
    }
}

TEST_F(PresetsPageTest, ADisconnectClosesTheSaveDialogAndEscapeCancelsIt)
{
    open();
    click(QStringLiteral("save-as-preset"));
    ASSERT_TRUE(presets().saveDialog()->isOpen());
    QTest::keyClick(&fixture->window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(presets().saveDialog()->isOpen());
    // Closing the dialog has to end the section's saving state as well, not just hide the dialog.
    EXPECT_FALSE(presets().saving());
    // The mouse's Back button closes it the same way.
    click(QStringLiteral("save-as-preset"));
    ASSERT_TRUE(presets().saveDialog()->isOpen());
    // True means that the page used the Back press itself.
    EXPECT_TRUE(page().handleBack());
    settle();
    EXPECT_FALSE(presets().saveDialog()->isOpen());

    // A blank name is refused in the field.
    click(QStringLiteral("save-as-preset"));
    QTest::keyClick(&fixture->window(), Qt::Key_A, Qt::ControlModifier);
    // Replaces the selected proposal with a single blank, which is no name once trimmed.
    QTest::keyClick(&fixture->window(), Qt::Key_Space);
    click(QStringLiteral("save-preset-save"));
    EXPECT_EQ(item(QStringLiteral("save-preset-name-error"))->property("text").toString(),
              QStringLiteral("Enter a preset name."));
    EXPECT_TRUE(stored().isEmpty());

    // The refused name left the dialog open, so it is the disconnect that closes it here.
    run(vm->disconnect());
    settle();
    EXPECT_FALSE(presets().saveDialog()->isOpen());
    // The model and the drawn item are checked apart, since either could stay behind.
    EXPECT_FALSE(item(QStringLiteral("save-preset-dialog"))->isVisible());
    EXPECT_FALSE(presets().saving());
}

} // namespace
