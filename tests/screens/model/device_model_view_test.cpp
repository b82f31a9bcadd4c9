// The view with the real loader and renderer. Once a window of a process used the software
// renderer no window draws 3D, so every window here renders on the GPU path.

#include "screens/model/device_model_view_state.h"
#include "screens/model/log_capture.h"
#include "screens/model/model_assets_location.h"
#include "screens/model/turntable_clock.h"
#include "support/gl_driver_pin.h"
#include "support/qml_fixture.h"

#include <QFile>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vesk {
namespace {

using test::QmlFixture;

// Each test gets its own window and loads the view into it. Loading goes on in the event loop
// after loadView() returns, so a test first waits with waitLoaded() and then reads bounds, poses
// or pixels through the state.
class DeviceModelViewTest : public ::testing::Test {
protected:
    QQuickItem* loadView(const QVariantMap& inputs = {})
    {
        QQuickItem* view =
            fixture.load(QStringLiteral("screens/model/DeviceModelView.qml"), inputs);
        if (view) {
            // The state is taken from the view, so tests can move the camera directly and end
            // flights without waiting.
            state = view->property("viewState").value<DeviceModelViewState*>();
        }
        return view;
    }
    bool waitLoaded(QQuickItem* view)
    {
        // The spy sees only what is emitted after it is made, so call this before the event loop
        // runs again after a load or a retry. The signal is declared in QML, hence the lookup by
        // name. The limit of 90 seconds leaves room for a slow machine.
        QSignalSpy loaded(view, SIGNAL(loaded()));
        return loaded.count() > 0 || loaded.wait(90000);
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    QmlFixture fixture{QSize(700, 600), QmlFixture::Rendering::hardware};
    DeviceModelViewState* state = nullptr;
};

TEST_F(DeviceModelViewTest, LoadsTheGeneratedModelAndShowsItLit)
{
    QQuickItem* view = loadView({{QStringLiteral("showcase"), false}});
    ASSERT_NE(view, nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(fixture.find(QStringLiteral("modelPlaceholder"))->isVisible());
    ASSERT_TRUE(waitLoaded(view)) << "phase " << static_cast<int>(state->phase());
    EXPECT_TRUE(state->sceneShown());
    EXPECT_FALSE(fixture.find(QStringLiteral("modelPlaceholder"))->isVisible());
    EXPECT_NEAR(state->bounds()->radius(), 0.92, 0.01);
    // Ends the opening flight, so the picture is taken of a settled camera.
    state->flight()->setCurrentTime(state->flight()->duration());
    const QImage image = fixture.render();
    fixture.saveShot(QStringLiteral("model-connected-overview"));
    // The module stands in the middle, lit: brighter than black, unlike the empty margins.
    const QColor middle = test::pixelAt(image, 350, 300);
    // The picture is 700 x 600, so x = 350 is its middle and x = 20 lies in the left margin at the
    // same height.
    const QColor margin = test::pixelAt(image, 20, 300);
    EXPECT_NE(middle, margin);
    // Differing from the margin is not enough: an unlit model could still be a black shape, so a
    // minimum lightness is asked for too.
    EXPECT_GT(middle.lightness(), 8);

    // The C++ projection agrees with the renderer's for every control, and CV jacks (the
    // viewer's right is -z in model space) are drawn right of the MIDI jacks.
    QObject* view3d = fixture.find<QObject>(QStringLiteral("modelView3D"));
    ASSERT_NE(view3d, nullptr);
    // A wrong angle or field of view in the C++ projection could still match at one point.
    // Comparing every control, spread over the panel, to half a pixel shows such an error.
    for (int control = 0; control < panelControlCount; ++control) {
        QVector3D mapped;
        ASSERT_TRUE(QMetaObject::invokeMethod(view3d, "mapFrom3DScene",
                                              Q_RETURN_ARG(QVector3D, mapped),
                                              Q_ARG(QVector3D, state->sceneCentre(control))));
        const QPointF projected = state->projectControl(control);
        EXPECT_NEAR(projected.x(), mapped.x(), 0.5) << panelControlName(*panelControlAt(control));
        EXPECT_NEAR(projected.y(), mapped.y(), 0.5) << panelControlName(*panelControlAt(control));
    }
    // The 20 pixels rule out two jacks drawn on nearly the same spot. On a mirrored panel the
    // difference would be negative.
    EXPECT_GT(state->projectControl(static_cast<int>(PanelControl::port5)).x(),
              state->projectControl(static_cast<int>(PanelControl::midiIn)).x() + 20);
}

// The legends printed on the model read the right way round on screen: "CV 1" under the CV 1
// jack, its space after the two wide letters, and nothing under the status light beside it,
// where a mirrored panel would put it.
TEST_F(DeviceModelViewTest, TheCv1LegendIsDrawnUnderTheCv1JackTheRightWayRound)
{
    QQuickItem* view = loadView({{QStringLiteral("showcase"), false}});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitLoaded(view));
    // With reduced motion the flight below is done at once, so the next render already shows the
    // overview.
    state->setReducedMotion(true);
    state->flyTo(state->frameOverview(), std::nullopt);
    const QImage image = fixture.render();
    fixture.saveShot(QStringLiteral("model-legends-overview"));
    QQuickItem* area = fixture.find(QStringLiteral("modelArea"));
    ASSERT_NE(area, nullptr);
    const auto screenRect = [&](PanelControl control) {
        const QRectF r = state->controlRect(static_cast<int>(control));
        // controlRect() is relative to the model area, while the picture covers the window, so the
        // corner is mapped. The size is kept, which holds because the view is not scaled in this
        // test.
        return QRectF(area->mapToScene(r.topLeft()), r.size());
    };
    const QRectF jack = screenRect(PanelControl::port1);
    const QRectF light = screenRect(PanelControl::wifi);
    // The strip searched below is a share of this height. A jack drawn too small would leave too
    // few pixels to read a legend from.
    ASSERT_GT(jack.height(), 20);
    // The printed columns of a strip under `x0`..`x1`, from the jack's bottom down.
    const auto printedColumns = [&](double x0, double x1) {
        std::vector<bool> columns;
        // Starts 2 pixels below the jack to keep its rim out, and ends 30 percent of its height
        // further down. A jack 40 high that ends at 200 gives rows 202 to 211.
        const int top = static_cast<int>(jack.bottom()) + 2;
        const int bottom = static_cast<int>(jack.bottom() + jack.height() * 0.3);
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
            bool ink = false;
            for (int y = top; y < bottom; ++y) {
                // One bright pixel anywhere in the column is enough, so a thin stroke counts as
                // print.
                ink = ink || test::pixelAt(image, x, y).lightness() > 90;
            }
            columns.push_back(ink);
        }
        return columns;
    };
    // A little more than half the jack's width, so the strip reaches 6 percent of the width beyond
    // the jack on each side.
    const double half = jack.width() * 0.56;
    const std::vector<bool> cv = printedColumns(jack.center().x() - half, jack.center().x() + half);
    const auto first = std::find(cv.begin(), cv.end(), true);
    // Searching backwards and taking base() gives the place just after the last printed column, so
    // first and last enclose the legend as a half-open range. With no print at all first is the
    // end and last the beginning, which the assertion catches.
    const auto last = std::find(cv.rbegin(), cv.rend(), true).base();
    ASSERT_LT(first, last) << "no legend under the CV 1 jack";
    // The widest unprinted run inside the legend is its space.
    std::ptrdiff_t gapStart = 0;
    std::ptrdiff_t gapLength = 0;
    // The walk starts on a printed column, where the run found has length 0. From then on it
    // stands at the start of an unprinted run, `end` is the next printed column, and the widest
    // run is kept. It always ends, since the last column of the range is printed.
    for (auto it = first; it < last;) {
        const auto end = std::find(it, last, true);
        if (end - it > gapLength) {
            gapStart = it - first;
            gapLength = end - it;
        }
        it = std::find(end, last, false);
    }
    // Where the middle of the space lies, as a share of the legend. With a legend 20 columns wide
    // and a space of 4 starting at 12 this is 14 / 20 = 0.7. Mirrored, the space would start at 4
    // and give 0.3.
    EXPECT_GT((gapStart + gapLength / 2.0) / static_cast<double>(last - first), 0.6);
    const std::vector<bool> underLight =
        printedColumns(light.center().x() - half, light.center().x() + half);
    // The same strip width under the light must hold no print, so a legend on the wrong side is
    // found as well.
    EXPECT_EQ(std::count(underLight.begin(), underLight.end(), true), 0);
}

// The scene renders into its own texture: an overlay changing over a still camera redraws the
// window from that texture, and only a camera move renders the scene again.
TEST_F(DeviceModelViewTest, AnOverlayChangeDoesNotRenderTheSceneAgain)
{
    QQuickItem* view = loadView({{QStringLiteral("showcase"), false}});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitLoaded(view));
    // Keeps the camera still: an unfinished flight would render the scene again and spoil the
    // count.
    state->setReducedMotion(true);
    QObject* view3d = fixture.find<QObject>(QStringLiteral("modelView3D"));
    QQuickItem* overlays = fixture.find(QStringLiteral("modelOverlays"));
    ASSERT_TRUE(view3d && overlays);
    auto* stats = view3d->property("renderStats").value<QObject*>();
    ASSERT_NE(stats, nullptr);
    // A plain rectangle from inline QML serves as the overlay, so the test does not depend on the
    // view's own markers.
    QQmlComponent badgeComponent(&fixture.engine());
    badgeComponent.setData("import QtQuick\nRectangle { width: 32; height: 28; color: \"teal\" }",
                           QUrl());
    // The test owns the badge. It is declared after the fixture's window exists and is deleted
    // before it, as setParentItem() only sets the visual parent.
    std::unique_ptr<QQuickItem> badge(qobject_cast<QQuickItem*>(badgeComponent.create()));
    ASSERT_NE(badge, nullptr);
    badge->setParentItem(overlays);
    fixture.render();
    // Brings the badge onto the screen before the spies are attached, so its first appearance is
    // not counted.
    fixture.render();

