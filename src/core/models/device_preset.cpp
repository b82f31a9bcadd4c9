/*
 * Reads and writes presets as JSON text and works out what has to be sent to bring a module to a
 * preset's values. Text passes through the parser, the field checks and the constructor, which
 * runs the settings through the configuration decoder, so a preset that exists has passed its
 * rules. Applying one starts with the two support checks, which throw if the module cannot take
 * it. The write functions then compare preset and module and return only the differences; they
 * repeat hardly any of the checks, so the checks must come first.
 */
#include "core/models/device_preset.h"

#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <cmath>

namespace vesk {

namespace {

// Largest magnitude below which every integer is exact in a double.
constexpr double exactDoubleLimit = 9007199254740992.0; // 2^53

const QString midiSyncText =
    QStringLiteral("This firmware cannot apply the preset\u2019s MIDI or Sync settings.");
const QString cvText =
    QStringLiteral("This firmware cannot apply the preset\u2019s CV assignments.");

// A JSON number that is an integer. Qt keeps integers that fit as 64-bit values; anything it
// stored as a double is range-checked before it becomes one.
std::optional<int64_t> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        return variant.toLongLong();
    }
    const double d = value.toDouble();
    // Finiteness and range are tested before the cast, which is undefined for a double that
    // int64_t cannot hold. 1.5 is refused for its fraction, and 2^53 itself is refused because
    // 2^53 + 1 rounds to the same double.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= exactDoubleLimit) {
        return std::nullopt;
    }
    return static_cast<int64_t>(d);
}

// A missing key yields an undefined value, which is no number, so it raises the same error as a
// mistyped one.
int64_t requireInteger(const QJsonObject& object, const char* key)
{
    const auto value = jsonInteger(object.value(QLatin1String(key)));
    if (!value) {
        throw TypeError(
            QStringLiteral("Preset value \"%1\" must be an integer").arg(QLatin1String(key)));
    }
    return *value;
}

bool requireBool(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) {
        throw TypeError(
            QStringLiteral("Preset value \"%1\" must be a boolean").arg(QLatin1String(key)));
    }
    return value.toBool();
}

