/*
 * Checks how presets are kept as a list of JSON texts under one preference key. Listing decodes
 * the texts and gives each usable preset its position and raw text; deleting relies on both to
 * recognise the entry. Most tests use a memory store, which can hold reads back, fail on request
 * and count writes, while two use a real settings file to cover what its format does to the list.
 * The last test needs no store and covers the choice of a default name.
 */
#include "connection/repositories/preset_repository.h"

#include "platform/preferences/memory_preference_store.h"
#include "platform/preferences/settings_preference_store.h"
#include "platform/vesk_error.h"
#include "support/run_task.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::runTask;

namespace {

const QString key = QStringLiteral("midi_sync_cv_presets_v1");
// The text expected whenever a delete no longer finds the remembered entry at its position.
const QString changedText = QStringLiteral("Bad state: Presets changed. Select the preset again.");

// Equal arguments give equal presets and the same JSON, so the tests build the expected value anew
// instead of keeping the one they saved.
DevicePreset preset(const QString& name, int64_t bleBufferMs = 0)
{
    return DevicePreset(name, std::nullopt, 1, bleBufferMs, 12, 0, 1, true);
}

// A stored list with entries that do not decode between good ones.
const QString notJson = QStringLiteral("{not json");
// Complete and valid JSON with the same settings as the helper above; only the tempo of 400 keeps
// it from decoding.
const QString tooFast =
    QStringLiteral(R"({"name":"Fast","midiInputs":1,"bleBufferMs":0,"outputs":12,"clockSource":0,)"
                   R"("clockRatio":1,"midiClockOut":true,"internalBpm":400})");
// Valid JSON too, but the name is a number where text is needed.
const QString wrongType = QStringLiteral(R"({"name":7})");

std::vector<QString> names(const std::vector<StoredPreset>& presets)
{
    std::vector<QString> out;
    for (const auto& p : presets) {
        out.push_back(p.preset.name());
    }
    return out;
}

// Returns "ok" when the call succeeds, so a missing error shows up as a text mismatch. Exceptions
// of other types pass through and fail the test.
template <typename Call> QString stateErrorOf(Call&& call)
{
    try {
        call();
    } catch (const StateError& e) {
        return e.text();
    }
    return QStringLiteral("ok");
}

class PresetRepositoryTest : public ::testing::Test {
protected:
    // Writes past the repository, which makes it possible to plant entries that savePreset would
    // not produce.
    void storeList(const QStringList& list) { runTask(store->setStringList(key, list)); }
    // Shows the raw list, including the damaged entries that listing leaves out.
    QStringList stored() const { return store->rawValue(key).toStringList(); }

    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<PresetRepository> repository = std::make_shared<PresetRepository>(store);
};

} // namespace

TEST(PresetRepositorySettings, PresetsRoundTripThroughTheSettingsFileInTheStoredForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    auto repository =
        std::make_shared<PresetRepository>(std::make_shared<SettingsPreferenceStore>(path));
    // The file does not exist yet; that reads as no presets, not as an error.
    EXPECT_TRUE(runTask(repository->listStoredPresets()).empty());
    // Commas and quotes have a meaning of their own in a settings file's lists, so this name would
    // be split or cut if it were not escaped.
    runTask(repository->savePreset(preset(QStringLiteral("Stage, \"A\""))));
    runTask(repository->savePreset(preset(QStringLiteral("Second"), 20)));

    // Another store on the file sees both, in the stored JSON form exactly.
    const auto two =
        runTask(std::make_shared<PresetRepository>(std::make_shared<SettingsPreferenceStore>(path))
                    ->listStoredPresets());
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].preset, preset(QStringLiteral("Stage, \"A\"")));
    EXPECT_EQ(two[0].raw, preset(QStringLiteral("Stage, \"A\"")).toJson());
    EXPECT_EQ(two[1].index, 1);
    EXPECT_EQ(two[1].preset, preset(QStringLiteral("Second"), 20));

    runTask(repository->deletePreset(two[0]));
    // The list is read again because "Second" has moved from index 1 to 0. The remembered two[1]
    // still says 1 and would be refused.
    runTask(repository->deletePreset(runTask(repository->listStoredPresets())[0]));
    EXPECT_TRUE(runTask(repository->loadStoredPresets()).isEmpty());
}