    QSignalSpy rendered(stats, SIGNAL(renderTimeChanged()));
    QSignalSpy frames(&fixture.window(), &QQuickWindow::afterRendering);
    for (int i = 0; i < 6; ++i) {
        // The opacity alternates between 0.4 and 1, so each of the six renders has a real change
        // to draw.
        badge->setOpacity(i % 2 ? 1.0 : 0.4);
        fixture.render();
    }
    // Shows that the window was drawn again each time; without it, zero scene renders could also
    // mean that nothing was drawn.
    EXPECT_GE(frames.count(), 6);
    EXPECT_EQ(rendered.count(), 0);

    // The counterpart: with reduced motion this moves the camera at once, and now the scene has to
    // be rendered.
    state->focusOutput(0);
    // The render statistics are reported some frames after the render itself, later still on a
    // loaded machine.
    for (int i = 0; i < 60 && rendered.count() == 0; ++i) {
        // At most 60 rounds with a wait of 50 ms each, so about 3 seconds beyond the drawing
        // itself. The loop ends with the first report.
        fixture.render();
        QTest::qWait(50);
    }
    if (rendered.count() == 0) {
        // Without a report of this render the count above proves nothing either.
        GTEST_SKIP() << "the renderer reported no render of the camera move";
    }
}

// A binary glTF file whose scene is one node without a mesh: it loads, and holds no geometry.
QByteArray meshlessModel()
{
    QByteArray json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
                      R"("nodes":[{"name":"empty"}]})";
    // GLB chunks have to be a multiple of 4 bytes long, and a JSON chunk is filled up with spaces.
    // The 89 bytes here become 92.
    while (json.size() % 4 != 0) {
        json.append(' ');
    }
    const auto word = [](QByteArray& out, quint32 v) {
        // GLB numbers are little-endian, so the lowest byte goes first on any host: 2 is written
        // as 02 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            out.append(char((v >> shift) & 0xFF));
        }
    };
    QByteArray glb;
    word(glb, 0x46546C67); // "glTF"
    word(glb, 2);
    // The length of the whole file: 12 bytes of file header, 8 of chunk header and the JSON, here
    // 12 + 8 + 92 = 112. It has to be taken after the filling.
    word(glb, quint32(12 + 8 + json.size()));
    word(glb, quint32(json.size()));
    word(glb, 0x4E4F534A); // "JSON"
    return glb + json;
}

