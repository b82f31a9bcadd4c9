// The factory presets against their table: the shared configuration through the configuration
// decoder, each preset's assignments through the assignment word codec, and the stored form.

#include "connection/presets/factory_presets.h"
#include "core/models/cv_assignment.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// One row of the expected table. It holds plain values, so the expectations do not depend on how
// the factory builds its assignments.
struct Cv {
    CvEvent event;
    int64_t inputs, channel, parameter, voice;
    CvSmooth smoothing;
    std::optional<CvVoltageRange> range;
};

// Covers rows without smoothing or a voltage range; the fader rows need both and are written out
// in full.
Cv cv(CvEvent event, int64_t inputs, int64_t channel = 0, int64_t parameter = 0, int64_t voice = 0)
{
    return Cv{event, inputs, channel, parameter, voice, CvSmooth::off, std::nullopt};
}

// Returns void because the fatal checks need it. They end only this helper, before the loop could
// index a missing or short list.
void expectAssignments(const DevicePreset& preset, const std::vector<Cv>& expected)
{
    ASSERT_TRUE(preset.cvAssignments().has_value());
    const std::vector<CvAssignment>& list = *preset.cvAssignments();
    ASSERT_EQ(list.size(), 8U);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "CV " << i + 1);
        // Through the module's word form: what is sent is what the table says.
        const CvAssignment decoded = fromWord(encodeWord(list[i]), voltageRangeWord(list[i]));
        const Cv& e = expected[i];
        EXPECT_EQ(decoded.event, e.event);
        // For an unassigned output only the event counts, so the remaining fields are not
        // compared.
        if (e.event == CvEvent::unassigned) {
            continue;
        }
        EXPECT_EQ(decoded.inputs, e.inputs);
        EXPECT_EQ(decoded.channel, e.channel);
        EXPECT_EQ(decoded.parameter, e.parameter);
        EXPECT_EQ(decoded.voice, e.voice);
        EXPECT_EQ(decoded.smoothing, e.smoothing);
        EXPECT_EQ(decoded.voltageRange, e.range);
        EXPECT_EQ(decoded.allocation, CvAllocation::standard);
    }
}

} // namespace

TEST(FactoryPresets, NamesConfigurationAndAssignmentsFollowTheTable)
{
    const std::vector<DevicePreset> presets = factoryPresets(75);
    // Fatal, because the loop indexes five names and the code after it uses presets 0 to 4.
    ASSERT_EQ(presets.size(), 5U);
    const char* names[] = {"4-Poly", "4-Mono", "8-Fader", "Ableton Link", "MIDI Sync"};
    for (size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const DevicePreset& preset = presets[i];
        EXPECT_EQ(preset.name(), QString::fromLatin1(names[i]));
        const ConfigSnapshot& c = preset.config();
        EXPECT_EQ(c.schemaVersion, 11);
        EXPECT_EQ(c.revision, 0);
        EXPECT_EQ(c.savedRevision, 0);
        EXPECT_FALSE(c.storageReady);
        EXPECT_FALSE(c.savedValid);
        EXPECT_FALSE(c.dirty);
        EXPECT_EQ(c.midiInputs, 7);
        EXPECT_EQ(c.bleBufferMs, 75);
        // Index 3 is "Ableton Link", the one preset with clock source 4; the other four use 1.
        EXPECT_EQ(c.clockSource, i == 3 ? 4 : 1);
        EXPECT_EQ(c.outputs, 14);
        EXPECT_TRUE(c.midiClockOut);
        EXPECT_EQ(c.usbRole, 1);
        EXPECT_EQ(c.clockRatio, 1);
        EXPECT_TRUE(c.linkSnap);
        EXPECT_EQ(c.internalBpm, 120);
        // The stored form reads back as the same preset.
        EXPECT_EQ(DevicePreset::fromJsonText(preset.toJson()), preset);
    }

    std::vector<Cv> poly, mono, fader;
    for (int64_t n = 1; n <= 4; ++n) {
        // Each pass adds a pitch and a gate row, so four passes fill eight outputs. For n = 2, CV
        // 3 is the pitch and CV 4 the gate of voice 2, both on channel 0.
        poly.push_back(cv(CvEvent::notePitch, 2, 0, 60, n));
        poly.push_back(cv(CvEvent::noteGate, 2, 0, 0, n));
        // Here n selects the channel and the voice stays 0: CV 3 and CV 4 follow channel 2.
        mono.push_back(cv(CvEvent::notePitch, 2, n, 60));
        mono.push_back(cv(CvEvent::noteGate, 2, n, 0));
    }
    // Counts from 0, unlike the loop above, because n is the controller number: CV 1 gets 0 and CV
    // 8 gets 7.
    for (int64_t n = 0; n < 8; ++n) {
        fader.push_back(
            {CvEvent::controlChange, 2, 0, n, 0, CvSmooth::ms15, CvVoltageRange{50, -50}});
    }
    // Six of the eight outputs stay unassigned. The list must still be full length, since the
    // helper requires eight entries.
    std::vector<Cv> startStop(8, cv(CvEvent::unassigned, 0));
    startStop[0] = cv(CvEvent::start, 7);
    startStop[1] = cv(CvEvent::stop, 7);
    expectAssignments(presets[0], poly);
    expectAssignments(presets[1], mono);
    expectAssignments(presets[2], fader);
    expectAssignments(presets[3], startStop);
    expectAssignments(presets[4], startStop);
}

TEST(FactoryPresets, CarryTheBleBufferTheyAreBuiltFor)
{
    // Zero must come through as zero and not be replaced by a default; 75 shows that the value
    // follows the argument.
    for (int64_t buffer : {0, 75}) {
        for (const DevicePreset& preset : factoryPresets(buffer)) {
            EXPECT_EQ(preset.config().bleBufferMs, buffer) << preset.name().toStdString();
            EXPECT_EQ(preset.settings().bleBufferMs, buffer);
        }
    }
}
