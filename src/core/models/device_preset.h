#pragma once
// A named set of the module's MIDI, sync and CV settings: the preset record, its stored JSON
// form, and the pure steps of applying it to a module (firmware gates, the writes in order).

#include "core/models/config_snapshot.h"
#include "core/models/cv_assignment.h"
#include "core/models/device_info.h"
#include "core/protocol/payload_map.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

// The settings a preset carries, under the configuration's field names.
struct PresetSettings {
    int64_t midiInputs = 0;
    int64_t bleBufferMs = 0;
    int64_t outputs = 0;
    int64_t clockSource = 0;
    int64_t clockRatio = 1;
    bool midiClockOut = false;
    int64_t internalBpm = 120;
    bool linkSnap = true;
    bool operator==(const PresetSettings&) const = default;
};

// The configuration a preset stands for: a schema-11 configuration map holding these values
// (revisions 0, storage flags false, USB role 1) run through the configuration decoder, so a
// value it refuses raises ProtocolException "schema".
ConfigSnapshot presetConfigSnapshot(const PresetSettings& settings);
void checkPresetSettingsAsSchema11(const PresetSettings& settings);

class DevicePreset {
public:
    // Raises ProtocolException "schema" for values the configuration decoder refuses.
    DevicePreset(QString name, std::optional<std::vector<CvAssignment>> cvAssignments,
                 int64_t midiInputs, int64_t bleBufferMs, int64_t outputs, int64_t clockSource,
                 int64_t clockRatio, bool midiClockOut, int64_t internalBpm = 120,
                 bool linkSnap = true);

    const QString& name() const { return _name; }
    const ConfigSnapshot& config() const { return _config; }
    // The fields of `config` that a preset carries.
    PresetSettings settings() const;
    const std::optional<std::vector<CvAssignment>>& cvAssignments() const { return _cvAssignments; }

    // Type errors for missing or mistyped values, format errors "Invalid CV output count" and
    // "Invalid CV assignment", ProtocolException for words or settings out of range.
    static DevicePreset fromJson(const QJsonObject& object);
    // Parses the stored text; a text that is not a JSON object is a format error.
    static DevicePreset fromJsonText(const QString& text);
    // The stored text, keys in the stored order (QJsonObject would sort them).
    QString toJson() const;

    bool operator==(const DevicePreset&) const = default;

private:
    QString _name;
    ConfigSnapshot _config;
    std::optional<std::vector<CvAssignment>> _cvAssignments;
};

// A preset as it sits in the stored list.
struct StoredPreset {
    DevicePreset preset;
    int64_t index = 0; // position in the stored list, counting entries that did not decode
    QString raw;       // the stored text exactly as read
    bool operator==(const StoredPreset&) const = default;
};

// None for an entry that is not valid JSON, not an object of the expected shape, or refused by
// the preset's own checks; other failures propagate.
std::optional<StoredPreset> decodeStoredPreset(int64_t index, const QString& raw);

// --- Applying a preset ---

// The module's side of the comparison: its configuration fields and schema version.
struct ModuleConfigState {
    int64_t schemaVersion = 11;
    PresetSettings settings;
};

// Unsupported-operation error "This firmware cannot apply the preset’s MIDI or Sync settings."
// when the module's schema cannot take what differs.
void checkPresetConfigGates(const ModuleConfigState& module, const PresetSettings& preset);

// Unsupported-operation error "This firmware cannot apply the preset’s CV assignments." when
// the preset has assignments and the module has none to offer or lacks a feature they use.
// `support` is the session's state after the assignment read; unknown counts as unsupported.
void checkPresetCvSupport(const DevicePreset& preset,
                          const std::optional<std::vector<CvAssignment>>& moduleAssignments,
                          const CvAssignmentSupport& support);

// The configuration writes, in the order they are sent.
enum class PresetWriteStep { tempo, routing, bleBuffer, linkSnap, clockRatio };
inline constexpr PresetWriteStep presetWriteSteps[] = {
    PresetWriteStep::tempo, PresetWriteStep::routing, PresetWriteStep::bleBuffer,
    PresetWriteStep::linkSnap, PresetWriteStep::clockRatio};

// The setting entries of one command-4 write, or none when the latest configuration already
// holds the preset's value. Revision, session identifier and schema ceiling are added by the
// configuration write.
std::optional<PayloadMap> presetConfigWrite(PresetWriteStep step, const ModuleConfigState& latest,
                                            const PresetSettings& preset);

// Outputs whose assignment word or second word differs from the module's, ascending.
std::vector<int64_t> presetCvWrites(const std::vector<CvAssignment>& preset,
                                    const std::vector<CvAssignment>& module);

} // namespace vesk