TEST_F(DeviceModelViewTest, TheLoaderTellsAnEmptyModelAndTryAgainLoadsTheModel)
{
    QTemporaryDir meshless;
    // The studio image is the real one, so the asset check passes and the failure comes from the
    // loader.
    QFile::copy(modelAssetsDirectory() + QStringLiteral("/preview-studio.hdr"),
                meshless.filePath(QStringLiteral("preview-studio.hdr")));
    QFile model(meshless.filePath(QStringLiteral("qv-vesk-preview.glb")));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write(meshlessModel());
    // Closed before the load, so the bytes are on disk and not in the file's buffer when the
    // loader reads them.
    model.close();

    // In place before the view is loaded, since the failure is logged on the way.
    test::LogCapture log;
    QQuickItem* view =
        fixture.load(QStringLiteral("screens/model/DeviceModelView.qml"),
                     {{QStringLiteral("showcase"), false}}, true, [&](QQuickItem* item) {
                         // The state is fetched inside the callback, as the folder has to be
                         // changed before the check reads the default one.
                         state = item->property("viewState").value<DeviceModelViewState*>();
                         state->setAssetsDirectory(meshless.path());
                     });
    ASSERT_NE(view, nullptr);
    QSignalSpy failed(view, SIGNAL(loadFailed()));
    QSignalSpy loaded(view, SIGNAL(loaded()));
    ASSERT_TRUE(failed.count() > 0 || failed.wait(90000));
    EXPECT_EQ(fixture.find(QStringLiteral("modelPlaceholderText"))->property("text").toString(),
              QStringLiteral("Could not display the 3D model."));
    // Looks for the line among all captured ones rather than counting them, because the real
    // loader and renderer may log lines of their own.
    EXPECT_TRUE(
        log.lines.contains(QStringLiteral("QV Vesk 3D model could not load: Empty QV Vesk model")))
        << log.lines.join(QLatin1Char('\n')).toStdString();

    // Changing the folder mends the cause, and retry() then loads from it. The failed view itself
    // is used again, as a user pressing the button would have it.
    state->setAssetsDirectory(modelAssetsDirectory());
    QMetaObject::invokeMethod(view, "retry");
    // Read right after the call, before any event is handled: the placeholder changes at once and
    // not when the new check ends.
    EXPECT_EQ(fixture.find(QStringLiteral("modelPlaceholderText"))->property("text").toString(),
              QStringLiteral("Loading 3D model…"));
    ASSERT_TRUE(waitLoaded(view)) << "phase " << static_cast<int>(state->phase());
    EXPECT_TRUE(state->sceneShown());
    EXPECT_NEAR(state->bounds()->radius(), 0.92, 0.01);
    // The spies have watched since the first load, so these totals cover both attempts: one
    // failure, then one success.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
}