TEST(PresetRepositorySettings, AOneElementListReadBackAsPlainTextIsOnePreset)
{
    // The file as QSettings writes a list of one: a plain quoted text.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    const QString json = preset(QStringLiteral("Only")).toJson();
    QString quoted = json;
    // Quotes inside a quoted settings value need a backslash, or the value would end at the first
    // one in the JSON.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    {
        // The inner scope closes the file, so its text is written out before QSettings opens the
        // same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[General]\n" + key + "=\"" + quoted + "\"\n").toUtf8());
    }
    // Confirms the precondition: QSettings really returns a text here and not a list. Otherwise
    // the test would pass without reaching the case it is for.
    ASSERT_EQ(QSettings(path, QSettings::IniFormat).value(key).typeId(), QMetaType::QString);

    auto repository =
        std::make_shared<PresetRepository>(std::make_shared<SettingsPreferenceStore>(path));
    const auto listed = runTask(repository->listStoredPresets());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].raw, json);
    // Saving has to extend the single text to a list of two; treating it as no list would lose the
    // first preset.
    runTask(repository->savePreset(preset(QStringLiteral("Next"))));
    EXPECT_EQ(runTask(repository->loadStoredPresets()),
              (QStringList{json, preset(QStringLiteral("Next")).toJson()}));
}

TEST_F(PresetRepositoryTest, DamagedEntriesAreSkippedButKeepTheirPlaceThroughSavesAndDeletes)
{
    const QString good = preset(QStringLiteral("Good")).toJson();
    storeList({notJson, good, tooFast, wrongType});

    const auto listed = runTask(repository->listStoredPresets());
    ASSERT_EQ(listed.size(), 1u);
    // Positions count the stored list, damaged entries included: the good one is at 1 although it
    // is the only one listed.
    EXPECT_EQ(listed[0].index, 1);
    EXPECT_EQ(listed[0].raw, good);

    const QString added = preset(QStringLiteral("Added")).toJson();
    runTask(repository->savePreset(preset(QStringLiteral("Added"))));
    EXPECT_EQ(stored(), (QStringList{notJson, good, tooFast, wrongType, added}));

    runTask(repository->deletePreset(listed[0]));
    // Only position 1 goes. Entries that this program cannot decode are kept, not tidied away by a
    // save or delete.
    EXPECT_EQ(stored(), (QStringList{notJson, tooFast, wrongType, added}));
    const auto after = runTask(repository->listStoredPresets());
    ASSERT_EQ(after.size(), 1u);
    // Three undecodable entries stand before it, so the added preset, stored at 4, is now at 3.
    EXPECT_EQ(after[0].index, 3);
}

TEST_F(PresetRepositoryTest, TwoSavesAtOnceKeepBothEntries)
{
    // Reads in flight are held: a save that read, then wrote, would lose the other entry.
    store->holdReads();
    // Both saves are started before any read may finish. Without one waiting for the other, both
    // would see the empty list and the later write would win.
    auto first = repository->savePreset(preset(QStringLiteral("One")));
    auto second = repository->savePreset(preset(QStringLiteral("Two")));
    store->releaseReads();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(names(runTask(repository->listStoredPresets())),
              (std::vector<QString>{QStringLiteral("One"), QStringLiteral("Two")}));
}

TEST_F(PresetRepositoryTest, DeletingAnEntryThatChangedFailsAndWritesNothing)
{
    runTask(repository->savePreset(preset(QStringLiteral("A"))));
    runTask(repository->savePreset(preset(QStringLiteral("B"))));
    const auto seen = runTask(repository->listStoredPresets());

    // Another window removes A: B moves up and the remembered position is past the end.
    auto other = std::make_shared<PresetRepository>(store);
    runTask(other->deletePreset(seen[0]));
    // Taken after the other repository's delete, so from here on only the save of "C" may add a
    // write.
    const int writes = store->writes();
    // The entry remembers index 1, but the list now holds only "B" at index 0.
    EXPECT_EQ(stateErrorOf([&] { runTask(repository->deletePreset(seen[1])); }), changedText);
    // The same entry twice: now a different text sits at its position.
    runTask(repository->savePreset(preset(QStringLiteral("C"))));
    // The list is now B, C. The entry for "A" remembers index 0, where the text of "B" sits, so
    // "B" must survive.
    EXPECT_EQ(stateErrorOf([&] { runTask(repository->deletePreset(seen[0])); }), changedText);
    // One write for "C" and none for the two refused deletes.
    EXPECT_EQ(store->writes(), writes + 1);
    EXPECT_EQ(names(runTask(repository->listStoredPresets())),
              (std::vector<QString>{QStringLiteral("B"), QStringLiteral("C")}));

    StoredPreset rewritten = runTask(repository->listStoredPresets())[0];
    // A trailing space leaves the JSON's meaning alone, yet the delete is refused: the raw text is
    // compared, not the decoded preset.
    rewritten.raw += QLatin1Char(' ');
    EXPECT_EQ(stateErrorOf([&] { runTask(repository->deletePreset(rewritten)); }), changedText);
    EXPECT_EQ(runTask(repository->listStoredPresets()).size(), 2u);
}

