// The CV screens on the connection page over the real view model and the simulated module: the
// learn overlay, the app-bar strip and the write screen by phase, back cancelling a learn, the
// tutorial's jack entry, the 3D view framing the chosen output and the Device section's
// calibration row.

#include "connection/view_models/connection_fixture.h"
#include "core/protocol/commands.h"
#include "core/protocol/payload_map.h"
#include "platform/motion/reduced_motion.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/device_section_model.h"
#include "screens/cv/cv_learn_guide.h"
#include "screens/model/device_model_view_state.h"
#include "support/qml_fixture.h"
#include "ui/guide_preference.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::QmlFixture;

namespace {

class CvPageTest : public vesk::test::ConnectionTest {
protected:
    void SetUp() override { ReducedMotion::instance()->setReduced(true); }
    void TearDown() override { ReducedMotion::instance()->setReduced(false); }
    ~CvPageTest() override { fixture.reset(); }

    // The page connected to the simulated module with the CV section shown and loaded.
    void openCvSection(QSize size = QSize(1000, 644))
    {
        fixture = std::make_unique<QmlFixture>(size, QmlFixture::Rendering::hardware);
        fixture->load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                      {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return page().startupDone(); }, 90'000))
            << "the 3D model did not load";
        run(vm->connectMock());
        ASSERT_TRUE(vm->connected()) << vm->messageText().toStdString();
        settle(1000);
        page().showSettingsSection(QStringLiteral("cv"));
        settle(500);
        ASSERT_NO_FATAL_FAILURE(nextFrame());
        QQuickItem* row = item(QStringLiteral("cv-output-1"));
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isVisible());
    }
    ConnectionPageState& page()
    {
        return *fixture->root()->property("pageState").value<ConnectionPageState*>();
    }
    QQuickItem* item(const QString& name) { return fixture->findInWindow(name); }
    bool shown(const QString& name)
    {
        QQuickItem* target = item(name);
        return target && target->isVisible();
    }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    // Scrolls the management panel until `name` is in view.
    void scrollTo(const QString& name)
    {
        QQuickItem* scroll = item(QStringLiteral("page-scroll"));
        QQuickItem* target = item(name);
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(target, nullptr) << name.toStdString();
        const qreal top =
            target->mapToItem(scroll->property("contentItem").value<QQuickItem*>(), QPointF(0, 0))
                .y();
        scroll->setProperty("contentY", std::max<qreal>(0, top - 8));
        settle();
    }
    // A section switch places its list after the next frame: wait for it on real time.
    void nextFrame()
    {
        QSignalSpy swapped(&fixture->window(), &QQuickWindow::frameSwapped);
        fixture->window().update();
        ASSERT_TRUE(swapped.wait(5000)) << "no frame";
        settle();
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(&fixture->window(), key);
        settle();
    }
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
        }
    }
    std::optional<CvLearnPhase> phase()
    {
        CvLearnGuide* guide = page().activeCvLearnGuide();
        return guide ? std::optional(guide->phase()) : std::nullopt;
    }
    // Waits on the manual clock until the guide reaches `wanted` or `limitMs` pass.
    bool reach(CvLearnPhase wanted, int64_t limitMs = 3000)
    {
        for (int64_t t = 0; t < limitMs && phase() != wanted; t += 10) {
            clock->advance(10);
        }
        return phase() == wanted;
    }
    // What the page shows over its content while a guide runs.
    struct Cover {
        bool overlay;
        bool strip;
        bool writeScreen;
        bool panelEnabled;
    };
    Cover cover()
    {
        QQuickItem* management = item(QStringLiteral("management-view"));
        return {shown(QStringLiteral("cv-learn-overlay")),
                shown(QStringLiteral("cv-learn-app-bar-barrier")),
                shown(QStringLiteral("cv-learn-write-screen")),
                management && management->isEnabled()};
    }
    void expectCover(bool overlay, bool strip, bool writeScreen, bool panelEnabled)
    {
        const Cover c = cover();
        EXPECT_EQ(c.overlay, overlay);
        EXPECT_EQ(c.strip, strip);
        EXPECT_EQ(c.writeScreen, writeScreen);
        EXPECT_EQ(c.panelEnabled, panelEnabled);
    }

    std::unique_ptr<QmlFixture> fixture;
};

} // namespace