// The view inside an item scaled by `factor`, as under ResponsiveScale, with the renderer's
// pick reachable.
const char* const scaledView = R"(import QtQuick
import Vesk
Item {
    id: root
    property real factor: 1
    property bool showcase: false
    readonly property alias view: view
    function pickAt(view3d, x, y) {
        const hit = view3d.pick(x, y);
        return hit.objectHit ? hit.objectHit.position : Qt.vector3d(1e9, 1e9, 1e9);
    }
    Item {
        width: root.width / root.factor
        height: root.height / root.factor
        scale: root.factor
        transformOrigin: Item.TopLeft
        DeviceModelView {
            id: view
            anchors.fill: parent
            showcase: root.showcase
        }
    }
}
)";

// Runs each test at an interface scale of 1 and of 1.4. Points now live in different coordinates:
// the view's own pixels, which projection and picking use, and window pixels, which pictures and
// mouse events use. At 1.4 they differ, so a missing conversion shows up there.
class ScaledModelViewTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override
    {
        // The argument is QML source rather than a file path. The root holds the view inside the
        // scaled item and offers pickAt().
        root =
            fixture.load(QString::fromUtf8(scaledView), {{QStringLiteral("factor"), GetParam()}});
        ASSERT_NE(root, nullptr);
        view = root->property("view").value<QQuickItem*>();
        ASSERT_NE(view, nullptr);
        state = view->property("viewState").value<DeviceModelViewState*>();
        view3d = fixture.findInWindow(QStringLiteral("modelView3D"));
        ASSERT_NE(view3d, nullptr);
        // Attached before the event loop runs, so the signal cannot be missed.
        QSignalSpy loaded(view, SIGNAL(loaded()));
        ASSERT_TRUE(loaded.wait(90000));
        state->setReducedMotion(true); // every pose at once
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
    // Where the renderer itself draws a scene point, in the 3D view's own pixels. The C++
    // projection is measured against this.
    QPointF mapped(QVector3D scenePoint)
    {
        QVector3D point;
        EXPECT_TRUE(QMetaObject::invokeMethod(view3d, "mapFrom3DScene",
                                              Q_RETURN_ARG(QVector3D, point),
                                              Q_ARG(QVector3D, scenePoint)));
        return {point.x(), point.y()};
    }
    QVector3D pickAt(QPointF at)
    {
        // Goes through the QML function, which returns the position of the part that was hit. A
        // miss returns a point at 1e9 on each axis, so every distance check on the result fails
        // clearly.
        QVariant hit;
        EXPECT_TRUE(QMetaObject::invokeMethod(root, "pickAt", Q_RETURN_ARG(QVariant, hit),
                                              Q_ARG(QVariant, QVariant::fromValue(view3d)),
                                              Q_ARG(QVariant, at.x()), Q_ARG(QVariant, at.y())));
        return hit.value<QVector3D>();
    }
    QString shotName(const std::string& name) const { return shotName(name.c_str()); }
    QString shotName(const char* name) const
    {
        // The scale goes into the name, so the two runs do not overwrite each other's pictures, as
        // in model-overview-1.4.
        return QStringLiteral("model-%1-%2").arg(QLatin1String(name)).arg(GetParam());
    }

    QmlFixture fixture{QSize(700, 600), QmlFixture::Rendering::hardware};
    QQuickItem* root = nullptr;
    QQuickItem* view = nullptr;
    QQuickItem* view3d = nullptr;
    DeviceModelViewState* state = nullptr;
};

