/*
 * Checks both directions of the MIDI monitor exchange: building the request map with its optional
 * filter and pad token, and decoding the reply as either a batch of events or a gamepad capture.
 * The request result says whether a filter was really sent and whether a capture may come back,
 * and the decoder takes a matching flag as its second argument. Bad request arguments are refused
 * with "argument", malformed replies with "monitor_schema".
 */
#include "core/models/midi_monitor.h"

#include "support/failure_text.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::intMap;
using vesk::test::reasonOf;

namespace {

// Note on (0x90) with two data bytes from source 1.
constexpr int64_t noteOn = 1 | (2 << 3) | (0x90 << 5) | (60 << 13);

// Listing the keys shows which optional entries were left out, something that reading single
// values would not reveal.
std::vector<int64_t> keysOf(const PayloadMap& map)
{
    std::vector<int64_t> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(MidiMonitorRequest, ChecksArgumentsAndAddsTheFilter)
{
    EXPECT_EQ(reasonOf([] { buildMidiMonitorRequest(0, 7, MidiMonitorFilter::all, {}, true); }),
              "argument");
    EXPECT_EQ(reasonOf([] { buildMidiMonitorRequest(0, -1, MidiMonitorFilter::all, {}, true); }),
              "argument");
    EXPECT_EQ(reasonOf([] { buildMidiMonitorRequest(-1, 6, MidiMonitorFilter::all, {}, true); }),
              "argument");
    EXPECT_EQ(reasonOf([] {
                  buildMidiMonitorRequest(0x100000000LL, 6, MidiMonitorFilter::all, {}, true);
              }),
              "argument");

    // Both arguments are at their upper limits, 32 bits and 6. With the filter set to all, token 9
    // is dropped and the map keeps its plain two-entry form.
    const auto plain = buildMidiMonitorRequest(0xFFFFFFFFLL, 6, MidiMonitorFilter::all, 9, true);
    EXPECT_EQ(plain.map, intMap({0xFFFFFFFFLL, 6}));
    EXPECT_FALSE(plain.filtered);
    EXPECT_FALSE(plain.gamepadAllowed);

    const auto learn = buildMidiMonitorRequest(5, 6, MidiMonitorFilter::cvLearn, 9, true);
    // Key 2 is skipped: the filter goes into key 3 and the pad token into key 4. A capture is
    // allowed here because the filter and the token are both sent.
    EXPECT_EQ(keysOf(learn.map), (std::vector<int64_t>{0, 1, 3, 4}));
    EXPECT_EQ(learn.map.integer(3), 1);
    EXPECT_EQ(learn.map.integer(4), 9);
    EXPECT_TRUE(learn.filtered);
    EXPECT_TRUE(learn.gamepadAllowed);

    const auto notes = buildMidiMonitorRequest(5, 3, MidiMonitorFilter::trsNotes, {}, true);
    EXPECT_EQ(keysOf(notes.map), (std::vector<int64_t>{0, 1, 3}));
    EXPECT_EQ(notes.map.integer(3), 4);
    EXPECT_FALSE(notes.gamepadAllowed);

    // After a status-1 answer the session asks again without the filter.
    const auto fallback = buildMidiMonitorRequest(5, 6, MidiMonitorFilter::cvLearn, 9, false);
    EXPECT_EQ(fallback.map, intMap({5, 6}));
    EXPECT_FALSE(fallback.filtered);
    EXPECT_FALSE(fallback.gamepadAllowed);
}

TEST(MidiMonitorBatch, DecodesEventBatches)
{
    // Four header values come first: cursor, latest, lost and the event count. Each event then
    // adds a time and a packed message, so two events need 4 + 2 * 2 = 8 entries. 0xF8 << 5 is a
    // message with no data bytes.
    const MidiMonitorBatch batch =
        decodeMidiMonitorBatch(intMap({40, 41, 2, 2, 1000, noteOn, 1003, 0xF8 << 5}), false);
    EXPECT_EQ(batch.cursor, 40);
    EXPECT_EQ(batch.latest, 41);
    EXPECT_EQ(batch.lost, 2);
    EXPECT_EQ(batch.events, (std::vector<MidiMonitorEvent>{{1000, noteOn}, {1003, 0xF8 << 5}}));
    EXPECT_FALSE(batch.binding.has_value());

    struct Case {
        const char* name;
        PayloadMap map;
    };
    PayloadMap textValue = intMap({0, 0, 0, 0});
    textValue.insert(1, PayloadValue::text(QStringLiteral("x")));
    // A message keeps its data byte count in bits 3 and 4, which could express 3, but 2 is the
    // most allowed. The status byte starts at bit 5 and must have its top bit set. Bit 27 and
    // above must be clear.
    const std::vector<Case> refused = {
        {"n = 2 with 7 entries", intMap({0, 0, 0, 2, 1, noteOn, 2})},
        {"n = 7", intMap({0, 0, 0, 7})},
        {"n missing", intMap({0, 0, 0})},
        {"negative value", intMap({0, -1, 0, 0})},
        {"text value", textValue},
        {"status byte below 0x80", intMap({0, 0, 0, 1, 5, (0x7F << 5)})},
        {"three data bytes", intMap({0, 0, 0, 1, 5, (0x90 << 5) | (3 << 3)})},
        {"message of 27 bits", intMap({0, 0, 0, 1, 5, int64_t{1} << 27})},
        {"capture without a pad token", intMap({0x80000012LL, 7})},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(reasonOf([&] { decodeMidiMonitorBatch(c.map, false); }), "monitor_schema")
            << c.name;
    }
}

TEST(MidiMonitorBatch, DecodesGamepadCaptures)
{
    // The same two-entry map is refused above when the flag is false. With it true, the values
    // become the binding and the batch fields stay at zero.
    const MidiMonitorBatch capture = decodeMidiMonitorBatch(intMap({0x80000012LL, 7}), true);
    EXPECT_EQ(capture.binding, (GamepadBinding{0x80000012LL, 7}));
    EXPECT_EQ(capture.pairWord, std::nullopt);
    EXPECT_EQ(capture.cursor, 0);
    EXPECT_EQ(capture.latest, 0);
    EXPECT_EQ(capture.lost, 0);
    EXPECT_TRUE(capture.events.empty());

    // A third entry is optional and fills pairWord.
    const MidiMonitorBatch pair =
        decodeMidiMonitorBatch(intMap({0x80000012LL, 7, 0x80000013LL}), true);
    EXPECT_EQ(pair.pairWord, 0x80000013LL);

    // An ordinary batch is still read as one while a pad token is out.
    EXPECT_EQ(decodeMidiMonitorBatch(intMap({3, 3, 0, 0}), true).cursor, 3);
    PayloadMap textThird = intMap({1, 2});
    textThird.insert(2, PayloadValue::text(QStringLiteral("x")));
    EXPECT_EQ(reasonOf([&] { decodeMidiMonitorBatch(textThird, true); }), "monitor_schema");
}
