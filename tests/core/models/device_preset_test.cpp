/*
 * Checks how a preset is stored as JSON, read back and turned into the writes that bring a module
 * to the preset's state. Text goes through a strict reader that throws on bad input, and through a
 * stored-preset reader that returns nothing instead. The apply tests cover the next stages: gates
 * compare the preset with the module's state and schema number and refuse what cannot be written,
 * then the write functions yield only what differs. Many cases start from one set of accepted
 * settings and change a field or two, so a result can be traced to that change.
 */
#include "core/models/device_preset.h"

#include "core/protocol/protocol_exception.h"
#include "support/cv_assignments.h"
#include "support/failure_text.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::errorOf;
using vesk::test::notePitchAssignment;
using vesk::test::reasonOf;

namespace {

// The apostrophe U+2019 lies outside Latin-1, so the text is built from UTF-8. The gate tests
// compare these messages exactly, so a plain apostrophe would fail.
const QString midiSyncText =
    QString::fromUtf8("This firmware cannot apply the preset\u2019s MIDI or Sync settings.");
const QString cvText =
    QString::fromUtf8("This firmware cannot apply the preset\u2019s CV assignments.");

// Fills the list to cvOutputCount, because a preset with another number of assignments is refused.
// The unassigned outputs appear as [0,0] in the JSON.
std::vector<CvAssignment> eight(const CvAssignment& first)
{
    std::vector<CvAssignment> list(cvOutputCount, unassignedCvAssignment);
    list[0] = first;
    return list;
}

// Must agree with liveJson field by field; change both together. The quote and the newline in the
// name force the writer to escape, and the tempo of 128 and link snap off differ from the
// defaults, so a field that is dropped on reading shows up.
DevicePreset livePreset()
{
    return DevicePreset(QStringLiteral("Live \"set\"\n"),
                        eight(notePitchAssignment(2, 60, CvVoltageRange{50, 0})), 3, 20, 14, 1, -2,
                        true, 128, false);
}

// In a raw string the \" and \n stay as two characters each, which is the escaped form JSON needs.
const char* liveJson =
    R"({"name":"Live \"set\"\n","midiInputs":3,"bleBufferMs":20,"outputs":14,"clockSource":1,)"
    R"("clockRatio":-2,"internalBpm":128,"linkSnap":false,"midiClockOut":true,)"
    R"("cvAssignments":[[122897,6501],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0]]})";

// A stored preset text with one field replaced (or removed when `value` is null).
QString withField(const char* key, const std::optional<QString>& value)
{
    // Leaves out internalBpm, linkSnap and cvAssignments, the fields a stored text may lack. The
    // closing brace is appended below.
    QString text =
        QStringLiteral(R"({"name":"P","midiInputs":1,"bleBufferMs":0,"outputs":12,"clockSource":0,)"
                       R"("clockRatio":1,"midiClockOut":true)");
    QJsonObject object = QJsonDocument::fromJson(text.append(QLatin1Char('}')).toUtf8()).object();
    // Removing the old entry first keeps the key from appearing twice once the new value is added.
    object.remove(QLatin1String(key));
    QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (value) {
        json.chop(1);
        json += QStringLiteral(",\"%1\":%2}").arg(QLatin1String(key), *value);
    }
    return json;
}

// Folds the exception type and its reason into one string, so a table row can check both. An
// exception of another type is not caught and fails the test.
QString loadError(const QString& text)
{
    try {
        DevicePreset::fromJsonText(text);
    } catch (const ProtocolException& e) {
        return QStringLiteral("protocol: ") + e.reason();
    } catch (const TypeError&) {
        return QStringLiteral("type");
    } catch (const FormatError& e) {
        return QStringLiteral("format: ") + e.text();
    }
    return QStringLiteral("ok");
}

// These values pass the schema 11 check, so a case that changes one field is refused because of
// that field.
PresetSettings settings()
{
    return PresetSettings{1, 0, 12, 0, 1, true, 120, true};
}

} // namespace