TEST_F(PresetRepositoryTest, DeletingTwiceRemovesAnIdenticalTwinThatMovedUp)
{
    runTask(repository->savePreset(preset(QStringLiteral("Twin"))));
    runTask(repository->savePreset(preset(QStringLiteral("Twin"))));
    const StoredPreset first = runTask(repository->listStoredPresets())[0];
    runTask(repository->deletePreset(first));
    // The second twin moved from 1 to 0 and has the same text, so position and text match again.
    // Identical entries cannot be told apart this way.
    runTask(repository->deletePreset(first));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(stateErrorOf([&] { runTask(repository->deletePreset(first)); }), changedText);
}

TEST_F(PresetRepositoryTest, AKeyHoldingSomethingElseReadsAsNoPresetsAndIsReplacedBySaving)
{
    // The memory store keeps a text as a text, so even valid preset JSON is not taken for a list
    // here, unlike the lone entry from the settings file.
    runTask(store->setString(key, preset(QStringLiteral("Text")).toJson()));
    EXPECT_TRUE(runTask(repository->loadStoredPresets()).isEmpty());
    runTask(repository->savePreset(preset(QStringLiteral("New"))));
    EXPECT_EQ(stored(), QStringList{preset(QStringLiteral("New")).toJson()});
}

TEST_F(PresetRepositoryTest, StoreFailuresReachTheCallerAndNothingIsWritten)
{
    storeList({preset(QStringLiteral("Kept")).toJson()});
    // Listed before the failure is set, so the delete below gets a valid entry and only the store
    // can make it fail.
    const StoredPreset kept = runTask(repository->listStoredPresets())[0];
    store->failWith(PreferenceStoreError::Kind::platformError);
    EXPECT_THROW(runTask(repository->listStoredPresets()), PreferenceStoreError);
    EXPECT_THROW(runTask(repository->savePreset(preset(QStringLiteral("Lost")))),
                 PreferenceStoreError);
    EXPECT_THROW(runTask(repository->deletePreset(kept)), PreferenceStoreError);
    store->failWith(std::nullopt);
    store->failWithOther(true);
    EXPECT_THROW(runTask(repository->loadStoredPresets()), std::runtime_error);
    store->failWithOther(false);
    EXPECT_EQ(stored(), QStringList{kept.raw});
}

TEST(PresetRepositoryNames, NextDefaultNameCountsDefaultNamesThenSkipsTakenOnes)
{
    struct Case {
        const char* label;
        std::vector<const char*> names;
        const char* expected;
    };
    // The first candidate is one more than the count of names in the exact default form, then it
    // goes up while taken. "Preset 1" and "Preset 3" count as two, so 3 is tried, found taken, and
    // 4 is the result. "Preset 7" alone counts as one, so 2 is free at once.
    const Case cases[] = {
        {"no presets", {}, "Preset 1"},
        {"1 and 3: start at 3, taken", {"Preset 1", "Preset 3"}, "Preset 4"},
        {"2 and another name: start at 2, taken", {"Preset 2", "My set"}, "Preset 3"},
        {"leading zero, lower case, trailing break",
         {"Preset 01", "preset 5", "Preset 1\n"},
         "Preset 1"},
        {"duplicates count each", {"Preset 1", "Preset 1"}, "Preset 3"},
        {"gaps are not filled", {"Preset 7"}, "Preset 2"},
    };
    for (const Case& c : cases) {
        std::vector<StoredPreset> presets;
        for (const char* name : c.names) {
            DevicePreset p = preset(QString::fromUtf8(name));
            // The size before the push is the entry's position, so indexes run from 0 as in a
            // stored list.
            presets.push_back(StoredPreset{p, static_cast<int64_t>(presets.size()), p.toJson()});
        }
        EXPECT_EQ(PresetRepository::nextDefaultPresetName(presets), QString::fromUtf8(c.expected))
            << c.label;
    }
}