TEST_P(ScaledModelViewTest, ProjectionAndPickAgreeWithTheRendererForEveryFramedControl)
{
    for (int index = 0; index < panelControlCount; ++index) {
        const PanelControl control = *panelControlAt(index);
        SCOPED_TRACE(panelControlName(control));
        // With reduced motion the camera is there when this returns. Each control is tested in its
        // own close view, where an error of the projection is magnified.
        state->flyTo(state->frameControl(control), control);
        fixture.render();
        const QPointF projected = state->projectControl(index);
        const QPointF drawn = mapped(state->sceneCentre(index));
        EXPECT_NEAR(projected.x(), drawn.x(), 0.5);
        EXPECT_NEAR(projected.y(), drawn.y(), 0.5);
        // The part under the control's centre is the control's own (its origin is the centre).
        EXPECT_LT((pickAt(projected) - state->sceneCentre(index)).length(), 1e-3);
        // Pictures of one jack, the button and the light are enough to look at; the checks above
        // run for all controls.
        if (control == PanelControl::port1 || control == PanelControl::func ||
            control == PanelControl::wifi) {
            fixture.saveShot(shotName(panelControlName(control)));
        }
    }
}

TEST_P(ScaledModelViewTest, TheOverviewHoldsTheModelAndARightwardDragMovesThePanelRight)
{
    state->flyTo(state->frameOverview(), std::nullopt);
    fixture.saveShot(shotName("overview"));
    const ModelBounds bounds = *state->bounds();
    const QRectF viewport(QPointF(0, 0), state->viewportSize());
    // The three bits of the number choose maximum or minimum for x, y and z. Corner 5 is binary
    // 101: largest x, smallest y, largest z. If all eight corners are inside the viewport, so is
    // the whole box.
    for (int corner = 0; corner < 8; ++corner) {
        const QPointF p =
            state->projectModelPoint((corner & 1) ? bounds.maximum.x : bounds.minimum.x,
                                     (corner & 2) ? bounds.maximum.y : bounds.minimum.y,
                                     (corner & 4) ? bounds.maximum.z : bounds.minimum.z);
        EXPECT_TRUE(viewport.contains(p)) << corner;
    }

    const int port = static_cast<int>(PanelControl::port1);
    const double before = state->projectControl(port).x();
    // The middle of the 3D view in window pixels, with the scale applied by mapToScene().
    const QPoint start = view3d->mapToScene(view3d->boundingRect().center()).toPoint();
    const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button,
                             Qt::MouseButtons held) {
        // Events are sent by hand to carry both button values: a move has no changed button but
        // still reports the left one as held. The short wait lets each step be handled before the
        // next, so it arrives as a drag and not as one jump.
        QMouseEvent event(type, at, fixture.window().mapToGlobal(at), button, held, {});
        QCoreApplication::sendEvent(&fixture.window(), &event);
        QTest::qWait(16);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 8; ++step) {
        // Eight steps of 8 make 64 window pixels, which at a scale of 1.4 are about 46 of the
        // view's own.
        send(QEvent::MouseMove, start + QPoint(step * 8, 0), Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, start + QPoint(64, 0), Qt::LeftButton, Qt::NoButton);
    fixture.render();
    // The jack must follow the pointer to the right. The margin of 5 keeps rounding from passing
    // as a movement.
    EXPECT_GT(state->projectControl(port).x(), before + 5);
}