TEST(DevicePresetJson, WritesKeysInOrderAndReadsItBack)
{
    const DevicePreset preset = livePreset();
    // The whole text is compared, so the key order and the lack of spaces belong to the stored
    // form.
    EXPECT_EQ(preset.toJson(), QString::fromLatin1(liveJson));
    EXPECT_EQ(DevicePreset::fromJsonText(preset.toJson()), preset);

    // Inputs 7, buffer 250, outputs 15, source 5 and ratio 8 are the highest values accepted; one
    // more of each is refused in the tests below. Tempo and link snap are left to the
    // constructor's defaults.
    const DevicePreset noCv(QString::fromUtf8("Caf\u00e9 \u2019"), std::nullopt, 7, 250, 15, 5, 8,
                            false);
    // A missing list is written as an explicit null, not left out.
    EXPECT_TRUE(noCv.toJson().endsWith(QStringLiteral(R"("cvAssignments":null})")));
    EXPECT_EQ(DevicePreset::fromJsonText(noCv.toJson()), noCv);

    // Names as a stored text may bring them; the stored form goes through UTF-8.
    const struct {
        const char* name;
        QString text;
    } names[] = {
        {"control character", QStringLiteral(R"(a\u0001b)")},
        {"surrogate pair", QStringLiteral(R"(\ud83c\udfb9)")},
        {"lone high surrogate", QStringLiteral(R"(\ud800)")},
        {"lone low surrogate", QStringLiteral(R"(x\udc00)")},
        {"pair behind a lone high", QStringLiteral(R"(\ud800\ud83c\udfb9)")},
    };
    for (const auto& row : names) {
        // UTF-8 cannot encode a lone surrogate, so the name may change on the first load. That
        // result is not checked, only that writing and reading it once more gives an equal preset.
        const DevicePreset preset =
            DevicePreset::fromJsonText(withField("name", u'"' + row.text + u'"'));
        EXPECT_EQ(DevicePreset::fromJsonText(preset.toJson()), preset) << row.name;
    }
}

TEST(DevicePresetJson, DefaultsAndCvListShapes)
{
    // The base text has no internalBpm to remove, so this loads it with all three optional fields
    // missing.
    const DevicePreset defaults =
        DevicePreset::fromJsonText(withField("internalBpm", std::nullopt));
    EXPECT_EQ(defaults.config().internalBpm, 120);
    EXPECT_TRUE(defaults.config().linkSnap);
    EXPECT_EQ(defaults.cvAssignments(), std::nullopt);

    struct Case {
        const char* name;
        QString text;
        const char* outcome;
    };
    // The faulty lists below hold eight entries with the fault in the last one, so they pass the
    // count check and must fail on that entry. Only this list fails on its length.
    const QString sevenPairs = QStringLiteral("[[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0]]");
    const QString badPair = QStringLiteral("[[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[1]]");
    const QString textPair = QStringLiteral(R"([[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],"x"])");
    // A well-formed pair of integers, so it passes the shape check and is refused later by the
    // assignment decoder, with a protocol error instead of a format error.
    const QString brokenWord = QStringLiteral("[[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[8,0]]");
    const QString fractionalWord =
        QStringLiteral("[[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0.5,0]]");
    // The kind of error tells which check failed: a wrong JSON type gives "type", a value out of
    // range gives "protocol", a malformed list or document gives "format". A fraction is a type
    // error in midiInputs but a format error inside a pair. 2.0 counts as an integer; 1e300 is
    // whole too, but lies far beyond 2^53, where doubles no longer hold every integer.
    const std::vector<Case> cases = {
        {"null list", withField("cvAssignments", QStringLiteral("null")), "ok"},
        {"seven pairs", withField("cvAssignments", sevenPairs), "format: Invalid CV output count"},
        {"pair of one", withField("cvAssignments", badPair), "format: Invalid CV assignment"},
        {"pair that is text", withField("cvAssignments", textPair),
         "format: Invalid CV assignment"},
        {"fractional word", withField("cvAssignments", fractionalWord),
         "format: Invalid CV assignment"},
        {"word the decoder refuses", withField("cvAssignments", brokenWord),
         "protocol: cv assignment"},
        {"list that is a number", withField("cvAssignments", QStringLiteral("5")), "type"},
        {"tempo 400", withField("internalBpm", QStringLiteral("400")), "protocol: schema"},
        {"clock ratio 0", withField("clockRatio", QStringLiteral("0")), "protocol: schema"},
        {"outputs 16", withField("outputs", QStringLiteral("16")), "protocol: schema"},
        {"BLE MIDI out is schema-11 valid", withField("outputs", QStringLiteral("1")), "ok"},
        {"inputs as text", withField("midiInputs", QStringLiteral("\"1\"")), "type"},
        {"inputs fractional", withField("midiInputs", QStringLiteral("1.5")), "type"},
        {"inputs beyond exact doubles", withField("midiInputs", QStringLiteral("1e300")), "type"},
        {"integral double accepted", withField("midiInputs", QStringLiteral("2.0")), "ok"},
        {"missing MIDI clock out", withField("midiClockOut", std::nullopt), "type"},
        {"link snap as number", withField("linkSnap", QStringLiteral("1")), "type"},
        {"name as number", withField("name", QStringLiteral("5")), "type"},
        {"not an object", QStringLiteral("[1,2]"), "format: Invalid preset"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadError(c.text), QString::fromLatin1(c.outcome)) << c.name;
    }
}