void appendJsonString(QString& out, const QString& text)
{
    out.append(QLatin1Char('"'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Half a surrogate pair has no UTF-8 form; escaped, the stored text keeps it.
        const bool pairs = c.isHighSurrogate() ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                                               : i > 0 && text[i - 1].isHighSurrogate();
        if (c.isSurrogate() && !pairs) {
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            continue;
        }
        switch (c.unicode()) {
        case '"':
            out.append(QLatin1String("\\\""));
            break;
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case '\b':
            out.append(QLatin1String("\\b"));
            break;
        case '\f':
            out.append(QLatin1String("\\f"));
            break;
        case '\n':
            out.append(QLatin1String("\\n"));
            break;
        case '\r':
            out.append(QLatin1String("\\r"));
            break;
        case '\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (c.unicode() < 0x20) {
                out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
}

// Writes "key": in order; the ordered writer of the stored form.
class OrderedJsonObject {
public:
    // The first key opens the object and later ones add the comma, so each key must be followed by
    // exactly one value before the next call.
    void key(const char* name)
    {
        _text.append(_first ? QLatin1String("{") : QLatin1String(","));
        _first = false;
        appendJsonString(_text, QLatin1String(name));
        _text.append(QLatin1Char(':'));
    }
    void integer(const char* name, int64_t value)
    {
        key(name);
        _text.append(QString::number(value));
    }
    void boolean(const char* name, bool value)
    {
        key(name);
        _text.append(value ? QLatin1String("true") : QLatin1String("false"));
    }
    void text(const char* name, const QString& value)
    {
        key(name);
        appendJsonString(_text, value);
    }
    // The text goes in unescaped and unchecked, so it must already be one complete JSON value.
    void raw(const char* name, const QString& json)
    {
        key(name);
        _text.append(json);
    }
    // Closes the object in the stored text itself, so it is called once, after the last value.
    // Without any key it yields {}.
    QString finish()
    {
        _text.append(_first ? QLatin1String("{}") : QLatin1String("}"));
        return _text;
    }

private:
    QString _text;
    bool _first = true;
};

// These four fields share one configuration write. The gate check and the routing step both ask
// this function, so they agree on whether that write is needed.
bool routingDiffers(const PresetSettings& a, const PresetSettings& b)
{
    return a.midiInputs != b.midiInputs || a.clockSource != b.clockSource ||
           a.outputs != b.outputs || a.midiClockOut != b.midiClockOut;
}

PayloadValue I(int64_t v)
{
    return PayloadValue::integer(v);
}

} // namespace

// Entries are stored under the fields' read keys because the decoder expects a map as the module
// would report it; presetConfigWrite uses the write keys instead. A new preset setting needs an
// entry here as well as in settings, fromJson, toJson and a write step.
ConfigSnapshot presetConfigSnapshot(const PresetSettings& s)
{
    const auto read = [](ConfigField field, PayloadValue value) -> PayloadMap::Entry {
        return {configField(field).readKey, std::move(value)};
    };
    const PayloadValue no = PayloadValue::boolean(false);
    return decodeConfigSnapshot(PayloadMap{
        read(ConfigField::schemaVersion, I(newestConfigSchema)), read(ConfigField::revision, I(0)),
        read(ConfigField::unnamedFlag, no), read(ConfigField::storageReady, no),
        read(ConfigField::savedValid, no), read(ConfigField::savedRevision, I(0)),
        read(ConfigField::dirty, no), read(ConfigField::midiInputs, I(s.midiInputs)),
        read(ConfigField::bleBufferMs, I(s.bleBufferMs)),
        read(ConfigField::clockSource, I(s.clockSource)), read(ConfigField::outputs, I(s.outputs)),
        read(ConfigField::midiClockOut, PayloadValue::boolean(s.midiClockOut)),
        read(ConfigField::usbRole, I(wire(UsbRole::device))),
        read(ConfigField::clockRatio, I(s.clockRatio)),
        read(ConfigField::linkSnap, PayloadValue::boolean(s.linkSnap)),
        read(ConfigField::internalBpm, I(s.internalBpm))});
}

// The snapshot is dropped; the call is made for the exception the decoder raises on a refused
// value.
void checkPresetSettingsAsSchema11(const PresetSettings& settings)
{
    presetConfigSnapshot(settings);
}

// The settings are decoded in the initializer list, so a refused setting is reported before a
// wrong CV output count. PresetSettings is filled by position and most of its fields are int64_t,
// so a swapped pair would still compile. No assignments at all is valid and skips the count check.
DevicePreset::DevicePreset(QString name, std::optional<std::vector<CvAssignment>> cvAssignments,
                           int64_t midiInputs, int64_t bleBufferMs, int64_t outputs,
                           int64_t clockSource, int64_t clockRatio, bool midiClockOut,
                           int64_t internalBpm, bool linkSnap)
    : _name(std::move(name)), _config(presetConfigSnapshot(
                                  PresetSettings{midiInputs, bleBufferMs, outputs, clockSource,
                                                 clockRatio, midiClockOut, internalBpm, linkSnap})),
      _cvAssignments(std::move(cvAssignments))
{
    if (_cvAssignments && _cvAssignments->size() != cvOutputCount) {
        throw FormatError(QStringLiteral("Invalid CV output count"));
    }
}

PresetSettings DevicePreset::settings() const
{
    return PresetSettings{_config.midiInputs,  _config.bleBufferMs, _config.outputs,
                          _config.clockSource, _config.clockRatio,  _config.midiClockOut,
                          _config.internalBpm, _config.linkSnap};
}

DevicePreset DevicePreset::fromJson(const QJsonObject& object)
{
    const QJsonValue name = object.value(QLatin1String("name"));
    if (!name.isString()) {
        throw TypeError(QStringLiteral("Preset value \"name\" must be a text"));
    }
    const int64_t midiInputs = requireInteger(object, "midiInputs");
    const int64_t bleBufferMs = requireInteger(object, "bleBufferMs");
    const int64_t clockSource = requireInteger(object, "clockSource");
    const int64_t outputs = requireInteger(object, "outputs");
    const int64_t clockRatio = requireInteger(object, "clockRatio");
    const bool midiClockOut = requireBool(object, "midiClockOut");
    // Only an absent key takes the default. A key that is present with the wrong type, null
    // included, is still an error.
    const int64_t internalBpm =
        object.contains(QLatin1String("internalBpm")) ? requireInteger(object, "internalBpm") : 120;
    const bool linkSnap =
        object.contains(QLatin1String("linkSnap")) ? requireBool(object, "linkSnap") : true;

    std::optional<std::vector<CvAssignment>> assignments;
    const QJsonValue cv = object.value(QLatin1String("cvAssignments"));
    if (cv.isArray()) {
        const QJsonArray list = cv.toArray();
        if (list.size() != cvOutputCount) {
            throw FormatError(QStringLiteral("Invalid CV output count"));
        }
        std::vector<CvAssignment> decoded;
        for (const QJsonValue& element : list) {
            // toArray gives an empty array for an element that is not one, so the size tests keep
            // at within bounds. An element 5 or [7] leaves both numbers empty and is refused.
            const QJsonArray pair = element.toArray();
            const auto word = pair.size() == 2 ? jsonInteger(pair.at(0)) : std::nullopt;
            const auto second = pair.size() == 2 ? jsonInteger(pair.at(1)) : std::nullopt;
            if (!element.isArray() || !word || !second) {
                throw FormatError(QStringLiteral("Invalid CV assignment"));
            }
            decoded.push_back(fromWord(*word, *second));
        }
        assignments = std::move(decoded);
    } else if (!cv.isNull() && !cv.isUndefined()) {
        throw TypeError(QStringLiteral("Preset value \"cvAssignments\" must be a list or null"));
    }
    // The constructor takes outputs before clockSource, unlike the reading order above; both are
    // int64_t, so the compiler would not notice a swap.
    return DevicePreset(name.toString(), std::move(assignments), midiInputs, bleBufferMs, outputs,
                        clockSource, clockRatio, midiClockOut, internalBpm, linkSnap);
}

DevicePreset DevicePreset::fromJsonText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw FormatError(QStringLiteral("Invalid preset"));
    }
    return fromJson(document.object());
}

