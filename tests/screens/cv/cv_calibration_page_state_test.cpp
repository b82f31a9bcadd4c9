// The calibration page's state over a scripted session: the readings it accepts, the requests
// it sends through a whole run, failed steps and leaving.

#include "core/device_session/session_fixture.h"
#include "screens/cv/cv_calibration_page_state.h"
#include "support/payload_values.h"

#include <QSignalSpy>

using namespace vesk;
using namespace vesk::test;

// Checks the calibration page from the typed reading to the requests it sends. Two table-like
// tests cover the parser and the error texts; the others run the page over a session whose
// transport answers command 20 from a script. In a request, key 0 is the action (0 begin, 1
// measure, 2 save, 3 cancel), key 1 the token, key 3 the step and key 4 the reading in millivolts.
// Requests are answered only when the fake clock and the event loop run, so steps are followed by
// settle.
TEST(CvCalibrationReadingTest, ParsesSignedVolts)
{
    // Comma or point, outer spaces and the Unicode minus sign are accepted. Values are rounded to
    // whole millivolts, halves away from zero: 4.9996 V gives 5000 and 0.0005 V gives 1. The
    // limits of 6 V and -6 V are still valid, and 6.5 is not.
    struct Case {
        const char* text;
        std::optional<int64_t> mv;
    } cases[] = {
        {"-5,02", -5020},   {" 4.9996 ", 5000},    {"\u22124.9", -4900},  {"6", 6000},
        {"-6.0", -6000},    {"0.0005", 1},         {"-0.0005", -1},       {"6.5", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCalibrationReading(QString::fromUtf8(c.text)), c.mv) << c.text;
    }
}

TEST(CvCalibrationReadingTest, ErrorTextPerStatus)
{
    // Cuts the text to 24 characters, so the first check covers only the start of a longer
    // message.
    const auto text = [](std::exception_ptr e) { return calibrationErrorText(e).left(24); };
    EXPECT_EQ(text(std::make_exception_ptr(CommandException(1))),
              QStringLiteral("Check the jack, meter po"));
    EXPECT_EQ(calibrationErrorText(std::make_exception_ptr(CommandException(2))),
              QStringLiteral("This firmware does not support DAC8568C calibration."));
    EXPECT_EQ(calibrationErrorText(std::make_exception_ptr(CommandException(3))),
              QStringLiteral("Calibration session ended. Close this screen and start again."));
    EXPECT_EQ(calibrationErrorText(std::make_exception_ptr(CommandException(6))),
              QStringLiteral("The CV output is unavailable. Check the module and reconnect."));
    EXPECT_EQ(calibrationErrorText(std::make_exception_ptr(CommandException(4))),
              QStringLiteral("Device busy. Disconnect other clients or try later."));
    // An error without a command status falls back to the general text.
    EXPECT_EQ(calibrationErrorText(std::make_exception_ptr(ProtocolException("schema"))),
              QStringLiteral("Could not reach the module. Try again."));
}

class CvCalibrationTest : public SessionTest {
protected:
    void SetUp() override
    {
        open();
        // The module's run: token 9, one step per measure.
        transport->answer(20, [this](const SentRequest& sent) {
            const PayloadMap& m = *sent.map;
            // Recorded before the failure check, so refused requests are counted too.
            requests.push_back(m);
            const int64_t action = m.integer(0);
            if (failNext) {
                // Applies to one request only; the next one succeeds again.
                failNext = false;
                return ScriptedReply::withStatus(1);
            }
            // A measure of step s answers s + 1, so step 23 gives 24. Other actions repeat the
            // module's current step.
            const int64_t step = action == 1 ? m.integer(3) + 1 : moduleStep;
            moduleStep = step;
            return ScriptedReply::ok({{0, I(9)}, {1, I(step)}});
        });
        state = std::make_unique<CvCalibrationPageState>(session);
    }
    // Delivers the replies that are due without moving the time, then lets the page's coroutines
    // take them.
    void settle()
    {
        clock->advance(0);
        drainEvents();
    }

    std::vector<PayloadMap> requests;
    int64_t moduleStep = 0;
    bool failNext = false;
    std::unique_ptr<CvCalibrationPageState> state;
};

