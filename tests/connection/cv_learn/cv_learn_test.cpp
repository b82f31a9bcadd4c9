/*
 * Runs CvLearn on a manual clock against a scripted monitor and checks which assignments it
 * returns, when and with what filter it reads, and whether the gamepad learn is started and
 * stopped in order. The fixture joins a learn to the monitor through callbacks, and both sides
 * append to the same list of calls, so their relative order can be compared. A test fills the
 * script before it runs the learn, since each poll takes one batch from the front while any are
 * left. Time passes only while the learn is being run, which makes the read times exact.
 */
#include "connection/cv_learn/cv_learn.h"

#include "core/protocol/protocol_exception.h"
#include "learn_messages.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vesk;
using namespace vesk::test;

namespace {

// Handed out by startLearn; the tests expect it back in the reads made before a note is down and
// in the call that stops the learn.
constexpr int64_t token = 41;
constexpr int64_t start = 500; // the monitor's cursor when the learn begins

// A module's monitor and gamepad learn, answering reads from a script of batches; once the
// script is used up it reports no new events where the last read stopped.
class ScriptedMonitor : public std::enable_shared_from_this<ScriptedMonitor> {
public:
    explicit ScriptedMonitor(std::shared_ptr<ManualClock> clock) : clock(std::move(clock)) {}

    struct Read {
        CvLearnRead read;
        int64_t atMs;
    };

    std::shared_ptr<ManualClock> clock;
    std::deque<MidiMonitorBatch> script;
    std::vector<Read> reads;
    std::vector<int64_t> stops;
    // When empty, startLearn returns no token, as for firmware that has no gamepad learn.
    std::optional<int64_t> padToken = token;
    bool started = false;
    bool failStop = false;
    bool failReads = false;
    bool changed = false;
    std::vector<std::string> calls; // armed, started, stopped, noteStarted, in order

    // Each callback holds a shared reference, so the monitor outlives a test that replaces its own
    // pointer while a learn still exists. The object must therefore be owned by a shared_ptr
    // before this is called.
    CvLearnMonitor face()
    {
        auto self = shared_from_this();
        return CvLearnMonitor{
            [self](CvLearnRead r) { return self->read(r); },
            [self] { return self->startLearn(); },
            [self](int64_t t) { return self->stopLearn(t); },
            [self] { return self->changed; },
        };
    }

    QCoro::Task<MidiMonitorBatch> read(CvLearnRead r)
    {
        // Keeps the monitor alive in the coroutine frame for as long as the task exists.
        auto self = shared_from_this();
        // Recorded before the failure below, so a read that throws still counts.
        reads.push_back(Read{r, clock->nowMicros() / 1000});
        if (failReads) {
            throw CommandException(4);
        }
        // A read with limit 0 only asks where the monitor stands. It leaves the script alone, so
        // the first batch goes to the first real poll.
        if (r.limit == 0) {
            co_return batchOf({}, start, start);
        }
        if (script.empty()) {
            // Cursor and latest are equal, which tells the learn that it has caught up and should
            // wait before the next read.
            co_return batchOf({}, r.cursor, r.cursor);
        }
        MidiMonitorBatch batch = script.front();
        script.pop_front();
        co_return batch;
    }

    QCoro::Task<std::optional<int64_t>> startLearn()
    {
        auto self = shared_from_this();
        // Logged even if there is no token to give, so "started" means that the start was
        // requested, not that it worked.
        calls.push_back("started");
        started = padToken.has_value();
        co_return std::optional<int64_t>(padToken);
    }

    QCoro::Task<void> stopLearn(int64_t t)
    {
        auto self = shared_from_this();
        // Both records are made before the throw, so a test can see that a failing stop was
        // attempted.
        calls.push_back("stopped");
        stops.push_back(t);
        if (failStop) {
            throw CommandException(4);
        }
        co_return;
    }
};

class CvLearnTest : public ::testing::Test {
protected:
    // The callbacks look up the monitor member when they are called, while face() binds the
    // monitor present now. A test that swaps the monitor must do so before calling this, or the
    // calls would be split over two objects.
    std::shared_ptr<CvLearn> learn(CvLearnSettings settings = {1, 7, true, true})
    {
        CvLearnCallbacks callbacks{
            [this] { monitor->calls.push_back("armed"); },
            [this] {
                // Counts every query and answers true from the chosen one onwards: with 3, the
                // first two checks pass and the third cancels.
                ++cancelChecks;
                return cancelAfterChecks > 0 && cancelChecks >= cancelAfterChecks;
            },
            [this] { monitor->calls.push_back("noteStarted"); },
        };
        return std::make_shared<CvLearn>(clock, settings, monitor->face(), callbacks);
    }