// The order of these calls is the order of the keys in the stored text. Values that fromJson
// treats as optional are written too, and absent assignments become null, which fromJson reads
// back as none.
QString DevicePreset::toJson() const
{
    OrderedJsonObject out;
    out.text("name", _name);
    out.integer("midiInputs", _config.midiInputs);
    out.integer("bleBufferMs", _config.bleBufferMs);
    out.integer("outputs", _config.outputs);
    out.integer("clockSource", _config.clockSource);
    out.integer("clockRatio", _config.clockRatio);
    out.integer("internalBpm", _config.internalBpm);
    out.boolean("linkSnap", _config.linkSnap);
    out.boolean("midiClockOut", _config.midiClockOut);
    if (!_cvAssignments) {
        out.raw("cvAssignments", QStringLiteral("null"));
    } else {
        QString list = QStringLiteral("[");
        for (size_t i = 0; i < _cvAssignments->size(); ++i) {
            const CvAssignment& a = (*_cvAssignments)[i];
            if (i > 0) {
                list.append(QLatin1Char(','));
            }
            list.append(QStringLiteral("[%1,%2]").arg(encodeWord(a)).arg(secondWord(a)));
        }
        list.append(QLatin1Char(']'));
        out.raw("cvAssignments", list);
    }
    return out.finish();
}

std::optional<StoredPreset> decodeStoredPreset(int64_t index, const QString& raw)
{
    try {
        // The raw text is kept because toJson need not reproduce it: an entry without internalBpm
        // would be written back with 120.
        return StoredPreset{DevicePreset::fromJsonText(raw), index, raw};
    } catch (const FormatError&) {
    } catch (const TypeError&) {
    } catch (const ProtocolException&) {
    }
    return std::nullopt;
}

// A setting that equals the module's mostly passes even if the schema lacks its field, since it
// needs no write. The output and clock source values tested below are the exception: they need a
// new enough schema whether or not they differ.
void checkPresetConfigGates(const ModuleConfigState& module, const PresetSettings& preset)
{
    const int64_t s = module.schemaVersion;
    const PresetSettings& m = module.settings;
    const auto present = [s](ConfigField field) { return configFieldPresent(field, s); };
    bool ok = true;
    if (routingDiffers(m, preset)) {
        // Schemas 2 and 3 take one input that is also the clock source, nothing else.
        const bool singleInput = configWriteInRange(ConfigField::midiInput, preset.clockSource) &&
                                 preset.midiInputs == midiPortBit(preset.clockSource) &&
                                 preset.outputs == m.outputs &&
                                 preset.midiClockOut == m.midiClockOut;
        // This assigns ok where the later checks only clear it, so it has to stay first or it
        // could undo a refusal. On a module with only midiInput, a preset whose inputs hold two
        // port bits fails singleInput.
        ok = present(ConfigField::clockSource) || (present(ConfigField::midiInput) && singleInput);
    }
    if ((preset.outputs & wire(MidiPort::ble)) != 0 && s < bleMidiOutSchema) {
        ok = false;
    }
    if ((preset.clockSource == wire(ClockSource::internal) ||
         preset.internalBpm != m.internalBpm) &&
        !present(ConfigField::internalBpm)) {
        ok = false;
    }
    if (preset.clockSource == wire(ClockSource::abletonLink) && s < abletonLinkClockSchema) {
        ok = false;
    }
    if (preset.bleBufferMs != m.bleBufferMs && !present(ConfigField::bleBufferMs)) {
        ok = false;
    }
    if (preset.clockRatio != m.clockRatio && !present(ConfigField::clockRatio)) {
        ok = false;
    }
    if (preset.linkSnap != m.linkSnap && !present(ConfigField::linkSnap)) {
        ok = false;
    }
    if (!ok) {
        throw UnsupportedOperationError(midiSyncText);
    }
}