TEST(DevicePreset, ConstructorChecksSettingsLikeTheConfigurationDecoder)
{
    struct Case {
        const char* name;
        PresetSettings s;
    };
    // Takes a pointer to member, so a row names the one field it breaks and the others stay valid.
    auto changed = [](auto field, int64_t value) {
        PresetSettings s = settings();
        s.*field = value;
        return s;
    };
    // The accepted ratios have a gap: -2 and 1 pass elsewhere in these tests, while -1 here and 0
    // in the JSON cases are refused.
    const std::vector<Case> refused = {
        {"tempo 19", changed(&PresetSettings::internalBpm, 19)},
        {"tempo 301", changed(&PresetSettings::internalBpm, 301)},
        {"ratio -1", changed(&PresetSettings::clockRatio, -1)},
        {"ratio 9", changed(&PresetSettings::clockRatio, 9)},
        {"inputs 8", changed(&PresetSettings::midiInputs, 8)},
        {"clock source 6", changed(&PresetSettings::clockSource, 6)},
        {"outputs -1", changed(&PresetSettings::outputs, -1)},
        {"buffer 251", changed(&PresetSettings::bleBufferMs, 251)},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(reasonOf([&] { checkPresetSettingsAsSchema11(c.s); }), "schema") << c.name;
    }
    EXPECT_EQ(reasonOf([] { checkPresetSettingsAsSchema11(settings()); }), "ok");
    // The settings are valid, so only the seven assignments can be refused, with the same message
    // the JSON reader gives.
    EXPECT_EQ(errorOf<FormatError>([] {
                  DevicePreset(QStringLiteral("x"), std::vector<CvAssignment>(7), 1, 0, 12, 0, 1,
                               true);
              }),
              "Invalid CV output count");
}

TEST(StoredPresets, SkipEntriesThatDoNotDecode)
{
    const QString raw = QString::fromLatin1(liveJson);
    const auto stored = decodeStoredPreset(3, raw);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->index, 3);
    // The original text is kept unchanged beside the decoded preset.
    EXPECT_EQ(stored->raw, raw);
    EXPECT_EQ(stored->preset, livePreset());

    // Broken JSON, a document that is not an object, a value out of range and a wrong type all end
    // as nullopt instead of an exception, so one bad entry need not stop a caller from reading the
    // next.
    EXPECT_EQ(decodeStoredPreset(0, QStringLiteral("{not json")), std::nullopt);
    EXPECT_EQ(decodeStoredPreset(0, QStringLiteral("[]")), std::nullopt);
    EXPECT_EQ(decodeStoredPreset(0, withField("internalBpm", QStringLiteral("400"))), std::nullopt);
    EXPECT_EQ(decodeStoredPreset(0, withField("outputs", QStringLiteral("true"))), std::nullopt);
}