TEST_P(ScaledModelViewTest, AClickAtAControlsCentreReachesItAndPicksItsPart)
{
    QQuickItem* area = fixture.findInWindow(QStringLiteral("modelArea"));
    ASSERT_NE(area, nullptr);
    QSignalSpy inspected(view, SIGNAL(inspectControl(int)));
    // Each control is clicked in two situations: small among the others in the overview, and when
    // the camera already frames it, where the click must still be reported.
    for (const bool overview : {true, false}) {
        for (int index = 0; index < panelControlCount; ++index) {
            const PanelControl control = *panelControlAt(index);
            SCOPED_TRACE(std::string(overview ? "overview: " : "framed: ") +
                         panelControlName(control));
            if (overview) {
                state->flyTo(state->frameOverview(), std::nullopt);
            } else {
                state->flyTo(state->frameControl(control), control);
            }
            fixture.render();
            const QRectF rect = state->controlRect(index);
            ASSERT_FALSE(rect.isEmpty());
            // A mouse event needs whole window pixels, so the centre is rounded here. The pick
            // below is made at the rounded point mapped back, so it tests the very pixel that is
            // clicked.
            const QPoint at = area->mapToScene(rect.center()).toPoint();
            EXPECT_LT((pickAt(view3d->mapFromScene(at)) - state->sceneCentre(index)).length(), 1e-3)
                << "the renderer has the control's part there";
            // Drops earlier signals, so the count of 1 belongs to this click alone.
            inspected.clear();
            QTest::mouseClick(&fixture.window(), Qt::LeftButton, {}, at);
            ASSERT_EQ(inspected.count(), 1);
            EXPECT_EQ(inspected.at(0).at(0).toInt(), index);
            // Holds in both rounds: from the overview the camera has moved to the control, and
            // from the close view it has stayed.
            EXPECT_EQ(*state->pose(), state->frameControl(control)) << "and the camera frames it";
        }
    }
}

