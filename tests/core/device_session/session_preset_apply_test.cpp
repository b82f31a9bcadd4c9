/*
 * Applies device presets to a scripted module that keeps its own revision, tempo, buffer and
 * unsaved mark, so its configuration replies show the effect of earlier writes. The apply reads
 * the configuration, reads the assignments if the preset has any, checks that the firmware can
 * take them, writes what differs and then saves. All of this holds one turn in the session's
 * queue, and a request made meanwhile is sent after it.
 */
#include "cv_session_fixture.h"

#include "core/models/device_preset.h"

using namespace vesk;
using namespace vesk::test;

namespace {

using Commands = std::vector<int64_t>;

// Keeps a schema-11 working configuration (that of configMap): a write raises the revision and
// marks it unsaved, a save clears that.
class PresetSessionTest : public CvSessionTest {
protected:
    int64_t revision = 5;
    int64_t bpm = 96;
    int64_t buffer = 10;
    bool dirty = false;

    PayloadMap config() const
    {
        // Tempo is read back under key 15 but written under 12, and the buffer is read under 8 but
        // written under 4. The handler for command 4 bridges the two.
        return with(with(with(configMap(11, revision), 15, I(bpm)), 8, I(buffer)), 6, B(dirty));
    }

    void SetUp() override
    {
        CvSessionTest::SetUp();
        transport->answer(3, [this](const SentRequest&) { return ScriptedReply::ok(config()); });
        transport->answer(4, [this](const SentRequest& sent) {
            if (const PayloadValue* v = sent.map->find(12)) {
                bpm = v->toInteger();
            }
            if (const PayloadValue* v = sent.map->find(4)) {
                buffer = v->toInteger();
            }
            // Raised before the reply is built, so the reply carries the revision that the next
            // write has to name.
            ++revision;
            dirty = true;
            return ScriptedReply::ok(config());
        });
        transport->answer(5, [this](const SentRequest&) {
            // A save leaves the revision as it is.
            dirty = false;
            return ScriptedReply::ok(config());
        });
        transport->answer(17, ScriptedReply::ok({{0, I(0)}, {1, I(0)}}));
    }

    // The module's settings but for tempo and buffer.
    DevicePreset preset(int64_t tempo, int64_t bleBuffer,
                        std::optional<std::vector<CvAssignment>> cv = std::nullopt) const
    {
        return DevicePreset(QStringLiteral("Set"), std::move(cv), 4, bleBuffer, 14, 2, -4, false,
                            tempo, false);
    }
};

} // namespace

TEST_F(PresetSessionTest, OneQueuedOperationWritesOnEachNewRevisionThenSaves)
{
    open();
    std::vector<CvAssignment> cv(cvOutputCount);
    cv[2] = notePitch();
    SharedCompletion<void> read;
    transport->push(ScriptedReply::ok(config()).heldBy(read));
    auto apply = session->applyPresetToModule(preset(140, 30, cv));
    auto activity = session->readActivity();
    drainEvents();
    EXPECT_EQ(session->pendingRequests(), 2);
    read.complete();
    const ConfigSnapshot result = run(std::move(apply));
    run(std::move(activity));

    EXPECT_EQ(sentCommands(), (Commands{3, 31, 4, 4, 32, 5, 17}));
    const auto& sent = transport->sent();
    // Each request names the revision left by the write before it: 5 for the tempo, 6 for the
    // buffer, 7 for the save. The pair write with 32 in between does not raise it here. Key 2 is
    // the session identifier, which also happens to be 7.
    EXPECT_EQ(sent[2].map, (PayloadMap{{0, I(5)}, {2, I(7)}, {12, I(140)}, {13, I(11)}}));
    EXPECT_EQ(sent[3].map, (PayloadMap{{0, I(6)}, {2, I(7)}, {4, I(30)}, {13, I(11)}}));
    EXPECT_EQ(sent[4].map->integer(0), 2);
    EXPECT_EQ(sent[5].map, (PayloadMap{{0, I(7)}, {2, I(7)}, {13, I(11)}}));
    EXPECT_EQ(result, decodeConfigSnapshot(config()));
    EXPECT_FALSE(result.dirty);
    EXPECT_EQ(result.internalBpm, 140);
    EXPECT_EQ(outputs, cv);
}

TEST_F(PresetSessionTest, AnEqualPresetOnlyReads)
{
    open();
    // A preset without assignments causes no assignment read, and with nothing changed there is no
    // save either.
    EXPECT_EQ(run(session->applyPresetToModule(preset(96, 10))), decodeConfigSnapshot(config()));
    EXPECT_EQ(sentCommands(), (Commands{3}));
}

TEST_F(PresetSessionTest, CvGatesFollowTheFlagsTheReadLeft)
{
    open();
    unknown = {31, 21, 18};
    std::vector<CvAssignment> cv(cvOutputCount);
    cv[0] = notePitch(2, 60, CvVoltageRange{50, 0});
    // Tempo 140 differs too, yet command 4 is not sent: the assignments are checked before the
    // first write, so a refused preset is not half applied.
    EXPECT_EQ(failure(session->applyPresetToModule(preset(140, 10, cv))),
              QString::fromUtf8("This firmware cannot apply the preset\u2019s CV assignments."));
    EXPECT_EQ(sentCommands(), (Commands{3, 31, 21, 18, 15})) << "nothing written";

    // The same list without the range goes through the basic write.
    transport->clearSent();
    cv[0] = notePitch();
    // The flags are settled by now, so the read goes straight to 15 and 16 writes the assignment.
    // Tempo and buffer already match, so neither a configuration write nor a save follows.
    run(session->applyPresetToModule(preset(96, 10, cv)));
    EXPECT_EQ(sentCommands(), (Commands{3, 15, 16}));
}