TEST(PresetApply, FirmwareGates)
{
    struct Case {
        const char* name;
        int64_t schema;
        PresetSettings preset;
        bool accepted;
    };
    // The module holds these settings in every row, so a gate is tested by what the preset changes
    // from them. Equal settings pass even on schema 1.
    const PresetSettings module = settings();
    auto with = [&](auto field, auto value) {
        PresetSettings s = module;
        s.*field = value;
        return s;
    };
    // Neighbouring rows show where a change becomes possible: Ableton Link is refused on schema 6
    // and accepted on 7, a ratio change on 7 and 8, a tempo change on 9 and 10.
    const std::vector<Case> cases = {
        {"equal state on schema 1", 1, module, true},
        {"routing on schema 4", 4, with(&PresetSettings::midiInputs, 3), true},
        {"routing on schema 3 in single-input form", 3,
         [&] {
             // Inputs 4 is 1 shifted left by source 2, so one number describes both fields. Schema
             // 3 can take that as the single routing entry checked further down; inputs 3 has two
             // bits set and cannot be expressed this way.
             PresetSettings s = module;
             s.clockSource = 2;
             s.midiInputs = 4;
             return s;
         }(),
         true},
        {"routing on schema 3 with two inputs", 3, with(&PresetSettings::midiInputs, 3), false},
        {"routing on schema 3 with other outputs", 3,
         [&] {
             // Source 1 with inputs 2 fits the single-input form again, so it is the change of
             // outputs from 12 to 8 that gets this refused.
             PresetSettings s = module;
             s.clockSource = 1;
             s.midiInputs = 2;
             s.outputs = 8;
             return s;
         }(),
         false},
        {"routing on schema 1", 1, with(&PresetSettings::clockSource, 1), false},
        {"BLE MIDI out on schema 10", 10, with(&PresetSettings::outputs, int64_t{13}), false},
        {"internal clock on schema 9", 9, with(&PresetSettings::clockSource, int64_t{5}), false},
        {"tempo change on schema 9", 9, with(&PresetSettings::internalBpm, int64_t{90}), false},
        {"tempo change on schema 10", 10, with(&PresetSettings::internalBpm, int64_t{90}), true},
        {"Ableton Link on schema 6", 6, with(&PresetSettings::clockSource, int64_t{4}), false},
        {"Ableton Link on schema 7", 7, with(&PresetSettings::clockSource, int64_t{4}), true},
        {"buffer change on schema 2", 2, with(&PresetSettings::bleBufferMs, int64_t{10}), false},
        {"ratio change on schema 7", 7, with(&PresetSettings::clockRatio, int64_t{2}), false},
        {"ratio change on schema 8", 8, with(&PresetSettings::clockRatio, int64_t{2}), true},
        {"link snap change on schema 8", 8, with(&PresetSettings::linkSnap, false), false},
    };
    for (const auto& c : cases) {
        const QString outcome = errorOf<UnsupportedOperationError>([&] {
            checkPresetConfigGates({c.schema, module}, c.preset);
        });
        EXPECT_EQ(outcome, c.accepted ? QStringLiteral("ok") : midiSyncText) << c.name;
    }
    // BLE MIDI out needs schema 11 even when the module already reports it.
    const PresetSettings bleOut = with(&PresetSettings::outputs, int64_t{13});
    // Nothing differs between module and preset here, so a gate that looked only at differences
    // would let this pass.
    EXPECT_EQ(errorOf<UnsupportedOperationError>([&] {
                  checkPresetConfigGates({10, bleOut}, bleOut);
              }),
              midiSyncText);
    EXPECT_EQ(errorOf<UnsupportedOperationError>([&] {
                  checkPresetConfigGates({11, bleOut}, bleOut);
              }),
              "ok");
}

TEST(PresetApply, CvGates)
{
    const DevicePreset noCv(QStringLiteral("n"), std::nullopt, 1, 0, 12, 0, 1, true);
    const DevicePreset ranged(QStringLiteral("r"),
                              eight(notePitchAssignment(2, 60, CvVoltageRange{50, 0})), 1, 0, 12, 0,
                              1, true);
    CvAssignment voiced;
    voiced.event = CvEvent::noteGate;
    voiced.inputs = 1;
    voiced.voice = 2;
    const DevicePreset withVoice(QStringLiteral("v"), eight(voiced), 1, 0, 12, 0, 1, true);
    CvAssignment pad;
    pad.event = CvEvent::hidButton;
    pad.hidWord = 0xA0000001LL;
    pad.hidExtra = 1;
    const DevicePreset withPad(QStringLiteral("g"), eight(pad), 1, 0, 12, 0, 1, true);
    // A module that reports its list with nothing assigned, as opposed to the nullopt used below
    // for one that reports no list.
    const auto moduleList = std::optional(eight(unassignedCvAssignment));

    auto outcome = [](const DevicePreset& p, std::optional<std::vector<CvAssignment>> module,
                      CvAssignmentSupport support) {
        return errorOf<UnsupportedOperationError>(
            [&] { checkPresetCvSupport(p, module, support); });
    };
    // A preset without assignments asks nothing of the module, so even a missing list is accepted.
    EXPECT_EQ(outcome(noCv, std::nullopt, {}), "ok");
    EXPECT_EQ(outcome(ranged, std::nullopt, {}), cvText);
    // The support flags stand for HID events, voices and voltage ranges, in that order. Each pair
    // of calls changes one flag that its preset depends on.
    EXPECT_EQ(outcome(ranged, moduleList, {false, false, true}), "ok");
    EXPECT_EQ(outcome(ranged, moduleList, {false, false, false}), cvText);
    EXPECT_EQ(outcome(withVoice, moduleList, {false, true, true}), "ok");
    // Unknown voice support counts as unsupported.
    EXPECT_EQ(outcome(withVoice, moduleList, {false, std::nullopt, true}), cvText);
    EXPECT_EQ(outcome(withPad, moduleList, {true, true, true}), "ok");
    EXPECT_EQ(outcome(withPad, moduleList, {false, true, true}), cvText);
}

