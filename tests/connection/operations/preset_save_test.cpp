/*
 * Saves the connected module's state as a named preset and reads it back through the repository.
 * The tests and the repository share one memory store, so a failure set on the store reaches the
 * save. A save ends with a message on success and with an exception when the store or the session
 * fails.
 */
#include "connection/operations/operations_fixture.h"
#include "connection/presets/preset_save.h"
#include "platform/preferences/memory_preference_store.h"

namespace vesk::test {
namespace {

class PresetSaveTest : public OperationsTest {
protected:
    // The session is passed separately from the view model, so a test can hand over one that is no
    // longer current.
    QString save(std::shared_ptr<DeviceSession> session, const QString& name)
    {
        return run(savePresetFromModule(QPointer<ConnectionViewModel>(vm.get()), std::move(session),
                                        presets, name));
    }
    // Declared before the repository, whose initializer uses it.
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<PresetRepository> presets = std::make_shared<PresetRepository>(store);
};

TEST_F(PresetSaveTest, SavesWhatTheModuleHoldsNow)
{
    connectDemo();
    run(vm->setInternalBpm(133));
    CvAssignment start;
    start.event = CvEvent::start;
    start.inputs = 7;
    run(vm->setCvAssignment(0, start));
    EXPECT_EQ(save(vm->session(), QStringLiteral("Preset 1")), "Preset saved.");

    const std::vector<StoredPreset> stored = run(presets->listStoredPresets());
    ASSERT_EQ(stored.size(), 1u);
    const DevicePreset& preset = stored[0].preset;
    EXPECT_EQ(preset.name(), "Preset 1");
    EXPECT_EQ(preset.config().internalBpm, 133);
    EXPECT_EQ(preset.config().midiInputs, config().midiInputs);
    // The simulated module reports no CV output: its assignments are not part of a preset.
    EXPECT_FALSE(preset.cvAssignments().has_value());
}

TEST_F(PresetSaveTest, NothingIsReportedSavedWhenTheStoreOrTheConnectionFails)
{
    connectDemo();
    store->failWith(PreferenceStoreError::Kind::platformError);
    EXPECT_THROW(save(vm->session(), QStringLiteral("A")), PreferenceStoreError);
    // Cleared so that the next failure can only come from the session, and the final listing
    // works.
    store->failWith(std::nullopt);

    // Holding the pointer keeps the old session object alive after a new one has replaced it.
    const std::shared_ptr<DeviceSession> first = vm->session();
    run(vm->disconnect());
    connectDemo();
    try {
        save(first, QStringLiteral("B"));
        ADD_FAILURE() << "saved over a replaced session";
    } catch (const StateError& e) {
        EXPECT_EQ(e.text(), "Bad state: Connection lost. Reconnect to save a preset.");
    }
    EXPECT_TRUE(run(presets->loadStoredPresets()).isEmpty());
}

} // namespace
} // namespace vesk::test
