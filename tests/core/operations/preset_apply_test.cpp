/*
 * Applies presets to a scripted module and checks which requests follow, on which revision and in
 * what order. PresetModule adds a working configuration: configuration calls go to its log and
 * change its state, while CV assignment commands are answered from the script and recorded in
 * sent. Applying reads the snapshot, checks that the firmware can take the preset, writes what
 * differs and saves if the configuration is dirty. The default preset equals the starting
 * configuration, so a test changes just the values it is about.
 */
#include "core/operations/preset_apply_commands.h"

#include "core/operations/scripted_module.h"
#include "support/cv_assignments.h"
#include "support/failure_text.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::notePitchAssignment;
using vesk::test::runTask;
using vesk::test::words;

namespace {

// The module's configuration before a test changes it: the settings of `preset()` below.
ConfigSnapshot startingConfig()
{
    // Fields not set here keep their ConfigSnapshot defaults, and these have to agree with the
    // defaults of preset() too: a difference would make the equal-preset test log a write.
    ConfigSnapshot c;
    c.schemaVersion = 11;
    c.midiInputs = wire(MidiPort::ble);
    c.outputs = wire(MidiPort::trs) | wire(MidiPort::clockOut);
    c.clockSource = wire(ClockSource::bleMidi);
    return c;
}

// Keeps a working configuration: a write on the current revision changes it and raises the
// revision, a save clears `dirty`.
class PresetModule final : public vesk::test::ScriptedModuleOf<PresetApplyCommands> {
public:
    QCoro::Task<ConfigSnapshot> readConfigSnapshot() override
    {
        log.push_back(QStringLiteral("read"));
        co_return config;
    }
    // Logs the revision it is given but does not compare it with the stored one, so a stale
    // revision shows up in the log and not as a refusal.
    QCoro::Task<ConfigSnapshot> writeConfigEntries(int64_t revision, PayloadMap entries) override
    {
        log.push_back(QStringLiteral("write@%1").arg(revision));
        written.push_back(entries);
        // The entries are stored first, so refuseWrite counts from 1 and its default 0 refuses
        // nothing. A refused write stays in log and written but leaves config untouched.
        if (refuseWrite == written.size()) {
            throw CommandException(3);
        }
        for (const auto& [key, value] : entries) {
            switch (key) {
            case 12:
                config.internalBpm = value.toInteger();
                break;
            case 5:
                config.midiInputs = value.toInteger();
                break;
            case 6:
                config.clockSource = value.toInteger();
                break;
            case 7:
                config.outputs = value.toInteger();
                break;
            case 8:
                config.midiClockOut = value.toBool();
                break;
            case 3:
                config.clockSource = value.toInteger();
                break;
            case 4:
                config.bleBufferMs = value.toInteger();
                break;
            case 11:
                config.linkSnap = value.toBool();
                break;
            case 10:
                config.clockRatio = value.toInteger();
                break;
            default:
                // An unlisted key fails the test without stopping the coroutine, so later writes
                // still reach the log.
                ADD_FAILURE() << "unexpected key " << key;
            }
        }
        // Counting on from the revision passed in makes the chain visible: a write on 7 yields 8,
        // and the next write has to name 8.
        config.revision = revision + 1;
        config.dirty = true;
        co_return config;
    }
    QCoro::Task<ConfigSnapshot> saveConfigSnapshot(int64_t revision) override
    {
        // The revision stays as it is, so a save does not count as a change.
        log.push_back(QStringLiteral("save@%1").arg(revision));
        config.dirty = false;
        co_return config;
    }

    ConfigSnapshot config = startingConfig();
    QStringList log;
    std::vector<PayloadMap> written;
    size_t refuseWrite = 0;
};

// The parameters are the values the tests vary; the rest is fixed to match startingConfig().
// Without a list the preset carries no CV assignments, which is different from a list of
// unassigned outputs.
DevicePreset preset(std::optional<std::vector<CvAssignment>> cv = std::nullopt, int64_t bpm = 120,
                    int64_t buffer = 0, int64_t ratio = 1)
{
    return DevicePreset(QStringLiteral("P"), std::move(cv), 1, buffer, 12, 0, ratio, true, bpm,
                        true);
}

// One note on the chosen output and the rest unassigned, so two lists made for the same output
// with different ranges differ in that output alone.
std::vector<CvAssignment> noteOn(int output, std::optional<CvVoltageRange> range = std::nullopt)
{
    std::vector<CvAssignment> list(cvOutputCount, unassignedCvAssignment);
    list[static_cast<size_t>(output)] = notePitchAssignment(1, 60, range);
    return list;
}

// Returns the message text instead of a code: a refusal with code 3 comes back as "Module error
// (code 3)." An exception that is not a VeskError escapes and fails the test.
QString failure(std::shared_ptr<PresetModule> module, DevicePreset p)
{
    try {
        runTask(applyPresetToModule(module, std::move(p)));
    } catch (const VeskError& e) {
        return e.text();
    }
    return QStringLiteral("ok");
}

} // namespace