TEST(PresetApply, WritesOnlyWhatDiffersInOrder)
{
    PresetSettings preset = settings();
    preset.internalBpm = 140;
    preset.bleBufferMs = 30;
    const ModuleConfigState module{11, settings()};

    std::vector<PayloadMap> writes;
    // The order of presetWriteSteps decides the order of the writes: tempo under key 12 comes
    // before the buffer under key 4. Steps with nothing to change return nullopt and add no write.
    for (PresetWriteStep step : presetWriteSteps) {
        if (auto entries = presetConfigWrite(step, module, preset)) {
            writes.push_back(*entries);
        }
    }
    EXPECT_EQ(writes, (std::vector<PayloadMap>{{{12, PayloadValue::integer(140)}},
                                               {{4, PayloadValue::integer(30)}}}));

    // The same change takes two forms. Schema 3 gets one entry, while schema 4 gets the whole
    // routing group, including the outputs and clock out that did not change.
    PresetSettings routed = settings();
    routed.clockSource = 2;
    routed.midiInputs = 4;
    EXPECT_EQ(presetConfigWrite(PresetWriteStep::routing, {3, settings()}, routed),
              (PayloadMap{{3, PayloadValue::integer(2)}}));
    EXPECT_EQ(presetConfigWrite(PresetWriteStep::routing, {4, settings()}, routed),
              (PayloadMap{{5, PayloadValue::integer(4)},
                          {6, PayloadValue::integer(2)},
                          {7, PayloadValue::integer(12)},
                          {8, PayloadValue::boolean(true)}}));

    // Two fields differ, yet each step writes only its own key.
    PresetSettings other = settings();
    other.linkSnap = false;
    other.clockRatio = -4;
    EXPECT_EQ(presetConfigWrite(PresetWriteStep::linkSnap, module, other),
              (PayloadMap{{11, PayloadValue::boolean(false)}}));
    EXPECT_EQ(presetConfigWrite(PresetWriteStep::clockRatio, module, other),
              (PayloadMap{{10, PayloadValue::integer(-4)}}));
    for (PresetWriteStep step : presetWriteSteps) {
        EXPECT_EQ(presetConfigWrite(step, module, settings()), std::nullopt);
    }
}

TEST(PresetApply, WritesAssignmentsThatDifferInEitherWord)
{
    // Differs from the module's assignment in the voltage range alone, so comparing event and note
    // would miss it.
    CvAssignment otherRange = notePitchAssignment(2, 60, CvVoltageRange{50, 0});
    otherRange.voltageRange = CvVoltageRange{50, -50};
    CvAssignment pad;
    pad.event = CvEvent::hidTrigger;
    pad.hidWord = 0x90000005LL;
    pad.hidExtra = 7;
    // Keeps the same hidWord and changes only hidExtra, so comparing the first of the two would
    // miss it.
    CvAssignment padOtherDevice = pad;
    padOtherDevice.hidExtra = 8;

    std::vector<CvAssignment> module = eight(notePitchAssignment(2, 60, CvVoltageRange{50, 0}));
    module[3] = pad;
    std::vector<CvAssignment> preset = module;
    EXPECT_EQ(presetCvWrites(preset, module), std::vector<int64_t>{});
    preset[0] = otherRange;
    preset[3] = padOtherDevice;
    // Output 7 is unassigned in the module, so this covers a new assignment beside the two changed
    // ones.
    preset[7] = notePitchAssignment(2, 60, CvVoltageRange{50, 0});
    // The result holds the indexes of the outputs to write, in ascending order, not the
    // assignments themselves.
    EXPECT_EQ(presetCvWrites(preset, module), (std::vector<int64_t>{0, 3, 7}));
}