TEST_F(CvPageTest, OverlayAndStripFollowTheGuideAndBackCancelsIt)
{
    ASSERT_NO_FATAL_FAILURE(openCvSection());
    expectCover(false, false, false, true);

    // Confirm: the guide covers the page; back leaves it like "Not Now".
    click(QStringLiteral("cv-midi-learn"));
    ASSERT_TRUE(reach(CvLearnPhase::confirm));
    {
        SCOPED_TRACE("confirm");
        expectCover(true, true, false, false);
        EXPECT_TRUE(page().cvLearnOutputs().isEmpty());
        EXPECT_TRUE(shown(QStringLiteral("cv-learn-primary")));
        fixture->saveShot(QStringLiteral("cv-page-confirm"));
    }
    const int focusBefore = page().cvFocusCount();
    press(Qt::Key_Escape);
    EXPECT_EQ(phase(), std::nullopt);
    EXPECT_EQ(page().cvFocusCount(), focusBefore) << "closing in confirm asks for no focus";
    expectCover(false, false, false, true);

    // Pick: the tutorial's jack entry chooses the output and the learn listens on it.
    click(QStringLiteral("cv-midi-learn"));
    ASSERT_TRUE(reach(CvLearnPhase::confirm));
    click(QStringLiteral("cv-learn-primary"));
    ASSERT_TRUE(reach(CvLearnPhase::pick));
    {
        SCOPED_TRACE("pick");
        expectCover(true, true, false, false);
        EXPECT_EQ(page().selectedCvOutput(), std::nullopt);
        fixture->saveShot(QStringLiteral("cv-page-pick"));
    }
    page().inspectCvJack(2);
    settle();
    EXPECT_EQ(page().selectedCvOutput(), std::optional<int64_t>(2));
    const int focusPicked = page().cvFocusCount();
    ASSERT_TRUE(reach(CvLearnPhase::listen))
        << "phase " << (phase() ? static_cast<int>(*phase()) : -1);
    {
        SCOPED_TRACE("listen");
        expectCover(true, true, false, false);
        EXPECT_EQ(page().cvLearnOutputs(), QVariantList{2});
        fixture->saveShot(QStringLiteral("cv-page-listen"));
    }
    // Outside pick the jack entry leaves a running learn alone.
    page().inspectCvJack(5);
    settle();
    EXPECT_EQ(page().selectedCvOutput(), std::optional<int64_t>(2));
    EXPECT_EQ(phase(), CvLearnPhase::listen);

    // Back stops the learn and brings the selected row back.
    press(Qt::Key_Escape);
    EXPECT_EQ(phase(), std::nullopt);
    EXPECT_EQ(page().cvFocusCount(), focusPicked + 1);
    expectCover(false, false, false, true);
    settle(3000);
    EXPECT_EQ(phase(), std::nullopt) << "a cancelled learn stays cancelled";
}

TEST_F(CvPageTest, AnOutputChosenInTheListFramesItsJackUntilALearnOrTheOverviewTakesOver)
{
    ASSERT_NO_FATAL_FAILURE(openCvSection());
    QQuickItem* view = item(QStringLiteral("deviceModelView"));
    ASSERT_NE(view, nullptr);
    auto* camera = view->property("viewState").value<DeviceModelViewState*>();
    ASSERT_NE(camera, nullptr);
    const auto framed = [&] {
        settle();
        return camera->focusedControl();
    };
    const auto jack = [](int output) { return static_cast<int>(PanelControl::port1) + output; };
    EXPECT_EQ(framed(), -1);

    click(QStringLiteral("cv-output-3"));
    EXPECT_EQ(framed(), jack(2));
    EXPECT_EQ(camera->zoomedOutput(), 2);
    ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("cv-output-6")));
    click(QStringLiteral("cv-output-6"));
    EXPECT_EQ(framed(), jack(5));
    EXPECT_EQ(camera->zoomedOutput(), 5);
    fixture->saveShot(QStringLiteral("cv-page-output-framed"));

    // A learn frames the jacks it may use and, once it ends, the open output again.
    ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("cv-midi-learn")));
    click(QStringLiteral("cv-midi-learn"));
    ASSERT_TRUE(reach(CvLearnPhase::confirm));
    EXPECT_EQ(framed(), jack(5)) << "the question leaves the camera alone";
    click(QStringLiteral("cv-learn-primary"));
    ASSERT_TRUE(reach(CvLearnPhase::pick));
    EXPECT_EQ(framed(), -1) << "every jack in sight while one is chosen";
    press(Qt::Key_Escape);
    EXPECT_EQ(framed(), jack(5));
    EXPECT_EQ(camera->zoomedOutput(), 5);

    // Closing the row leaves the close-up; a learn without its guide and with no output open
    // asks for the overview.
    run(tutorialSeen.store->setBool(QString::fromLatin1(GuidePreference::cvMidiLearnHideGuide),
                                    true));
    ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("cv-output-6")));
    click(QStringLiteral("cv-output-6"));
    ASSERT_EQ(page().selectedCvOutput(), std::nullopt);
    EXPECT_EQ(framed(), jack(5));
    const int requests = page().cvOverviewRequest();
    ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("cv-midi-learn")));
    click(QStringLiteral("cv-midi-learn"));
    EXPECT_EQ(page().cvOverviewRequest(), requests + 1);
    EXPECT_EQ(framed(), -1);
    EXPECT_EQ(camera->zoomedOutput(), -1);
    click(QStringLiteral("cv-midi-learn"));
}