TEST(PresetApplyOperation, EqualPresetWritesNothing)
{
    auto module = std::make_shared<PresetModule>();
    // Nothing differs and nothing is unsaved, so the read is the sole call and no save follows.
    EXPECT_EQ(runTask(applyPresetToModule(module, preset())), module->config);
    EXPECT_EQ(module->log, QStringList{QStringLiteral("read")});

    // The settings still match, but the configuration has unsaved changes, so a save on the
    // current revision 4 is due.
    module->config.dirty = true;
    module->config.revision = 4;
    runTask(applyPresetToModule(module, preset()));
    EXPECT_EQ(module->log.last(), QStringLiteral("save@4"));
}

TEST(PresetApplyOperation, WritesInOrderOnEachNewRevisionThenSaves)
{
    auto module = std::make_shared<PresetModule>();
    module->config.revision = 7;
    // Two settings differ, tempo 140 against 120 and buffer 30 against 0, and go out as two writes
    // of one key each. The second has to use revision 8 from the first reply and the save revision
    // 9.
    const ConfigSnapshot result = runTask(applyPresetToModule(module, preset({}, 140, 30)));
    EXPECT_EQ(module->log, (QStringList{QStringLiteral("read"), QStringLiteral("write@7"),
                                        QStringLiteral("write@8"), QStringLiteral("save@9")}));
    EXPECT_EQ(module->written, (std::vector<PayloadMap>{{{12, PayloadValue::integer(140)}},
                                                        {{4, PayloadValue::integer(30)}}}));
    EXPECT_EQ(result.internalBpm, 140);
    EXPECT_EQ(result.bleBufferMs, 30);
    EXPECT_FALSE(result.dirty);

    // A refusal part-way keeps what was written and sends no save.
    auto refusing = std::make_shared<PresetModule>();
    // The first write has already changed the configuration when the second is refused, so the log
    // holds the read and two writes.
    refusing->refuseWrite = 2;
    EXPECT_EQ(failure(refusing, preset({}, 140, 30)), "Module error (code 3).");
    EXPECT_EQ(refusing->log.size(), 3);
    EXPECT_FALSE(refusing->log.last().startsWith(QStringLiteral("save")));
}

TEST(PresetApplyOperation, GatesComeBeforeAnyWrite)
{
    const QString midiSync =
        QString::fromUtf8("This firmware cannot apply the preset\u2019s MIDI or Sync settings.");
    const QString cv =
        QString::fromUtf8("This firmware cannot apply the preset\u2019s CV assignments.");

    auto schema7 = std::make_shared<PresetModule>();
    // A ratio of 2 differs from the starting 1 and schema 7 cannot take it, so the log stops at
    // the read.
    schema7->config.schemaVersion = 7;
    EXPECT_EQ(failure(schema7, preset({}, 120, 0, 2)), midiSync);
    EXPECT_EQ(schema7->log, QStringList{QStringLiteral("read")});

    // No CV assignment commands: fine without assignments, refused with them.
    auto noCv = std::make_shared<PresetModule>();
    EXPECT_EQ(failure(noCv, preset({}, 150)), "ok");
    // Tempo 150 would need a write, yet none is made: the four reads that look for CV support come
    // first, and their refusal stops the whole preset.
    auto noCvWithList = std::make_shared<PresetModule>();
    EXPECT_EQ(failure(noCvWithList, preset(noteOn(0), 150)), cv);
    EXPECT_TRUE(noCvWithList->written.empty());
    EXPECT_EQ(noCvWithList->commands(), (std::vector<int>{31, 21, 18, 15}));
}

TEST(PresetApplyOperation, WritesAssignmentsThatDiffer)
{
    auto module = std::make_shared<PresetModule>();
    // The current and the wanted list agree except for the range on output 2, {50, 0} against {50,
    // -50}.
    module->standing(Command::readCvRanges, words(noteOn(2, CvVoltageRange{50, 0}), true));
    module->standing(Command::writeCvRanges, words(noteOn(2, CvVoltageRange{50, -50}), true));
    runTask(applyPresetToModule(module, preset(noteOn(2, CvVoltageRange{50, -50}))));
    // 31 and 21 are refused and 18 answers, so the write uses 19, the ranges form. One write is
    // enough because one output differs.
    EXPECT_EQ(module->commands(), (std::vector<int>{31, 21, 18, 19}));
    EXPECT_EQ(module->sent.back().map.integer(0), 2);
    EXPECT_EQ(module->sent.back().map.integer(4), 101);
    // The other settings match, so no configuration entry is written.
    EXPECT_TRUE(module->written.empty());
}