    // Taking the pointer by value keeps the learn alive until its task has finished.
    std::optional<std::vector<CvAssignment>> run(std::shared_ptr<CvLearn> l)
    {
        return runTask(l->run(), *clock);
    }

    std::vector<int64_t> readTimes() const
    {
        std::vector<int64_t> out;
        for (const auto& r : monitor->reads) {
            out.push_back(r.atMs);
        }
        return out;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Must stay below clock: members are initialized in declaration order, and the monitor copies
    // that pointer.
    std::shared_ptr<ScriptedMonitor> monitor = std::make_shared<ScriptedMonitor>(clock);
    int cancelChecks = 0;
    int cancelAfterChecks = 0; // 0: never
};

} // namespace

TEST_F(CvLearnTest, AChordIsReadFromNowOnAtOnceWhileTheModuleIsAheadThenEvery25Ms)
{
    // The first batch stops at 502 of 505, so the next read follows at once, still at 0 ms. The
    // second reaches 505 of 505, so the third waits until 25 ms. Both notes are released there,
    // which ends the learn.
    monitor->script = {
        batchOf({{10, noteOn(usb, 2, 60)}, {11, noteOn(usb, 2, 64)}}, 502, 505),
        batchOf({}, 505, 505),
        batchOf({{90, noteOff(usb, 2, 60)}, {91, noteOff(usb, 2, 64)}}, 507, 507),
    };
    const auto result = run(learn());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, notePairs(2, 2, 2));

    ASSERT_EQ(monitor->reads.size(), 4u);
    // The opening read has limit 0 and no token, because it comes before the gamepad learn is
    // started.
    EXPECT_EQ(monitor->reads[0].read, (CvLearnRead{0, 0, MidiMonitorFilter::all, std::nullopt}));
    EXPECT_EQ(monitor->reads[1].read, (CvLearnRead{start, 6, MidiMonitorFilter::cvLearn, token}));
    // Once a note is down only that source's notes are asked for, without the gamepad token.
    EXPECT_EQ(monitor->reads[2].read,
              (CvLearnRead{502, 6, MidiMonitorFilter::usbNotes, std::nullopt}));
    EXPECT_EQ(monitor->reads[3].read,
              (CvLearnRead{505, 6, MidiMonitorFilter::usbNotes, std::nullopt}));
    EXPECT_EQ(readTimes(), (std::vector<int64_t>{0, 0, 0, 25}));
    // Two notes went down, but noteStarted is reported once.
    EXPECT_EQ(monitor->calls,
              (std::vector<std::string>{"started", "armed", "noteStarted", "stopped"}));
    EXPECT_EQ(monitor->stops, std::vector<int64_t>{token});
}

TEST_F(CvLearnTest, AModuleReportingMoreWithoutHandingItOutIsNotPolledInATightLoop)
{
    // The cursor stays put although the module claims more: wait as when caught up.
    monitor->script = {batchOf({}, start, 520), batchOf({}, start, 520),
                       batchOf({{5, monitorWord(usb, 0xFA)}}, 501, 520)};
    const auto result = run(learn());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->front().event, CvEvent::start);
    // Being behind is not enough to read again at once; the cursor must also have moved. Here it
    // stays at 500 of 520 twice, so each of those reads is followed by a 25 ms wait.
    EXPECT_EQ(readTimes(), (std::vector<int64_t>{0, 0, 25, 50}));
}