TEST_F(CvCalibrationTest, AWholeRunSendsBeginTwentyFourMeasuresAndSave)
{
    EXPECT_EQ(state->title(), QStringLiteral("Recalibrate CV outputs?"));
    EXPECT_EQ(state->primaryText(), QStringLiteral("Recalibrate"));
    state->runPrimary();
    settle();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].integer(0), 0) << "begin";
    EXPECT_EQ(requests[0].find(1), nullptr) << "no token yet";
    EXPECT_EQ(state->token(), 9);
    // Created after begin, so it counts only the signals raised by measures.
    QSignalSpy refocus(state.get(), &CvCalibrationPageState::refocus);
    for (int s = 0; s < 24; ++s) {
        // Each output takes three points: steps 0 to 2 belong to output 1 and step 23 to output 8.
        EXPECT_EQ(state->outputText(), QStringLiteral("Output %1 of 8").arg(s / 3 + 1));
        // The third point of each output is negative and typed with a comma, so sign and separator
        // are also checked on the way to the request: "-5,01" is sent as -5010.
        state->setReading(s % 3 == 2 ? QStringLiteral("-5,01") : QStringLiteral("5.002"));
        state->measure();
        settle();
        const PayloadMap& m = requests.back();
        EXPECT_EQ(m.integer(0), 1);
        EXPECT_EQ(m.integer(1), 9);
        EXPECT_EQ(m.integer(3), s);
        EXPECT_EQ(m.integer(4), s % 3 == 2 ? -5010 : 5002);
        EXPECT_EQ(state->reading(), QString()) << "cleared for the next point";
    }
    EXPECT_EQ(refocus.count(), 23) << "not after the last point";
    EXPECT_EQ(state->title(), QStringLiteral("Save calibration?"));
    state->runPrimary();
    settle();
    EXPECT_EQ(requests.back().integer(0), 2);
    EXPECT_EQ(requests.back().find(3), nullptr);
    EXPECT_TRUE(state->saved());
    EXPECT_EQ(state->exitText(), QStringLiteral("Done"));
    EXPECT_TRUE(state->backAllowed());
    QSignalSpy closed(state.get(), &CvCalibrationPageState::closed);
    state->exit();
    settle();
    EXPECT_EQ(closed.count(), 1);
    // One begin, 24 measures and one save.
    EXPECT_EQ(requests.size(), 26u) << "leaving after saving sends nothing";
}

TEST_F(CvCalibrationTest, AFailedStepKeepsItsPrompt)
{
    state->runPrimary();
    settle();
    state->setReading(QStringLiteral("4.99"));
    state->measure();
    settle();
    const QString title = state->title();
    // The first measure moved the run to step 1, the second point of output 1.
    EXPECT_EQ(title, QStringLiteral("CV 1 · 0 V"));
    failNext = true;
    state->setReading(QStringLiteral("0.01"));
    state->measure();
    settle();
    // The refused measure does not advance the run, so the same point can be measured again with
    // the same token.
    EXPECT_EQ(state->step(), 1);
    EXPECT_EQ(state->token(), 9);
    EXPECT_EQ(state->title(), title);
    EXPECT_TRUE(state->errorText().startsWith(QStringLiteral("Check the jack")));
    const size_t sent = requests.size();
    state->setReading(QStringLiteral("6.5"));
    // Needs no settle, because the reading is rejected before anything is sent.
    state->measure();
    EXPECT_EQ(state->errorText(), QStringLiteral("Enter the signed voltage shown on the meter."));
    EXPECT_EQ(requests.size(), sent) << "nothing is sent for a bad reading";
}

TEST_F(CvCalibrationTest, LeavingCancelsOnlyARunThatWasNotSaved)
{
    QSignalSpy closed(state.get(), &CvCalibrationPageState::closed);
    EXPECT_TRUE(state->backAllowed());
    state->back();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(requests.empty()) << "leaving before Recalibrate sends nothing";

    state->runPrimary();
    settle();
    // A run is open now, so back() first has to cancel it with its token and only then closes.
    EXPECT_FALSE(state->backAllowed());
    state->back();
    settle();
    // The spy also holds the close from before the run.
    EXPECT_EQ(closed.count(), 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.back().integer(0), 3) << "cancel";
    EXPECT_EQ(requests.back().integer(1), 9);
}

TEST_F(CvCalibrationTest, NothingRunsWhileBusy)
{
    // Replaces the fixture's script with a reply 50 ms later on the fake clock, which keeps the
    // begin request in flight during the calls below.
    transport->answer(20, ScriptedReply::ok({{0, I(9)}, {1, I(0)}}).after(50));
    state->runPrimary();
    drainEvents();
    EXPECT_TRUE(state->busy());
    state->runPrimary();
    state->exit();
    state->back();
    clock->advance(50);
    drainEvents();
    EXPECT_FALSE(state->busy());
    // The replaced script no longer fills requests, so the transport's own record is checked: only
    // the first call sent a command.
    EXPECT_EQ(transport->sentCommands(), (std::vector<int64_t>{20}));
}
