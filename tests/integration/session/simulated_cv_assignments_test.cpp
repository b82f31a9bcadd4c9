// CV assignments through the session against the simulated module, in each of the four wire
// forms: what a form carries survives the round trip, what it cannot carry reads back as the
// module's legacy view, and placement and clearing land where they say.

#include "integration/session/session_mock_fixture.h"

namespace vesk {
// GoogleTest finds this printer by argument-dependent lookup, so it must live in the namespace of
// CvAssignment and not in vesk::test. The stream is set back to decimal after the two HID fields,
// because std::hex would otherwise stay in force for the numbers that follow.
inline void PrintTo(const CvAssignment& a, std::ostream* os)
{
    *os << "{" << toString(a.event).toStdString() << " hid " << std::hex << a.hidWord << "/"
        << a.hidExtra << std::dec << " inputs " << a.inputs << " channel " << a.channel
        << " parameter " << a.parameter << " " << toString(a.smoothing).toStdString() << " voice "
        << a.voice << " " << toString(a.allocation).toStdString();
    // The range is printed only when present, so a failure message tells a missing range from one
    // whose limits are both 0.
    if (a.voltageRange) {
        *os << " range " << a.voltageRange->min << ".." << a.voltageRange->max;
    }
    *os << "}";
}
} // namespace vesk

namespace vesk::test {
namespace {

using Assignments = std::vector<CvAssignment>;
using OptionalAssignments = std::optional<Assignments>;

// Fields not named here keep their defaults. Tests add smoothing, voice or range themselves, which
// shows which wire form an assignment needs.
CvAssignment make(CvEvent event, int64_t inputs, int64_t channel, int64_t parameter)
{
    CvAssignment a;
    a.event = event;
    a.inputs = inputs;
    a.channel = channel;
    a.parameter = parameter;
    return a;
}

// The second HID field is the same for every stick, so two sticks in a test differ only in their
// word.
CvAssignment stick(int64_t word)
{
    CvAssignment a;
    a.event = CvEvent::hidStick;
    a.hidWord = word;
    a.hidExtra = 0x045E028E;
    return a;
}

CvAssignment factoryPitch()
{
    return make(CvEvent::notePitch, 7, 0, 60);
}

// The expected state of a module nobody has written to. Tests start from this list and change only
// the outputs they touch, so a write that spills onto another output fails the comparison.
Assignments factoryList()
{
    Assignments list(cvOutputCount, unassignedCvAssignment);
    list[0] = factoryPitch();
    return list;
}

class CvAssignmentsTest : public SessionMockTest {
protected:
    OptionalAssignments read() { return run(session->readCvAssignments()); }
    QCoro::Task<Assignments> write(int64_t output, CvAssignment a,
                                   std::optional<CvAssignment> next = std::nullopt)
    {
        return session->writeCvAssignment(output, a, next);
    }
    void setSupport(CvAssignmentSupport support) { setCvAssignmentSupport(support); }
};

// A single command 31 shows that the session tries the newest form first and, when it is answered,
// asks nothing older. The same read sets the support flag checked at the end.
TEST_F(CvAssignmentsTest, AFreshModuleDrivesOutputOneFromNotePitch)
{
    open();
    sent();
    EXPECT_EQ(read(), factoryList());
    EXPECT_EQ(sent(), (Commands{31})) << "the module knows the newest form";
    EXPECT_EQ(session->gamepadAssignmentsSupported, true);
}

// Each row pretends the module knows only up to one generation of the commands, as the
// session's support flags record it for older firmware.
TEST_F(CvAssignmentsTest, EachFormCarriesItsOwnFields)
{
    // Each sample stays within what its form can carry: this one has a range but no voice, the
    // next has both, and the last has only smoothing beyond the basic fields.
    CvAssignment ranged = make(CvEvent::controlChange, 4, 2, 74);
    ranged.smoothing = CvSmooth::ms15;
    ranged.voltageRange = CvVoltageRange{30, -10};
    CvAssignment voiced = make(CvEvent::notePitch, 2, 1, 0);
    voiced.voice = 2;
    voiced.allocation = CvAllocation::lowest;
    voiced.voltageRange = CvVoltageRange{50, -50};
    CvAssignment bend = make(CvEvent::pitchBend, 1, 16, 0);
    bend.smoothing = CvSmooth::ms120;

    struct Case {
        const char* name;
        CvAssignmentSupport support;
        int64_t writeCommand;
        int64_t readCommand;
        int64_t output;
        CvAssignment assignment;
    };
    // Rows run from the oldest form to the newest because the list accumulates. Reading a gamepad
    // event through the basic form would return the legacy view, so the reverse order would break
    // the comparison of whole lists.
    const std::vector<Case> cases = {
        {"basic", {false, false, false}, 16, 15, 7, bend},
        {"voltage ranges", {false, false, true}, 19, 18, 6, ranged},
        {"voice allocation", {false, true, true}, 22, 21, 5, voiced},
        {"gamepad events", {true, true, true}, 32, 31, 4, stick(0x80000012LL)},
    };
    open();
    Assignments expected = factoryList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSupport(c.support);
        sent();
        // Each row uses another output, so earlier assignments must survive. By the third row the
        // list holds the factory pitch on 0, voiced on 5, ranged on 6 and bend on 7.
        expected[static_cast<size_t>(c.output)] = c.assignment;
        EXPECT_EQ(run(write(c.output, c.assignment)), expected);
        EXPECT_EQ(read(), expected);
        // Only one write and one read go out, so the full list returned by the write comes from
        // its own reply and not from a further read.
        EXPECT_EQ(sent(), (Commands{c.writeCommand, c.readCommand}));
    }