TEST_F(CvPageTest, CalibrationRowOpensTheCalibrationPage)
{
    // The simulated module has no calibration: its capabilities answer as one that has.
    vesk::test::FaultPlan calibrated(vesk::test::Fault::moduleStatus,
                                     static_cast<int64_t>(Command::capabilities), 0, -1);
    calibrated.status = 0;
    calibrated.details =
        PayloadMap{{0, PayloadValue::boolean(true)}, {1, PayloadValue::boolean(true)},
                   {2, PayloadValue::boolean(true)}, {3, PayloadValue::boolean(false)},
                   {4, PayloadValue::integer(0)},    {5, PayloadValue::integer(0)},
                   {6, PayloadValue::integer(8)},    {7, PayloadValue::integer(-5000)},
                   {8, PayloadValue::integer(5000)}, {9, PayloadValue::integer(256)}};
    plans.push_back(calibrated);
    ASSERT_NO_FATAL_FAILURE(openCvSection());
    page().showSettingsSection(QStringLiteral("device"));
    settle(500);
    ASSERT_NO_FATAL_FAILURE(nextFrame());
    ASSERT_TRUE(page().deviceSection()->calibrationEnabled());
    ASSERT_NO_FATAL_FAILURE(scrollTo(QStringLiteral("cv-calibration")));
    click(QStringLiteral("cv-calibration"));
    ASSERT_TRUE(page().calibrationOpen());
    EXPECT_TRUE(shown(QStringLiteral("cv-calibration-page")));
    fixture->saveShot(QStringLiteral("cv-page-calibration"));

    click(QStringLiteral("cv-calibration-exit"));
    settle();
    EXPECT_FALSE(page().calibrationOpen());
    EXPECT_FALSE(shown(QStringLiteral("cv-calibration-page")));

    // Without a session there is nothing to open.
    run(vm->disconnect());
    settle();
    EXPECT_FALSE(page().openCvCalibration());
    EXPECT_FALSE(page().calibrationOpen());
}

TEST_F(CvPageTest, FocusedOutputScrollsIntoTheManagementPanelsView)
{
    // The smallest window and the default one: the panel scrolls in the management panel's list.
    for (const QSize size : {QSize(360, 640), QSize(1000, 644)}) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(openCvSection(size));
        // Straight after a section switch: the switch's own deferred scroll must not undo it.
        page().showSettingsSection(QStringLiteral("device"));
        page().showSettingsSection(QStringLiteral("cv"));
        page().showCvOutput(7);
        settle(500);
        ASSERT_NO_FATAL_FAILURE(nextFrame());
        ASSERT_NO_FATAL_FAILURE(nextFrame());
        QQuickItem* scroll = item(QStringLiteral("page-scroll"));
        QQuickItem* row = item(QStringLiteral("cv-output-8"));
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(row, nullptr);
        const QRectF inView = row->mapRectToItem(scroll, QRectF(0, 0, row->width(), row->height()));
        EXPECT_GE(inView.top(), 0);
        EXPECT_LE(inView.bottom(), scroll->height());
        if (size.width() == 360) {
            EXPECT_GT(scroll->property("contentY").toReal(), 0) << "the list scrolled";
        }
        fixture->saveShot(QStringLiteral("cv-page-section-%1").arg(size.width()));
    }
}

TEST_F(CvPageTest, LearnedNoteIsWrittenBehindTheWriteScreen)
{
    // After the learn's first look at the monitor, every read finds middle C played and released.
    vesk::test::FaultPlan played(vesk::test::Fault::moduleStatus,
                                 static_cast<int64_t>(Command::midiMonitor), 1, -1);
    played.status = 0;
    const int64_t noteOn = 0x6479212; // TRS (its one enabled input), note-on, key 60, velocity 100
    const int64_t noteOff = noteOn & ~(int64_t{0x7F} << 20);
    played.details =
        PayloadMap{{0, PayloadValue::integer(2)},   {1, PayloadValue::integer(2)},
                   {2, PayloadValue::integer(0)},   {3, PayloadValue::integer(2)},
                   {4, PayloadValue::integer(100)}, {5, PayloadValue::integer(noteOn)},
                   {6, PayloadValue::integer(200)}, {7, PayloadValue::integer(noteOff)}};
    plans.push_back(played);
    ASSERT_NO_FATAL_FAILURE(openCvSection());
    click(QStringLiteral("cv-midi-learn"));
    ASSERT_TRUE(reach(CvLearnPhase::confirm));
    click(QStringLiteral("cv-learn-primary"));
    ASSERT_TRUE(reach(CvLearnPhase::pick));
    // The write screen is looked at the moment the guide enters its writing phase.
    std::optional<Cover> writing;
    QObject::connect(&page(), &ConnectionPageState::cvLearnGuideChanged, fixture->root(), [&] {
        if (!writing && page().cvLearnWriting()) {
            writing = cover();
            fixture->saveShot(QStringLiteral("cv-page-write-screen"));
        }
    });
    page().inspectCvJack(2);
    for (int64_t t = 0; t < 10'000 && phase() != CvLearnPhase::result; t += 10) {
        clock->advance(10);
    }
    ASSERT_TRUE(writing.has_value()) << "the learn never wrote";
    EXPECT_TRUE(writing->writeScreen);
    EXPECT_FALSE(writing->panelEnabled);
    ASSERT_EQ(phase(), CvLearnPhase::result);
    expectCover(true, true, false, false);
}