TEST_F(CvLearnTest, AControllerSettles140MsAfterItWasFirstSeen)
{
    // Module stamps never reach 140 ms apart: the host's settle time decides.
    monitor->script = {batchOf({{7, controlChange(usb, 1, 74)}}, 501, 501),
                       batchOf({{8, controlChange(usb, 1, 74)}}, 502, 502)};
    const auto result = run(learn());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (std::vector{learned(CvEvent::controlChange, 2, 1, 74, CvSmooth::ms30, 0)}));
    // The controller is seen at 0 ms. At 125 ms the 140 ms are not yet over, so the poll at 150 ms
    // is the first that can end the learn.
    EXPECT_EQ(readTimes(), (std::vector<int64_t>{0, 0, 25, 50, 75, 100, 125, 150}));
    // No wait may be left on the clock once the learn has returned.
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(CvLearnTest, ANoteDuringTheSettleTimeWinsOverTheController)
{
    // Polls run at 0, 25 and 50 ms, so the note arrives at 50 ms, well inside the settle time. The
    // nine empty batches below fill 75 to 275 ms, and the release is read at 300 ms.
    monitor->script = {batchOf({{7, controlChange(usb, 1, 74)}}, 501, 501), batchOf({}, 501, 501),
                       batchOf({{60, noteOn(ble, 1, 60)}}, 502, 502)};
    // The note is held past the settle time and released at 300 ms.
    for (int i = 0; i < 9; ++i) {
        monitor->script.push_back(batchOf({}, 502, 502));
    }
    monitor->script.push_back(batchOf({{400, noteOff(ble, 1, 60)}}, 503, 503));
    const auto result = run(learn());
    ASSERT_TRUE(result);
    // The controller seen first leaves no trace in the result. The input value is 1 for ble here,
    // where the chord over usb gives 2.
    EXPECT_EQ(*result, notePairs(1, 1, 1));
    EXPECT_EQ(clock->nowMicros(), 300'000);
}

TEST_F(CvLearnTest, CancellingOrLosingTheConnectionEndsWithNone)
{
    // The cancel query to stop at, and what must have happened by then. The read count includes
    // the opening read with limit 0.
    struct Case {
        const char* name;
        int cancelAfterChecks;
        bool connectionChanged;
        size_t reads;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"cancelled after the first read", 1, false, 1, {}},
        {"cancelled after starting the gamepad learn", 2, false, 1, {"started", "stopped"}},
        {"cancelled before a poll", 3, false, 1, {"started", "armed", "stopped"}},
        {"cancelled after a poll", 4, false, 2, {"started", "armed", "stopped"}},
        {"cancelled while listening", 9, false, 4, {"started", "armed", "stopped"}},
        // The learn of a connection that is gone is not stopped on the next one.
        {"connection changed", 0, true, 1, {}},
    };
    for (const Case& c : cases) {
        // Reads and calls add up in the monitor and checks in the fixture, so both start afresh
        // for each case.
        monitor = std::make_shared<ScriptedMonitor>(clock);
        monitor->changed = c.connectionChanged;
        cancelChecks = 0;
        cancelAfterChecks = c.cancelAfterChecks;
        EXPECT_EQ(run(learn()), std::nullopt) << c.name;
        EXPECT_EQ(monitor->reads.size(), c.reads) << c.name;
        EXPECT_EQ(monitor->calls, c.calls) << c.name;
    }
}

TEST_F(CvLearnTest, TheGamepadLearnIsStoppedOnEveryWayOutAndItsFailureReplacesNothing)
{
    // A capture with a result, while the stop fails.
    monitor->script = {gamepadCapture(0xAFFFFF01, 0x1234)};
    monitor->failStop = true;
    const auto result = run(learn());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->front().event, CvEvent::hidButton);
    EXPECT_EQ(monitor->stops, std::vector<int64_t>{token});

    // An error of the learn passes on after the stop.
    monitor = std::make_shared<ScriptedMonitor>(clock);
    monitor->failStop = true;
    // Three lost events make the learn fail, since a missing note-off could not be told from a
    // held key.
    monitor->script = {batchOf({}, 501, 501, 3)};
    try {
        run(learn());
        ADD_FAILURE() << "missed events were not reported";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "MIDI messages were missed. Release all keys and try again.");
    }
    // Exactly one stop, although that stop threw as well: the caller gets the StateError and not
    // the CommandException.
    EXPECT_EQ(monitor->stops, std::vector<int64_t>{token});

    // A failing monitor read too.
    monitor = std::make_shared<ScriptedMonitor>(clock);
    monitor->failReads = true;
    EXPECT_THROW(run(learn()), CommandException);
    EXPECT_TRUE(monitor->stops.empty()); // it failed before the gamepad learn began
}

TEST_F(CvLearnTest, FirmwareWithoutGamepadLearnIsReadWithoutTokenAndNotStopped)
{
    monitor->padToken = std::nullopt;
    monitor->script = {batchOf({{5, monitorWord(usb, 0xFC)}}, 501, 501)};
    const auto result = run(learn());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->front().event, CvEvent::stop);
    // The learn goes on without a token; MIDI events alone can still end it.
    EXPECT_EQ(monitor->reads[1].read.padToken, std::nullopt);
    EXPECT_TRUE(monitor->stops.empty());
}