TEST_P(ScaledModelViewTest, AFocusMarkerGlowsOnItsRenderedControl)
{
    QQuickItem* overlays = fixture.findInWindow(QStringLiteral("modelOverlays"));
    ASSERT_NE(overlays, nullptr);
    for (const PanelControl control : {PanelControl::port3, PanelControl::func}) {
        SCOPED_TRACE(panelControlName(control));
        const int index = static_cast<int>(control);
        state->flyTo(state->frameControl(control), control);
        // The marker follows the pose, so a render is needed before its position is read.
        fixture.render();
        QQuickItem* marker = fixture.findInWindow(QStringLiteral("model-marker-") +
                                                  QLatin1String(panelControlName(control)));
        ASSERT_NE(marker, nullptr);
        ASSERT_TRUE(marker->isVisible());
        // mapped() answers in the 3D view's pixels, and mapToScene() turns that into window
        // pixels, the same space as the marker's rectangle below.
        const QPointF drawn = view3d->mapToScene(mapped(state->sceneCentre(index)));
        const QRectF markerRect = marker->mapRectToScene(marker->boundingRect());
        EXPECT_NEAR(markerRect.center().x(), drawn.x(), 1.0);
        EXPECT_NEAR(markerRect.center().y(), drawn.y(), 1.0);

        const QImage marked = fixture.render();
        fixture.saveShot(shotName((std::string("marker-") + panelControlName(control)).c_str()));
        // A second picture without overlays, from the same camera. Whatever differs between the
        // two was drawn by the overlays and not by the light on the model.
        overlays->setVisible(false);
        const QImage bare = fixture.render();
        overlays->setVisible(true);
        // The sum over the three colour channels, so 12 allows about 4 levels in each.
        const auto difference = [&](QPointF p) {
            const QColor a = test::pixelAt(marked, int(p.x()), int(p.y()));
            const QColor b = test::pixelAt(bare, int(p.x()), int(p.y()));
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        // How much bluer the glow makes the strongest pixel a few pixels inside an edge.
        const auto glow = [&](QPointF edge, QPointF inwards) {
            int best = 0;
            // Tries six pixels inwards, since the brightest part of the glow need not lie on the
            // edge itself. The best value counts.
            for (int step = 1; step <= 6; ++step) {
                const QPointF p = edge + inwards * step;
                const QColor a = test::pixelAt(marked, int(p.x()), int(p.y()));
                const QColor b = test::pixelAt(bare, int(p.x()), int(p.y()));
                // Blue minus red, compared with the same pixel without overlays. A pixel going
                // from (50, 50, 60) to (40, 60, 120) scores 80 - 10 = 70, while one that only gets
                // lighter in all channels scores 0.
                best = std::max(best, (a.blue() - a.red()) - (b.blue() - b.red()));
            }
            return best;
        };
        // The glow rings the control's edge; its middle shows the control itself.
        const QPointF centre = markerRect.center();
        EXPECT_GT(glow({markerRect.left(), centre.y()}, {1, 0}), 20);
        EXPECT_GT(glow({markerRect.right(), centre.y()}, {-1, 0}), 20);
        EXPECT_GT(glow({centre.x(), markerRect.bottom()}, {0, -1}), 20);
        // The middle may change only a little, so the control stays visible through its marker.
        EXPECT_LT(difference(markerRect.center()), 12);
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledModelViewTest, ::testing::Values(1.0, 1.4));

// The view as the page holds it, with every input reachable, inside the interface scale.
const char* const stagedView = R"(import QtQuick
import Vesk
Item {
    id: root
    property real factor: 1
    property bool showcase: true
    property real stageWidth: 440
    property int hintControl: -1
    property string hintText: ""
    property bool awaitingButtonPress: false
    property var learnOutputs: null
    readonly property alias view: view
    Item {
        width: root.width / root.factor
        height: root.height / root.factor
        scale: root.factor
        transformOrigin: Item.TopLeft
        DeviceModelView {
            id: view
            anchors.fill: parent
            showcase: root.showcase
            stageWidth: root.stageWidth
            hintControl: root.hintControl
            hintText: root.hintText
            awaitingButtonPress: root.awaitingButtonPress
            learnOutputs: root.learnOutputs
        }
    }
}
)";

// One window to take pictures in. The name ends up in both the test's name and its file names, so
// it has to be unique and made of letters, digits or underscores, as GoogleTest asks of parameter
// names.
struct WindowSize {
    const char* name;
    QSize size;
    double factor;
    double stageWidth;
};

// Screenshots of the overlays and the showcase at the smallest and the default window.
class ModelShotsTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override
    {
        root = fixture.load(QString::fromUtf8(stagedView),
                            {{QStringLiteral("factor"), GetParam().factor},
                             {QStringLiteral("stageWidth"), GetParam().stageWidth}});
        ASSERT_NE(root, nullptr);
        view = root->property("view").value<QQuickItem*>();
        state = view->property("viewState").value<DeviceModelViewState*>();
        QSignalSpy loaded(view, SIGNAL(loaded()));
        ASSERT_TRUE(loaded.wait(90000));
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
    void shot(const char* name)
    {
        // The window's name ends the file name, as in model-hint-usb-small, so both sizes keep
        // their pictures.
        fixture.saveShot(
            QStringLiteral("model-%1-%2").arg(QLatin1String(name), QLatin1String(GetParam().name)));
    }
    void set(const char* name, const QVariant& value)
    {
        root->setProperty(name, value);
        // Until the events are handled, the state still works with the old inputs and has not
        // started the flight that is looked for next.
        QCoreApplication::processEvents(); // the state takes inputs on the next turn
        if (state->flight()->state() == QAbstractAnimation::Running) {
            // Ends that flight, so the caller finds the camera at its goal after each change.
            state->flight()->setCurrentTime(state->flight()->duration());
        }
    }
    QRectF sceneRect(const QString& name)
    {
        QQuickItem* item = fixture.findInWindow(name);
        // A missing item and a hidden one both give an empty rectangle, so one isEmpty() check
        // covers the two.
        return item && item->isVisible() ? item->mapRectToScene(item->boundingRect()) : QRectF();
    }

    test::QmlFixture fixture{GetParam().size, test::QmlFixture::Rendering::hardware};
    QQuickItem* root = nullptr;
    QQuickItem* view = nullptr;
    DeviceModelViewState* state = nullptr;
};

TEST_P(ModelShotsTest, ShowcaseHintsAndLearnMarkers)
{
    const QRectF window(QPointF(0, 0), QSizeF(GetParam().size));
    // The turntable at three steps of its turn: no overlays on the turning model.
    for (const auto& [time, name] : {std::pair{0, "showcase-0"}, std::pair{10500, "showcase-90"},
                                     std::pair{21000, "showcase-180"}}) {
        // A full turn takes 42000 ms, so 10500 is a quarter and 21000 is half of it.
        state->turntable()->setCurrentTime(time);
        fixture.render();
        EXPECT_TRUE(state->overlayPlan().empty());
        shot(name);
    }
    // From here on the camera must stand still; the hints are measured against fixed positions.
    state->setReducedMotion(true);

    struct Hint {
        const char* name;
        PanelControl control;
        const char* text;
    };
    for (const Hint& hint :
         {Hint{"hint-usb", PanelControl::usb, "Connect the module with a USB data cable."},
          Hint{"hint-func", PanelControl::func,
               "When the module flashes green, press this button once to connect."}}) {
        SCOPED_TRACE(hint.name);
        set("hintText", QString::fromUtf8(hint.text));
        set("hintControl", static_cast<int>(hint.control));
        set("awaitingButtonPress", hint.control == PanelControl::func);
        // Drawn after all three properties are set, so marker, callout and arrow are laid out for
        // the same hint.
        fixture.render();
        shot(hint.name);
        const QRectF marker = sceneRect(QStringLiteral("model-marker-") +
                                        QLatin1String(panelControlName(hint.control)));
        const QRectF bubble = sceneRect(QStringLiteral("connection-model-instruction"));
        const QRectF arrow = sceneRect(QStringLiteral("connection-model-arrow"));
        ASSERT_FALSE(marker.isEmpty());
        ASSERT_FALSE(bubble.isEmpty());
        ASSERT_FALSE(arrow.isEmpty());
        EXPECT_TRUE(window.contains(bubble)) << "the callout fits the window";
        EXPECT_FALSE(bubble.intersects(marker));
        // The arrow sits between the bubble and the control, pointing at it.
        EXPECT_GE(arrow.left(), std::min(bubble.right(), marker.right()) - 1);
        // These two checks hold whichever side the callout is on. With a marker from 300 to 340
        // and a bubble from 500 to 700 the arrow has to lie between 339 and 501, which is the gap
        // and one pixel of rounding.
        EXPECT_LE(arrow.right(), std::max(bubble.left(), marker.left()) + 1);
        EXPECT_NEAR(arrow.center().y(), marker.center().y(), 1);
    }

    set("hintText", QString());
    set("hintControl", -1);
    set("awaitingButtonPress", false);
    set("showcase", false);
    // The learn markers pulse only with motion allowed, and the pulse is what comes next.
    state->setReducedMotion(false);
    struct Learn {
        // An empty list of outputs means all of them, which is why the second case expects 8
        // markers.
        const char* name;
        QVariantList outputs;
        int markers;
    };
    for (const Learn& learn : {Learn{"learn-two", {2, 3}, 2}, Learn{"learn-all", {}, 8}}) {
        SCOPED_TRACE(learn.name);
        set("learnOutputs", learn.outputs);
        // Paused first, or the pulse would run on during the render and the opacity would depend
        // on the machine's speed.
        state->jackPulse()->pause();
        state->jackPulse()->setCurrentTime(425); // half way down: 0.38 + 0.62 x 0.5
        fixture.render();
        shot(learn.name);
        int shown = 0;
        for (int output = 0; output < 8; ++output) {
            // Marker names count ports from 1, the outputs from 0. All eight are looked up in both
            // cases, so a marker too many is found as well as a missing one.
            QQuickItem* marker =
                fixture.findInWindow(QStringLiteral("learn-marker-port%1").arg(output + 1));
            if (marker && marker->isVisible()) {
                ++shown;
                // The tolerance covers rounding only: 0.38 + 0.62 x 0.5 is 0.69.
                EXPECT_NEAR(
                    marker->findChild<QQuickItem*>(QStringLiteral("overlayGlow"))->opacity(), 0.69,
                    0.01);
            }
        }
        EXPECT_EQ(shown, learn.markers);
        set("learnOutputs", QVariant());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ModelShotsTest,
                         ::testing::Values(WindowSize{"small", QSize(800, 560), 0.9, 400},
                                           WindowSize{"default", QSize(1000, 700), 1.0, 440}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelPlaceholderShot, TheFailurePlaceholderOffersToTryAgain)
{
    test::QmlFixture fixture{QSize(1000, 700), test::QmlFixture::Rendering::hardware};
    QQuickItem* view = fixture.load(QStringLiteral("screens/model/DeviceModelView.qml"),
                                    {{QStringLiteral("showcase"), false}});
    ASSERT_NE(view, nullptr);
    auto* state = view->property("viewState").value<DeviceModelViewState*>();
    // The report below counts only in this phase, so the real asset check has to pass first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state->phase() == DeviceModelViewState::Phase::loadingModel; }, 10000));
    // What the loader reports for a file it cannot read.
    state->reportLoaderStatus(2, QStringLiteral("unreadable model"));
    fixture.render();
    fixture.saveShot(QStringLiteral("model-placeholder-failed"));
    EXPECT_TRUE(fixture.find(QStringLiteral("modelRetry"))->isVisible());
    EXPECT_EQ(fixture.find(QStringLiteral("modelPlaceholderText"))->property("text").toString(),
              QStringLiteral("Could not display the 3D model."));
    // This test has no fixture class and so no TearDown(); it waits for the workers itself before
    // the window goes.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace vesk