    // A form refuses what it cannot carry before anything is sent.
    setSupport({false, false, false});
    sent();
    // The support flags were narrowed just before, and the session checks them itself. That is why
    // the text names newer firmware and is not a module error code.
    EXPECT_EQ(failure(write(3, ranged)),
              QStringLiteral("CV voltage range requires newer firmware."));
    EXPECT_EQ(failure(write(3, stick(0x80000013LL))),
              QStringLiteral("USB gamepad mapping requires newer firmware."));
    EXPECT_EQ(sent(), Commands{});
}

TEST_F(CvAssignmentsTest, OlderFormsReadTheLegacyView)
{
    CvAssignment voiced = make(CvEvent::velocity, 1, 3, 0);
    voiced.voice = 3;
    voiced.allocation = CvAllocation::highest;
    voiced.voltageRange = CvVoltageRange{20, 0};
    // Both writes happen before the flags are narrowed, so the module stores every field. The loop
    // then only reads, and a reduced view never overwrites what is stored.
    open();
    run(write(2, voiced));
    run(write(3, stick(0x80000013LL)));

    // The expectations lose fields step by step: voice 3 with highest allocation falls back to
    // voice 0 with the standard one, and the basic form then loses the range as well.
    CvAssignment voicesDropped = voiced;
    voicesDropped.voice = 0;
    voicesDropped.allocation = CvAllocation::standard;
    CvAssignment rangeDropped = voicesDropped;
    rangeDropped.voltageRange.reset();

    struct Case {
        const char* name;
        CvAssignmentSupport support;
        CvAssignment atTwo;
    };
    const std::vector<Case> cases = {
        {"voice allocation form", {false, true, true}, voiced},
        {"voltage range form", {false, false, true}, voicesDropped},
        {"basic form", {false, false, false}, rangeDropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSupport(c.support);
        const OptionalAssignments list = read();
        // Fatal, because the next lines dereference the list.
        ASSERT_TRUE(list);
        EXPECT_EQ((*list)[2], c.atTwo);
        EXPECT_EQ((*list)[3], unassignedCvAssignment) << "gamepad events read as nothing";
    }
}

TEST_F(CvAssignmentsTest, PairsAndStickPairsArePlacedOnFreeOutputs)
{
    open();
    const CvAssignment gate = make(CvEvent::noteGate, 4, 0, 0);
    const CvAssignment pitch = make(CvEvent::notePitch, 4, 0, 0);
    sent();
    // Four assignments starting at output 2 fill 2 to 5. The log shows one read to learn what is
    // free, then one write for outputs 2 and 3 and one for 4 and 5.
    const CvPlacementResult pairs = run(session->assignCvOutputs(2, {pitch, gate, pitch, gate}));
    EXPECT_EQ(pairs.outputs, (std::vector<int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(sent(), (Commands{31, 32, 32})) << "one request per pair";

    const CvPlacementResult sticks =
        run(session->assignCvOutputs(6, {stick(0x80000012LL), stick(0x80000013LL)}));
    EXPECT_EQ(sticks.outputs.size(), 2u);
    EXPECT_EQ(sent(), (Commands{31, 33})) << "a stick pair goes out in one request";

    Assignments expected = factoryList();
    expected[2] = pitch;
    expected[3] = gate;
    expected[4] = pitch;
    expected[5] = gate;
    // The test takes the stick positions from the result instead of fixing them, so it checks that
    // each stick landed where the result says, in the order given.
    expected[static_cast<size_t>(sticks.outputs[0])] = stick(0x80000012LL);
    expected[static_cast<size_t>(sticks.outputs[1])] = stick(0x80000013LL);
    // The result carries the complete list after placement, and the separate read below confirms
    // that it matches the module.
    EXPECT_EQ(sticks.assignments, expected);
    EXPECT_EQ(read(), expected);
}

TEST_F(CvAssignmentsTest, ClearingWritesOnlyThePairsInUse)
{
    open();
    // Output index 5 shares a pair with 4, and the factory pitch on 0 occupies the first pair.
    // Those two pairs are written, while the empty pair 2 and 3 between them costs no request.
    run(write(5, make(CvEvent::noteGate, 2, 0, 0)));
    sent();
    EXPECT_EQ(run(session->clearCvAssignments()),
              Assignments(cvOutputCount, unassignedCvAssignment));
    EXPECT_EQ(sent(), (Commands{31, 32, 32})) << "outputs 1-2 and 5-6";
    EXPECT_EQ(read(), Assignments(cvOutputCount, unassignedCvAssignment));
}

TEST_F(CvAssignmentsTest, AssignmentsOutliveTheConnection)
{
    open();
    const CvAssignment gate = make(CvEvent::noteGate, 1, 9, 0);
    const Assignments written = run(write(1, gate));
    // The new session talks to the same simulated device. Assignments are kept in the device and
    // survive, while the support flags belong to the session and start out unknown.
    connect();
    open();
    // Checked before the read, since the read is what settles the flag.
    EXPECT_EQ(session->gamepadAssignmentsSupported, std::nullopt) << "asked again";
    EXPECT_EQ(read(), written);
}

// The connect-time read: one queued operation, so nothing queued behind it runs between its
// two reads, and the assignments come in the form the session has settled on.
TEST_F(CvAssignmentsTest, TheConfigurationAndTheAssignmentsAreReadTogether)
{
    CvAssignment ranged = make(CvEvent::controlChange, 4, 2, 74);
    ranged.voltageRange = CvVoltageRange{30, -10};
    open();
    // A fresh module is at revision 0. The assignment write that follows does not change the
    // revision, so the one in config is still accepted for the next tempo write.
    const ConfigSnapshot config = run(session->writeInternalBpm(90, 0));
    const Assignments written = run(write(4, ranged));
    sent();

    // Both operations are started before either is awaited, which puts the tempo write in the
    // queue while the reads are under way. The snapshot still shows 90 BPM, and command 4 comes
    // after both 3 and 31.
    auto both = session->readConfigAndAssignments();
    auto next = session->writeInternalBpm(100, config.revision);
    EXPECT_EQ(run(std::move(both)), (ConfigAndAssignments{config, written}));
    EXPECT_EQ(run(std::move(next)).internalBpm, 100);
    EXPECT_EQ(sent(), (Commands{3, 31, 4}));

    connect();
    open();
    // Set on the new session before its first read, so the read uses the basic command 15 and does
    // not try 31.
    setSupport({false, false, false});
    sent();
    Assignments legacy = written;
    legacy[4].voltageRange.reset();
    const ConfigAndAssignments basic = run(session->readConfigAndAssignments());
    EXPECT_EQ(basic.config.internalBpm, 100);
    EXPECT_EQ(basic.assignments, legacy);
    EXPECT_EQ(sent(), (Commands{3, 15}));

    // A fault on the second read fails the whole operation; the next one works.
    connect();
    open();
    // Planned after reconnecting, because each connection gets its own fault transport. Aiming at
    // 31 lets the configuration read succeed and damages only the second reply.
    wire->inject({Fault::flipCrcBit, 31});
    EXPECT_EQ(failure(session->readConfigAndAssignments()),
              QStringLiteral("ProtocolException: crc"));
    EXPECT_EQ(run(session->readConfigAndAssignments()).assignments, written);
}

} // namespace
} // namespace vesk::test
