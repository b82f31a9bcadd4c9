// The view with the real loader and renderer. Once a window of a process used the software
// renderer no window draws 3D, so every window here renders on the GPU path.

#include "screens/model/device_model_view_state.h"
#include "support/gl_driver_pin.h"
#include "support/qml_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::QmlFixture;

class DeviceModelViewTest : public ::testing::Test {
protected:
    QQuickItem* loadView(const QVariantMap& inputs = {})
    {
        QQuickItem* view =
            fixture.load(QStringLiteral("screens/model/DeviceModelView.qml"), inputs);
        if (view) {
            state = view->property("viewState").value<DeviceModelViewState*>();
        }
        return view;
    }
    bool waitLoaded(QQuickItem* view)
    {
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
    state->flight()->setCurrentTime(state->flight()->duration());
    const QImage image = fixture.render();
    fixture.saveShot(QStringLiteral("model-connected-overview"));
    // The module stands in the middle, lit: brighter than black, unlike the empty margins.
    const QColor middle = test::pixelAt(image, 350, 300);
    const QColor margin = test::pixelAt(image, 20, 300);
    EXPECT_NE(middle, margin);
    EXPECT_GT(middle.lightness(), 8);

    // The C++ projection agrees with the renderer's for every control, and CV jacks (the
    // viewer's right is -z in model space) are drawn right of the MIDI jacks.
    QObject* view3d = fixture.find<QObject>(QStringLiteral("modelView3D"));
    ASSERT_NE(view3d, nullptr);
    for (int control = 0; control < panelControlCount; ++control) {
        QVector3D mapped;
        ASSERT_TRUE(QMetaObject::invokeMethod(view3d, "mapFrom3DScene",
                                              Q_RETURN_ARG(QVector3D, mapped),
                                              Q_ARG(QVector3D, state->sceneCentre(control))));
        const QPointF projected = state->projectControl(control);
        EXPECT_NEAR(projected.x(), mapped.x(), 0.5) << panelControlName(*panelControlAt(control));
        EXPECT_NEAR(projected.y(), mapped.y(), 0.5) << panelControlName(*panelControlAt(control));
    }
    EXPECT_GT(state->projectControl(static_cast<int>(PanelControl::port5)).x(),
              state->projectControl(static_cast<int>(PanelControl::midiIn)).x() + 20);
}

} // namespace
} // namespace vesk
