/*
 * Drives the view state by hand, playing the part of the QML loader and renderer. The lifecycle
 * tests feed it loader status, bounds and swapped frames in order, and check its phases, its
 * signals and the one line it logs. The camera tests start from a scene loaded that way, change
 * the inputs or send gestures, and compare the resulting pose with the state's own framings.
 * Animations are moved by setting their current time; only the off-thread asset check is really
 * waited for.
 */
#include "screens/model/device_model_view_state.h"

#include "screens/model/log_capture.h"
#include "screens/model/model_assets_location.h"
#include "screens/model/turntable_clock.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace vesk {
namespace {

const QVector3D sceneMin(-0.28f, -0.86f, -0.17f);
const QVector3D sceneMax(0.28f, 0.86f, 0.17f);

using test::LogCapture;

// A copy of the generated assets that a test may break.
class Assets {
public:
    // Each instance has its own temporary folder, which QTemporaryDir deletes with it, so breaking
    // a file here leaves the generated assets and other tests alone.
    Assets()
    {
        for (const char* file : {"qv-vesk-preview.glb", "preview-studio.hdr"}) {
            QFile::copy(modelAssetsDirectory() + QLatin1Char('/') + QLatin1String(file),
                        path(file));
        }
    }
    QString dir() const { return _dir.path(); }
    QString path(const char* file) const { return QDir(_dir.path()).filePath(QLatin1String(file)); }
    void write(const char* file, const QByteArray& bytes) const
    {
        // Truncates, so the bytes given become the whole file. A failed open fails the test but
        // returns only from this function.
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private:
    QTemporaryDir _dir;
};

// Waits out the off-thread asset check.
bool settle(DeviceModelViewState& state)
{
    // qWaitFor runs the event loop while it polls, which lets a result from the worker thread
    // reach the state. It returns false if the phase is still checking after 5 seconds, so callers
    // assert on it.
    return QTest::qWaitFor([&] { return state.phase() != DeviceModelViewState::Phase::checking; },
                           5000);
}

void drainWorkers()
{
    // First the workers must end, then the events they posted to this thread are handled. The
    // second round takes events posted during the first.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The QML loader's side of a good load: success, bounds, the warm-up frame, the next frame.
void loadScene(DeviceModelViewState& state)
{
    // The order matters: the loader status and bounds are reported only once the check has ended
    // in loadingModel. The assertions return from this helper alone, so a caller goes on after a
    // failure here.
    state.start();
    ASSERT_TRUE(settle(state));
    ASSERT_EQ(state.phase(), DeviceModelViewState::Phase::loadingModel);
    state.reportLoaderStatus(1, {});
    state.reportBounds(sceneMin, sceneMax);
    ASSERT_EQ(state.phase(), DeviceModelViewState::Phase::warmingUp);
    state.reportFrameSwapped();
    state.reportFrameSwapped();
    ASSERT_TRUE(state.sceneShown());
    // The scene is shown by now; this further frame is the one that completes the load and emits
    // loaded.
    state.reportFrameSwapped();
}

// The state is declared after the assets, so it is destroyed first, while its folder still exists.
// A test may also reset the pointer itself to end the state early.
class ModelLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { state->setAssetsDirectory(assets.dir()); }
    // Runs before the members are destroyed, so no worker still reads the folder when it is
    // deleted.
    void TearDown() override { drainWorkers(); }

    Assets assets;
    std::unique_ptr<DeviceModelViewState> state = std::make_unique<DeviceModelViewState>();
};

TEST_F(ModelLifecycleTest, LoadsOnceAfterTheFrameFollowingTheWarmUp)
{
    QSignalSpy loaded(state.get(), &DeviceModelViewState::loaded);
    state->setViewportSize({600, 500});
    state->start();
    EXPECT_EQ(state->placeholderText(), QStringLiteral("Loading 3D model…"));
    ASSERT_TRUE(settle(*state));
    EXPECT_EQ(state->modelSource(), QUrl::fromLocalFile(assets.path("qv-vesk-preview.glb")));
    EXPECT_EQ(state->lightProbeSource(), QUrl::fromLocalFile(assets.path("preview-studio.hdr")));
    state->reportLoaderStatus(1, {});
    // Two equal zero corners mean that nothing is measured yet, and the load waits. Inverted
    // corners, as in the failure cases, mean an empty model instead.
    state->reportBounds({}, {}); // bounds not measured yet at success
    EXPECT_TRUE(state->wantsFrames()) << "the parts are measured in frames";
    // A busy machine may draw many frames before the parts are measured: only the bounds decide.
    for (int frame = 0; frame < 500; ++frame) {
        state->reportFrameSwapped();
    }
    EXPECT_EQ(state->phase(), DeviceModelViewState::Phase::loadingModel);
    state->reportBounds(sceneMin, sceneMax);
    // The root of 0.28^2 + 0.86^2 + 0.17^2 is 0.9203.
    EXPECT_NEAR(state->bounds()->radius(), 0.9203, 1e-4);
    EXPECT_EQ(state->phase(), DeviceModelViewState::Phase::warmingUp);
    EXPECT_FALSE(state->sceneShown()) << "the warm-up renders under the placeholder";
    EXPECT_TRUE(state->wantsFrames());
    state->reportFrameSwapped(); // may have been drawn before the bounds came
    EXPECT_FALSE(state->sceneShown());
    // The second frame after the bounds is certain to hold the warm-up render, so the placeholder
    // may go.
    state->reportFrameSwapped();
    EXPECT_TRUE(state->sceneShown());
    // Showing the scene and reporting it are separate steps: loaded waits for one more frame, so
    // the scene has been on screen by then.
    EXPECT_EQ(loaded.count(), 0);
    state->reportFrameSwapped();
    // One frame more than needed, to show that loaded is not emitted again.
    state->reportFrameSwapped();
    EXPECT_EQ(loaded.count(), 1);
    // The first pose after a load is the overview of the bounds just measured.
    EXPECT_EQ(*state->pose(), frameOverview(*state->bounds()));
    EXPECT_GT(state->horizontalMagnification(), 0);
}

TEST_F(ModelLifecycleTest, FailuresLogAndReportOnce)
{
    // A case breaks either a file before start() or the loader's reports after the check has
    // passed. An empty function means that side is left whole.
    struct Case {
        const char* name;
        std::function<void(Assets&)> breakAssets;
        std::function<void(DeviceModelViewState&)> loader; // after the asset check
        const char* logged;
    };
    // The first four cases end in the asset check, which looks for both files and reads the start
    // of the studio image: its signature and then its size line. The fourth file has a valid
    // signature and format but ends where the size line should be. The last three pass the check
    // and fail on what the loader reports.
    const Case cases[] = {
        {"missing model", [](Assets& a) { QFile::remove(a.path("qv-vesk-preview.glb")); }, nullptr,
         "missing asset"},
        {"missing studio", [](Assets& a) { QFile::remove(a.path("preview-studio.hdr")); }, nullptr,
         "missing asset"},
        {"studio not HDR", [](Assets& a) { a.write("preview-studio.hdr", "\x89PNG\r\n"); }, nullptr,
         "not a Radiance HDR image"},
        {"studio without size",
         [](Assets& a) { a.write("preview-studio.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n"); },
         nullptr, "bad HDR size line"},
        {"corrupt model", nullptr,
         [](DeviceModelViewState& s) { s.reportLoaderStatus(2, QStringLiteral("IO Error")); },
         "IO Error"},
        {"model without meshes", nullptr,
         [](DeviceModelViewState& s) {
             s.reportLoaderStatus(1, {});
             // Minimum above maximum is what a bounds search holds when it has met no vertex.
             s.reportBounds({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
         },
         "Empty QV Vesk model"},
        {"loader made no part", nullptr,
         [](DeviceModelViewState& s) {
             s.reportLoaderStatus(1, {});
             // An invalid QVariant and an empty list are different answers: the first means to
             // wait, the second that the loader is done and made nothing, which is a failure.
             s.reportLoaderBounds(QVariant()); // the loader has not made its nodes yet
             ASSERT_FALSE(s.failed());
             s.reportLoaderBounds(QVariantList{});
         },
         "Empty QV Vesk model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets broken;
        if (c.breakAssets) {
            c.breakAssets(broken);
        }
        DeviceModelViewState s;
        s.setAssetsDirectory(broken.dir());
        QSignalSpy failed(&s, &DeviceModelViewState::loadFailed);
        QSignalSpy loaded(&s, &DeviceModelViewState::loaded);
        // Made before start(), so that the failure line is captured whenever the check ends.
        LogCapture log;
        s.start();
        ASSERT_TRUE(settle(s));
        if (c.loader) {
            // Loader reports belong to this phase, so the check must have passed before the case
            // sends them.
            ASSERT_EQ(s.phase(), DeviceModelViewState::Phase::loadingModel);
            c.loader(s);
        }
        EXPECT_TRUE(s.failed());
        EXPECT_EQ(s.placeholderText(), QStringLiteral("Could not display the 3D model."));
        EXPECT_TRUE(s.modelSource().isEmpty()) << "the loader lets go of a failed model";
        // Reports that arrive after the failure must change nothing: no second signal, no second
        // log line and no late success.
        s.reportFrameSwapped();
        s.reportLoaderStatus(2, QStringLiteral("late"));
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(loaded.count(), 0);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("QV Vesk 3D model could not load: ")));
        EXPECT_TRUE(log.lines[0].contains(QLatin1String(c.logged))) << log.lines[0].toStdString();
    }
}

TEST_F(ModelLifecycleTest, RetryLoadsAgainAndASecondRetryJoinsIt)
{
    // Text without the Radiance signature, so the first load fails in the asset check.
    assets.write("preview-studio.hdr", "broken");
    QSignalSpy failed(state.get(), &DeviceModelViewState::loadFailed);
    QSignalSpy loaded(state.get(), &DeviceModelViewState::loaded);
    {
        // Takes the expected failure line out of the test output; the scope ends it before the
        // retry.
        LogCapture quiet;
        state->start();
        ASSERT_TRUE(settle(*state));
    }
    ASSERT_EQ(failed.count(), 1);
    // QFile::copy and QFile::rename do not overwrite an existing file, so the good copy is made
    // beside the broken one, which is removed before the rename.
    QFile::copy(modelAssetsDirectory() + QStringLiteral("/preview-studio.hdr"),
                assets.path("preview-studio.hdr") + QStringLiteral(".good"));
    QFile::remove(assets.path("preview-studio.hdr"));
    QFile::rename(assets.path("preview-studio.hdr") + QStringLiteral(".good"),
                  assets.path("preview-studio.hdr"));

    // Attached after the failure, so it counts only what the retries cause.
    QSignalSpy lifecycle(state.get(), &DeviceModelViewState::lifecycleChanged);
    state->retry();
    EXPECT_EQ(state->placeholderText(), QStringLiteral("Loading 3D model…"));
    // The off-thread check may end before it is awaited, and the load then goes on at once.
    const qsizetype afterFirstRetry = lifecycle.count();
    // The state is loading already, so this call must neither start a second check nor signal a
    // change.
    state->retry();
    EXPECT_EQ(lifecycle.count(), afterFirstRetry) << "the second retry joins the first";
    ASSERT_TRUE(settle(*state));
    // The same holds one phase later, while the model is being loaded.
    state->retry();
    state->reportLoaderStatus(1, {});
    state->reportBounds(sceneMin, sceneMax);
    state->reportFrameSwapped();
    state->reportFrameSwapped();
    // Three frames after the bounds: the warm-up, the frame that shows the scene and the one that
    // emits loaded.
    state->reportFrameSwapped();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(failed.count(), 1);
    state->retry();
    EXPECT_TRUE(state->sceneShown()) << "a shown scene is not reloaded";
}

TEST_F(ModelLifecycleTest, DestroyedMidCheckOrMidWarmUpCallsNothing)
{
    int callbacks = 0;
    // The context object of the connections. It outlives both states, so it is the end of the
    // state, not of the witness, that has to silence the callbacks.
    QObject witness;
    const auto watch = [&](DeviceModelViewState* s) {
        QObject::connect(s, &DeviceModelViewState::loaded, &witness, [&] { ++callbacks; });
        QObject::connect(s, &DeviceModelViewState::loadFailed, &witness, [&] { ++callbacks; });
    };
    watch(state.get());
    state->start();
    state.reset(); // the studio header is still being read
    // The check's result may arrive only now, after the state is gone, and must reach nobody.
    drainWorkers();

    auto warming = std::make_unique<DeviceModelViewState>();
    warming->setAssetsDirectory(assets.dir());
    watch(warming.get());
    warming->start();
    ASSERT_TRUE(settle(*warming));
    warming->reportLoaderStatus(1, {});
    warming->reportBounds(sceneMin, sceneMax);
    ASSERT_EQ(warming->phase(), DeviceModelViewState::Phase::warmingUp);
    // Destroyed between the bounds and the first swapped frame, when neither success nor failure
    // has been reported.
    warming.reset();
    drainWorkers();
    EXPECT_EQ(callbacks, 0);
}

TEST_F(ModelLifecycleTest, SupersededCheckIsDropped)
{
    // A failure from a slow first check must not land on the retry that replaced it.
    Assets broken;
    broken.write("preview-studio.hdr", "broken");
    state->setAssetsDirectory(broken.dir());
    QSignalSpy failed(state.get(), &DeviceModelViewState::loadFailed);
    {
        LogCapture quiet;
        state->start();
        ASSERT_TRUE(settle(*state));
    }
    state->setAssetsDirectory(assets.dir());
    state->retry();
    ASSERT_TRUE(settle(*state));
    // The good folder passes the check, and the one failure counted is still that of the broken
    // folder.
    EXPECT_EQ(state->phase(), DeviceModelViewState::Phase::loadingModel);
    EXPECT_EQ(failed.count(), 1);
}

// ---- camera over a loaded scene ----

class ModelCameraTest : public ::testing::Test {
public:
    void SetUp() override
    {
        state.setAssetsDirectory(assets.dir());
        state.setViewportSize({700, 600});
        // Set explicitly, so flights and the turntable run whatever the platform's setting is.
        state.setReducedMotion(false);
        loadScene(state);
    }
    void TearDown() override { drainWorkers(); }
    DevicePose pose() const { return *state.pose(); }
    // Setting an animation to its full duration applies the end value and stops it, so no test
    // waits for a flight.
    void finishFlight() { state.flight()->setCurrentTime(state.flight()->duration()); }
    ModelViewInputs connected() const
    {
        // Starts from the present inputs and clears only the showcase and the hint. A learn,
        // lesson, demo or selection set earlier stays in the copy, so callers that want a plain
        // view clear those themselves.
        ModelViewInputs in = state.inputs();
        in.showcase = false;
        in.hintControl.reset();
        return in;
    }

    Assets assets;
    DeviceModelViewState state;
};

TEST_F(ModelCameraTest, FlightEasesOutAndEndsExactly)
{
    state.setInputs(connected());
    // Connecting starts a flight of its own. It has to end before the start pose is taken.
    finishFlight();
    const DevicePose start = pose();
    const DevicePose end = state.frameControl(PanelControl::port4);
    state.flyTo(end, PanelControl::port4);
    EXPECT_EQ(state.flight()->duration(), 360);
    // Half of the 360 ms. Each part of the pose is then expected at start + (end - start) x e,
    // with the same eased e for zoom, target and azimuth.
    state.flight()->setCurrentTime(180);
    const double e = cubicBezierEasing(0.215, 0.61, 0.355, 1.0, 0.5);
    EXPECT_GT(e, 0.8) << "ease-out is well past half at half time";
    EXPECT_NEAR(pose().zoom, start.zoom + (end.zoom - start.zoom) * e, 1e-9);
    EXPECT_NEAR(pose().target.y, start.target.y + (end.target.y - start.target.y) * e, 1e-9);
    EXPECT_NEAR(pose().azimuth, start.azimuth + (end.azimuth - start.azimuth) * e, 1e-9);
    finishFlight();
    // Compared without a tolerance: at the end the pose is the target itself, not a sum of steps.
    EXPECT_EQ(pose(), end);
    EXPECT_EQ(state.focusedControl(), static_cast<int>(PanelControl::port4));
}

TEST_F(ModelCameraTest, ConnectingTurnsOnceIntoTheOverview)
{
    ModelViewInputs in = connected();
    // The input's own duration replaces the usual 360 ms for this one flight.
    in.transitionDuration = 760;
    const double startAzimuth = pose().azimuth;
    state.setInputs(in);
    EXPECT_EQ(state.turntable()->isRunning(), false);
    EXPECT_EQ(state.flight()->duration(), 760);
    // Subtracting 2 pi adds a full turn towards lower angles to the shortest way. If the showcase
    // happens to face the front already, the shortest turn is 0 and the azimuth stands pi lower at
    // this moment.
    state.flight()->setCurrentTime(380);
    // Ease-in-out is exactly half way at half time: half of the extra full turn.
    EXPECT_NEAR(pose().azimuth,
                startAzimuth +
                    (shortestTurn(startAzimuth, frontAzimuth) - 2 * std::numbers::pi) * 0.5,
                1e-6);
    finishFlight();
    // After the extra turn the pose still equals the plain overview, azimuth included.
    EXPECT_EQ(pose(), state.frameOverview());
}

TEST_F(ModelCameraTest, Reactions)
{
    // `before` brings the view into a starting situation, `change` edits the inputs, and
    // `expected` gives the pose to end in. `focused` is the control's number, or -1 for none.
    struct Case {
        const char* name;
        std::function<void(ModelCameraTest&)> before;
        std::function<void(ModelViewInputs&)> change;
        std::function<DevicePose(ModelCameraTest&)> expected;
        int focused;
    };
    const Case cases[] = {
        {"overview request while a control is focused",
         [](ModelCameraTest& t) { t.state.selectControl(PanelControl::port2, false); },
         [](ModelViewInputs& in) { ++in.overviewRequest; },
         [](ModelCameraTest& t) { return t.state.frameOverview(); }, -1},
        {"learn start frames its group", nullptr,
         [](ModelViewInputs& in) {
             // Outputs count from 0 and ports from 1, so output 2 is port3. The first output of
             // the group takes the focus.
             in.learnOutputs = std::vector<int>{2, 3};
         },
         [](ModelCameraTest& t) {
             return t.state.framePortGroup({2, 3});
         },
         static_cast<int>(PanelControl::port3)},
        {"learn of all outputs", nullptr,
         [](ModelViewInputs& in) { in.learnOutputs = std::vector<int>{}; },
         [](ModelCameraTest& t) { return t.state.framePortGroup({}); }, -1},
        {"learn end returns to the selected output",
         [](ModelCameraTest& t) {
             // Starts a learn first, because the case is about its end: the reaction comes from
             // the difference between old and new inputs. An empty list means all outputs, while a
             // reset optional means no learn at all.
             ModelViewInputs in = t.state.inputs();
             in.learnOutputs = std::vector<int>{0, 1};
             t.state.setInputs(in);
             t.finishFlight();
         },
         [](ModelViewInputs& in) {
             in.learnOutputs.reset();
             // The learn ends and output 5 is selected in one change, so the camera goes straight
             // to port6 and not by way of the overview.
             in.selectedOutput = 5;
         },
         [](ModelCameraTest& t) { return t.state.frameControl(PanelControl::port6); },
         static_cast<int>(PanelControl::port6)},
        {"learn end without a selection goes to the overview",
         [](ModelCameraTest& t) {
             ModelViewInputs in = t.state.inputs();
             in.learnOutputs = std::vector<int>{0, 1};
             t.state.setInputs(in);
             t.finishFlight();
         },
         [](ModelViewInputs& in) { in.learnOutputs.reset(); },
         [](ModelCameraTest& t) { return t.state.frameOverview(); }, -1},
        {"lesson pair", nullptr,
         [](ModelViewInputs& in) {
             // Both controls are framed together, and the first of them takes the focus.
             in.lessonControls = {PanelControl::midiIn, PanelControl::midiOut};
         },
         [](ModelCameraTest& t) {
             return t.state.frameControl(PanelControl::midiIn, PanelControl::midiOut);
         },
         static_cast<int>(PanelControl::midiIn)},
        {"tutorial demo frames the light", nullptr,
         [](ModelViewInputs& in) { in.tutorialDemo = ModelTutorialDemo::usbHost; },
         [](ModelCameraTest& t) { return t.state.frameControl(PanelControl::wifi); },
         static_cast<int>(PanelControl::wifi)},
        {"disconnect with a hint frames the hinted control", nullptr,
         [](ModelViewInputs& in) {
             in.showcase = true;
             // Back in the showcase the hint decides: the hinted control is framed instead of
             // starting the turntable.
             in.hintControl = PanelControl::func;
         },
         [](ModelCameraTest& t) { return t.state.frameControl(PanelControl::func); },
         static_cast<int>(PanelControl::func)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.setInputs(connected());
        finishFlight();
        if (c.before) {
            c.before(*this);
            // Ends the flight of the preparation, so the change starts from a settled pose.
            finishFlight();
        }
        ModelViewInputs in = state.inputs();
        // Edits a copy of the present inputs, so the state sees just this one difference.
        c.change(in);
        state.setInputs(in);
        finishFlight();
        EXPECT_EQ(pose(), c.expected(*this));
        EXPECT_EQ(state.focusedControl(), c.focused);
        // Back to a plain connected overview for the next case.
        ModelViewInputs plain = connected();
        // connected() copies the present inputs, so what a case has set must be cleared here or it
        // would leak into the next one.
        plain.learnOutputs.reset();
        plain.lessonControls.clear();
        plain.tutorialDemo.reset();
        plain.selectedOutput.reset();
        state.setInputs(plain);
        finishFlight();
        // Flies back explicitly, since clearing the inputs need not move the camera. It also drops
        // the focused control.
        state.flyTo(state.frameOverview(), std::nullopt);
        finishFlight();
    }
}

TEST_F(ModelCameraTest, ReducedMotionJumpsAndStandsStill)
{
    state.setReducedMotion(true);
    EXPECT_EQ(state.turntable()->isRunning(), false);
    state.setInputs(connected());
    // There is no finishFlight() here: the pose must be in place when setInputs() returns.
    EXPECT_EQ(pose(), state.frameOverview()) << "connecting shows the overview at once";
    EXPECT_NE(state.flight()->state(), QAbstractAnimation::Running);
    state.selectControl(PanelControl::port1);
    EXPECT_EQ(pose(), state.frameControl(PanelControl::port1));

    state.setReducedMotion(false);
    state.flyTo(state.frameOverview(), std::nullopt);
    // The flight has to be running when reduced motion comes on, or the jump below would prove
    // nothing.
    ASSERT_EQ(state.flight()->state(), QAbstractAnimation::Running);
    state.setReducedMotion(true);
    EXPECT_EQ(pose(), state.frameOverview()) << "a running flight jumps to its end";
}

TEST_F(ModelCameraTest, CoveredStandsStillUntilUncovered)
{
    // The showcase stops turning beneath a covering page and turns again after it.
    ASSERT_TRUE(state.turntable()->isRunning());
    state.setCovered(true);
    EXPECT_FALSE(state.turntable()->isRunning());
    state.setCovered(false);
    EXPECT_TRUE(state.turntable()->isRunning());

    // Connected and covered: the camera jumps, and a learn's markers do not pulse until the
    // view is uncovered.
    state.setInputs(connected());
    finishFlight();
    state.setCovered(true);
    // While covered, a selection is applied without a flight, so the view is already right when it
    // is uncovered.
    state.selectControl(PanelControl::port1);
    EXPECT_EQ(pose(), state.frameControl(PanelControl::port1));
    EXPECT_NE(state.flight()->state(), QAbstractAnimation::Running);
    ModelViewInputs learn = connected();
    learn.learnOutputs = std::vector<int>{0, 1};
    state.setInputs(learn);
    EXPECT_NE(state.jackPulse()->state(), QAbstractAnimation::Running);
    // The markers rest at full opacity, not at some point of the pulse.
    EXPECT_DOUBLE_EQ(state.jackOpacity(), 1.0);
    state.setCovered(false);
    // The learn that began under the cover is remembered: uncovering alone starts its pulse.
    EXPECT_EQ(state.jackPulse()->state(), QAbstractAnimation::Running);
}

TEST_F(ModelCameraTest, TurntableStepsTheAzimuth)
{
    ASSERT_TRUE(state.turntable()->isRunning());
    const double start = pose().azimuth;
    QSignalSpy changed(&state, &DeviceModelViewState::cameraChanged);
    const int stepMs = 42000 / 1008; // 41.67 ms per step
    // The integer division gives 41, so this is 430 ms. At 41.67 ms a step that is 10.3 steps, of
    // which 10 whole ones count: an azimuth change of about 0.062.
    state.turntable()->setCurrentTime(stepMs * 10 + 20);
    EXPECT_NEAR(pose().azimuth, start + 10 * 2 * std::numbers::pi / 1008, 1e-12);
    const qsizetype updates = changed.count();
    // 440 ms is 10.6 steps, still step 10, so cameraChanged must stay silent and nothing is
    // redrawn.
    state.turntable()->setCurrentTime(stepMs * 10 + 30);
    EXPECT_EQ(changed.count(), updates) << "no update within a step";
    EXPECT_EQ(pose().zoom, 1.15);

    ModelViewInputs hinted = state.inputs();
    hinted.hintControl = PanelControl::usb;
    state.setInputs(hinted);
    // A hint stops the turning, and the camera leaves from wherever the turntable stood.
    EXPECT_EQ(state.turntable()->isRunning(), false);
    finishFlight();
    EXPECT_EQ(pose(), state.frameControl(PanelControl::usb));
}

TEST_F(ModelCameraTest, GesturesOrbitZoomAndFling)
{
    state.setInputs(connected());
    finishFlight();
    const DevicePose before = pose();
    state.beginGesture(1);
    state.dragBy(50, 0);
    // 50 pixels turn the camera by 0.4 radians, or 0.008 a pixel. The vertical drag below has the
    // same rate: 25 pixels give 0.2.
    EXPECT_NEAR(pose().azimuth, before.azimuth - 0.4, 1e-12) << "dragging right turns down";
    state.dragBy(0, 25);
    EXPECT_NEAR(pose().elevation, before.elevation + 0.2, 1e-12) << "dragging down raises";
    // The speed is the length of both parts together: the root of 40^2 + 30^2 is 50.
    state.endGesture(40, 30); // 50 px/s: no fling
    EXPECT_NE(state.flight()->state(), QAbstractAnimation::Running);
    const DevicePose released = pose();

    state.beginGesture(1);
    state.dragBy(10, 0);
    // Taken after the drag, because the fling adds its turn to the pose at release.
    const DevicePose dragged = pose();
    state.endGesture(3000, 0);
    ASSERT_EQ(state.flight()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(state.flight()->duration(), 240);
    finishFlight();
    // The velocity of 3000 px/s is far above what the limit allows, so the turn is cut to 0.36, in
    // the direction of the drag.
    EXPECT_NEAR(pose().azimuth, dragged.azimuth - 0.36, 1e-12) << "a fling is at most 0.36";
    EXPECT_NE(released, pose());

    state.beginGesture(2);
    state.pinchTo(10);
    // A pinch to 10 is cut to the largest zoom, which is 2.5 while no control has the focus.
    EXPECT_DOUBLE_EQ(pose().zoom, 2.5) << "no control focused";
    state.endGesture(3000, 0);
    EXPECT_NE(state.flight()->state(), QAbstractAnimation::Running) << "a pinch never flings";
    state.scrollBy(100);
    // Scrolling multiplies the zoom by exp(-0.002 x amount): 100 gives a factor of 0.819, so 2.5
    // becomes about 2.05.
    EXPECT_NEAR(pose().zoom, 2.5 * std::exp(-0.2), 1e-12);
}

TEST_F(ModelCameraTest, ZoomedOutputAndTapReset)
{
    state.setInputs(connected());
    finishFlight();
    EXPECT_EQ(state.zoomedOutput(), -1);
    QSignalSpy inspected(&state, &DeviceModelViewState::inspectControl);
    state.selectControl(PanelControl::port3);
    finishFlight();
    // The output number is one less than the port number, so port3 gives 2.
    EXPECT_EQ(state.zoomedOutput(), 2);
    ASSERT_EQ(inspected.count(), 1);
    // takeFirst() also empties the spy, so the next count starts from zero.
    EXPECT_EQ(inspected.takeFirst().at(0).toInt(), static_cast<int>(PanelControl::port3));
    state.focusOutput(8);
    EXPECT_EQ(state.zoomedOutput(), 2) << "outside 0..7 is ignored";

    state.tap();
    finishFlight();
    EXPECT_EQ(pose(), state.frameOverview());
    ASSERT_EQ(inspected.count(), 1);
    // Returning to the overview is reported as control -1.
    EXPECT_EQ(inspected.takeFirst().at(0).toInt(), -1);
    state.tap();
    EXPECT_EQ(inspected.count(), 0) << "already in the overview";
}

TEST_F(ModelCameraTest, TapsOnTheModelReachTheirControls)
{
    state.setAreaSize({700, 600});
    using C = PanelControl;
    // `inspected` lists the values inspectControl must send for this tap, in order. An empty list
    // means that the tap sends nothing at all.
    struct Tap {
        std::optional<C> on; // at its rectangle's centre; none: a corner of the model area
        std::vector<int> inspected;
        bool framesIt; // the camera flies to the tapped control, else it stays
    };
    struct Case {
        const char* name;
        std::function<void(ModelViewInputs&)> change;
        std::vector<Tap> taps;
    };
    const int none = -1;
    // The two learn cases differ: with all outputs open a tap on a jack picks it, while with
    // listed outputs the same tap is handled as a miss and returns to the overview. In a lesson or
    // a demo even a miss is silent.
    const Case cases[] = {
        {"connected: a tap selects and frames, a miss returns",
         [](ModelViewInputs&) {},
         {{C::port3, {int(C::port3)}, true}, {std::nullopt, {none}, false}}},
        {"lesson: only its controls, the camera stays",
         [](ModelViewInputs& in) {
             in.lessonControls = {C::midiIn, C::midiOut};
         },
         {{C::midiOut, {int(C::midiOut)}, false},
          {C::port5, {}, false},
          {std::nullopt, {}, false}}},
        {"learn of all outputs: a jack is picked",
         [](ModelViewInputs& in) { in.learnOutputs = std::vector<int>{}; },
         {{C::port2, {int(C::port2)}, false}, {C::midiIn, {}, false}}},
        {"learn of listed outputs: the model ignores the tap",
         [](ModelViewInputs& in) { in.learnOutputs = std::vector<int>{1}; },
         {{C::port2, {none}, false}}},
        {"button demo: only the button counts",
         [](ModelViewInputs& in) { in.tutorialDemo = ModelTutorialDemo::funcStart; },
         {{C::func, {int(C::func)}, false}, {C::usb, {}, false}}},
        {"light demo: taps do nothing",
         [](ModelViewInputs& in) { in.tutorialDemo = ModelTutorialDemo::usbHost; },
         {{C::wifi, {}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelViewInputs in = connected();
        c.change(in);
        state.setInputs(in);
        finishFlight();
        for (const Tap& tap : c.taps) {
            SCOPED_TRACE(tap.on ? panelControlName(*tap.on) : "a corner");
            // Taps of one case follow each other, so the second starts where the first left the
            // camera: the miss in the first case is made from the framed port3.
            const DevicePose before = pose();
            // A point 2 pixels from the top left corner, away from the controls.
            QPointF at(2, 2);
            if (tap.on) {
                const QRectF rect = state.controlRect(int(*tap.on));
                // An empty rectangle has a centre too, so without this check the tap would land
                // somewhere and prove nothing.
                ASSERT_FALSE(rect.isEmpty());
                at = rect.center();
            }
            QSignalSpy inspected(&state, &DeviceModelViewState::inspectControl);
            state.tapAt(at.x(), at.y(), true);
            finishFlight();
            std::vector<int> got;
            for (const QList<QVariant>& args : inspected) {
                got.push_back(args.at(0).toInt());
            }
            EXPECT_EQ(got, tap.inspected);
            // Three outcomes: the control is framed, the camera stays, or, for a tap that reported
            // only -1, it returns to the overview.
            if (tap.framesIt) {
                EXPECT_EQ(pose(), state.frameControl(*tap.on));
            } else if (tap.inspected != std::vector<int>{none}) {
                EXPECT_EQ(pose(), before);
            } else {
                EXPECT_EQ(pose(), state.frameOverview());
            }
        }
        ModelViewInputs plain = connected();
        plain.learnOutputs.reset();
        plain.lessonControls.clear();
        plain.tutorialDemo.reset();
        state.setInputs(plain);
        state.flyTo(state.frameOverview(), std::nullopt);
        finishFlight();
    }

    // Turned behind the panel there is no projection: a tap only returns to the overview.
    DevicePose behind = state.frameOverview();
    // Just beyond a quarter turn, which is about 1.571.
    behind.azimuth = 1.6;
    state.flyTo(behind, PanelControl::port3);
    finishFlight();
    EXPECT_FALSE(state.projection());
    EXPECT_TRUE(state.overlayPlan().empty());
    QSignalSpy inspected(&state, &DeviceModelViewState::inspectControl);
    // The middle of the area. Without a projection no control can be looked up there, so the
    // single signal carries -1.
    state.tapAt(350, 300, true);
    ASSERT_EQ(inspected.count(), 1);
    EXPECT_EQ(inspected.at(0).at(0).toInt(), none);
}

TEST_F(ModelCameraTest, OverlaysFollowThePoseAndTheLearnPulse)
{
    state.setAreaSize({700, 600});
    state.setInputs(connected());
    finishFlight();
    const auto keyed = [this](const QString& key) {
        // Reads the plan afresh on each call, so the same helper serves before and after a flight.
        const auto& plan = state.overlayPlan();
        return std::any_of(plan.begin(), plan.end(),
                           [&](const OverlayItem& item) { return item.key == key; });
    };
    state.selectControl(PanelControl::port3, false);
    // Selecting only starts the flight. The marker depends on the zoom reached and not on the
    // focus alone.
    EXPECT_FALSE(keyed(QStringLiteral("model-marker-port3"))) << "still at the overview zoom";
    finishFlight();
    EXPECT_TRUE(keyed(QStringLiteral("model-marker-port3")));

    ModelViewInputs learn = connected();
    learn.learnOutputs = std::vector<int>{0, 1};
    state.setInputs(learn);
    finishFlight();
    // A learn takes the place of the focus marker: each listed output has its own marker, and the
    // selected control loses its one.
    EXPECT_FALSE(keyed(QStringLiteral("model-marker-port3")));
    EXPECT_TRUE(keyed(QStringLiteral("learn-marker-port1")));
    EXPECT_TRUE(keyed(QStringLiteral("learn-marker-port2")));
    ASSERT_EQ(state.jackPulse()->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(state.jackOpacity(), 1.0) << "the pulse starts bright";
    QSignalSpy pulsed(&state, &DeviceModelViewState::jackOpacityChanged);
    // 850 ms is the dimmest point of the pulse. At 425 ms it is half way between 1 and 0.38, which
    // is 0.69.
    state.jackPulse()->setCurrentTime(850);
    EXPECT_NEAR(state.jackOpacity(), 0.38, 1e-9);
    state.jackPulse()->setCurrentTime(425);
    EXPECT_NEAR(state.jackOpacity(), 0.38 + 0.62 * 0.5, 1e-9);
    // Each new opacity is signalled once, so two changed times give two signals.
    EXPECT_EQ(pulsed.count(), 2);

    state.setReducedMotion(true);
    EXPECT_DOUBLE_EQ(state.jackOpacity(), 1.0) << "still and full under reduced motion";
}

} // namespace
} // namespace vesk