void checkPresetCvSupport(const DevicePreset& preset,
                          const std::optional<std::vector<CvAssignment>>& moduleAssignments,
                          const CvAssignmentSupport& support)
{
    if (!preset.cvAssignments()) {
        return;
    }
    // Without the module's own assignments there is nothing to compare with, so the preset is
    // refused. The loop tests each preset assignment, even one the module already holds, and a
    // single unsupported one refuses the whole preset.
    bool ok = moduleAssignments.has_value();
    for (const CvAssignment& a : *preset.cvAssignments()) {
        if ((isGamepadEvent(a.event) && !isSupported(support.gamepadAssignments)) ||
            (a.voice != 0 && !isSupported(support.voiceAllocation)) ||
            (a.voltageRange && !isSupported(support.voltageRange))) {
            ok = false;
        }
    }
    if (!ok) {
        throw UnsupportedOperationError(cvText);
    }
}

// Each call handles one step against the configuration passed as latest. It does not test whether
// the schema has the field; checkPresetConfigGates must have done so.
std::optional<PayloadMap> presetConfigWrite(PresetWriteStep step, const ModuleConfigState& latest,
                                            const PresetSettings& preset)
{
    const auto write = [](ConfigField field, PayloadValue value) -> PayloadMap::Entry {
        return {configField(field).writeKey, std::move(value)};
    };
    const PresetSettings& m = latest.settings;
    switch (step) {
    case PresetWriteStep::tempo:
        if (preset.internalBpm == m.internalBpm) {
            return std::nullopt;
        }
        return PayloadMap{write(ConfigField::internalBpm, I(preset.internalBpm))};
    case PresetWriteStep::routing:
        if (!routingDiffers(m, preset)) {
            return std::nullopt;
        }
        // All four fields go out together even if only one differs, so the module receives the
        // routing as a whole.
        if (configFieldPresent(ConfigField::clockSource, latest.schemaVersion)) {
            return PayloadMap{
                write(ConfigField::midiInputs, I(preset.midiInputs)),
                write(ConfigField::clockSource, I(preset.clockSource)),
                write(ConfigField::outputs, I(preset.outputs)),
                write(ConfigField::midiClockOut, PayloadValue::boolean(preset.midiClockOut))};
        }
        // Here one port serves as input and clock source. The other routing fields are left out,
        // which is correct only because the gate check required midiInputs to be that port's bit
        // and the outputs and clock output to match the module's.
        return PayloadMap{write(ConfigField::midiInput, I(preset.clockSource))};
    case PresetWriteStep::bleBuffer:
        if (preset.bleBufferMs == m.bleBufferMs) {
            return std::nullopt;
        }
        return PayloadMap{write(ConfigField::bleBufferMs, I(preset.bleBufferMs))};
    case PresetWriteStep::linkSnap:
        if (preset.linkSnap == m.linkSnap) {
            return std::nullopt;
        }
        return PayloadMap{write(ConfigField::linkSnap, PayloadValue::boolean(preset.linkSnap))};
    case PresetWriteStep::clockRatio:
        if (preset.clockRatio == m.clockRatio) {
            return std::nullopt;
        }
        return PayloadMap{write(ConfigField::clockRatio, I(preset.clockRatio))};
    }
    return std::nullopt;
}

// The comparison uses the encoded words, the form toJson stores. Positions are output numbers: if
// only the second entry differs, the result is {1}. With lists of unequal length, the extra
// entries of the longer one are ignored.
std::vector<int64_t> presetCvWrites(const std::vector<CvAssignment>& preset,
                                    const std::vector<CvAssignment>& module)
{
    std::vector<int64_t> outputs;
    const size_t count = std::min(preset.size(), module.size());
    for (size_t i = 0; i < count; ++i) {
        if (encodeWord(preset[i]) != encodeWord(module[i]) ||
            secondWord(preset[i]) != secondWord(module[i])) {
            outputs.push_back(static_cast<int64_t>(i));
        }
    }
    return outputs;
}

} // namespace vesk
