#pragma once
// The state of the 3D module view, as QML sees it: the page's inputs, the load of the model
// (the QML loader reports its status, bounds and frames here), the camera with its framings,
// flights, turntable and gestures, and the overlays over the model. Each of these lives in a
// unit of its own; this controller composes them and answers QML.

#include "screens/connection/panel_control.h"
#include "screens/model/camera_flight.h"
#include "screens/model/device_framing.h"
#include "screens/model/device_pose.h"
#include "screens/model/model_gestures.h"
#include "screens/model/model_view_inputs.h"
#include "screens/model/overlay_plan.h"
#include "screens/model/overlay_plan_model.h"
#include "screens/model/panel_projection.h"
#include "ui/model_tutorial_demo.h"

#include <QObject>
#include <QPointF>
#include <QQuaternion>
#include <QSizeF>
#include <QUrl>
#include <QVariant>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace vesk {

class JackPulse;
class ModelViewLifecycle;
class ShowcaseTurntable;
class TurntableClock;

class DeviceModelViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool showcase READ showcase WRITE setShowcase NOTIFY inputsChanged)
    Q_PROPERTY(int hintControl READ hintControl WRITE setHintControl NOTIFY inputsChanged)
    Q_PROPERTY(QVariant learnOutputs READ learnOutputs WRITE setLearnOutputs NOTIFY inputsChanged)
    Q_PROPERTY(int selectedOutput READ selectedOutput WRITE setSelectedOutput NOTIFY inputsChanged)
    Q_PROPERTY(int tutorialDemo READ tutorialDemo WRITE setTutorialDemo NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList lessonControls READ lessonControls WRITE setLessonControls NOTIFY
                   inputsChanged)
    Q_PROPERTY(
        int overviewRequest READ overviewRequest WRITE setOverviewRequest NOTIFY inputsChanged)
    Q_PROPERTY(int transitionDuration READ transitionDuration WRITE setTransitionDuration NOTIFY
                   inputsChanged)
    // Another page covers the view: the turntable, the pulse and flights stand still.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    // The View3D's size in window pixels; magnifications are per window pixel.
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY cameraChanged)

    Q_PROPERTY(Phase phase READ phase NOTIFY lifecycleChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY lifecycleChanged)
    Q_PROPERTY(bool sceneShown READ sceneShown NOTIFY lifecycleChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY lifecycleChanged)
    Q_PROPERTY(QUrl modelSource READ modelSource NOTIFY lifecycleChanged)
    Q_PROPERTY(QUrl lightProbeSource READ lightProbeSource NOTIFY lifecycleChanged)
    Q_PROPERTY(bool hasModel READ hasModel NOTIFY lifecycleChanged)
    // The lifecycle waits for frames: the view asks the window for them.
    Q_PROPERTY(bool wantsFrames READ wantsFrames NOTIFY lifecycleChanged)

    Q_PROPERTY(QVector3D cameraPosition READ cameraPosition NOTIFY cameraChanged)
    Q_PROPERTY(QQuaternion cameraRotation READ cameraRotation NOTIFY cameraChanged)
    Q_PROPERTY(double clipNear READ clipNear NOTIFY cameraChanged)
    Q_PROPERTY(double clipFar READ clipFar NOTIFY cameraChanged)
    Q_PROPERTY(double horizontalMagnification READ horizontalMagnification NOTIFY cameraChanged)
    Q_PROPERTY(double verticalMagnification READ verticalMagnification NOTIFY cameraChanged)
    Q_PROPERTY(int zoomedOutput READ zoomedOutput NOTIFY cameraChanged)
    Q_PROPERTY(int focusedControl READ focusedControl NOTIFY cameraChanged)
    // Lifecycle: the scene being shown enables them too.
    Q_PROPERTY(bool gesturesEnabled READ gesturesEnabled NOTIFY lifecycleChanged)
    Q_PROPERTY(bool resetEnabled READ resetEnabled NOTIFY lifecycleChanged)
    Q_PROPERTY(bool tapsEnabled READ tapsEnabled NOTIFY lifecycleChanged)

    // Overlays: inputs that only change what is drawn over the model, the model area's size in
    // its own (logical) pixels, the plan and the learn markers' pulsing opacity.
    Q_PROPERTY(QString hintText READ hintText WRITE setHintText NOTIFY overlayInputsChanged)
    Q_PROPERTY(bool awaitingButtonPress READ awaitingButtonPress WRITE setAwaitingButtonPress NOTIFY
                   overlayInputsChanged)
    Q_PROPERTY(bool midiMonitorPresent READ midiMonitorPresent WRITE setMidiMonitorPresent NOTIFY
                   overlayInputsChanged)
    Q_PROPERTY(double horizontalSlack READ horizontalSlack WRITE setHorizontalSlack NOTIFY
                   overlayInputsChanged)
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY overlayInputsChanged)
    Q_PROPERTY(vesk::OverlayPlanModel* overlays READ overlays CONSTANT)
    Q_PROPERTY(double jackOpacity READ jackOpacity NOTIFY jackOpacityChanged)

public:
    // The lifecycle's phases (ModelLoadPhase), named for QML.
    enum class Phase { idle, checking, loadingModel, warmingUp, ready, failed };
    Q_ENUM(Phase)

    explicit DeviceModelViewState(QObject* parent = nullptr);
    ~DeviceModelViewState() override;

    // Inputs as the page sets them: collected and applied together on the next turn of the
    // event loop, like one rebuild.
    bool showcase() const { return _pending.showcase; }
    void setShowcase(bool showcase);
    int hintControl() const;
    void setHintControl(int control);
    QVariant learnOutputs() const;
    void setLearnOutputs(const QVariant& outputs);
    int selectedOutput() const { return _pending.selectedOutput.value_or(-1); }
    void setSelectedOutput(int output);
    int tutorialDemo() const;
    void setTutorialDemo(int demo);
    QVariantList lessonControls() const;
    void setLessonControls(const QVariantList& controls);
    int overviewRequest() const { return _pending.overviewRequest; }
    void setOverviewRequest(int request);
    int transitionDuration() const { return _pending.transitionDuration; }
    void setTransitionDuration(int duration);
    QSizeF viewportSize() const { return _viewportSize; }
    void setViewportSize(QSizeF size);

    // Applies a whole set of inputs at once, reacting to what changed.
    void setInputs(const ModelViewInputs& inputs);
    const ModelViewInputs& inputs() const { return _inputs; }

    Phase phase() const;
    bool failed() const { return phase() == Phase::failed; }
    bool sceneShown() const { return phase() == Phase::ready; }
    QString placeholderText() const;
    QUrl modelSource() const;
    QUrl lightProbeSource() const;
    bool wantsFrames() const;
    bool hasModel() const { return !modelSource().isEmpty(); }

    QVector3D cameraPosition() const;
    QQuaternion cameraRotation() const;
    double clipNear() const;
    double clipFar() const;
    double horizontalMagnification() const;
    double verticalMagnification() const;
    int zoomedOutput() const;
    int focusedControl() const { return _focusedControl ? static_cast<int>(*_focusedControl) : -1; }
    bool gesturesEnabled() const;
    bool resetEnabled() const;
    bool tapsEnabled() const;

    QString hintText() const { return _hintText; }
    void setHintText(const QString& text);
    bool awaitingButtonPress() const { return _awaitingButtonPress; }
    void setAwaitingButtonPress(bool awaiting);
    bool midiMonitorPresent() const { return _midiMonitorPresent; }
    void setMidiMonitorPresent(bool present);
    double horizontalSlack() const { return _horizontalSlack; }
    void setHorizontalSlack(double slack);
    QSizeF areaSize() const { return _areaSize; }
    void setAreaSize(QSizeF size);
    OverlayPlanModel* overlays() const { return _overlays; }
    double jackOpacity() const;

    // The projection of the current pose over the model area, or none (no scene, panel turned
    // away, showcase without a hint).
    std::shared_ptr<const PanelProjection> projection();
    const std::vector<OverlayItem>& overlayPlan() const;

    // The assets' folder; tests point it elsewhere.
    void setAssetsDirectory(const QString& directory);

    // Lifecycle, driven by the view.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    // RuntimeLoader.Status: 0 empty, 1 success, 2 error.
    Q_INVOKABLE void reportLoaderStatus(int status, const QString& errorString);
    // Bounds in scene coordinates.
    Q_INVOKABLE void reportBounds(QVector3D minimum, QVector3D maximum);
    Q_INVOKABLE void reportFrameSwapped();
    // The loader's parts (its Models) once it has made them; null while it has not. Their
    // bounds, in scene coordinates, decide the load once every part is measured: none at all
    // (no part) or an empty box fails it as an empty model.
    Q_INVOKABLE void reportLoaderBounds(const QVariant& parts);
    // Asks the view for the loader's status and bounds on the next turn of the event loop
    // (loaderReportDue): the loader loads inside its source binding, and the answer may change
    // that source. Requests made in one turn are answered once.
    Q_INVOKABLE void reportLoaderLater();

    // Camera requests from the page and gestures from the view.
    Q_INVOKABLE void focusOutput(int output);
    // A tap off the model (the margins, the free space beside it).
    Q_INVOKABLE void tap();
    // A tap at a point of the model area, in its logical pixels; `onModel` when it lies within
    // the model area.
    Q_INVOKABLE void tapAt(double x, double y, bool onModel);
    // The control's rectangle in the model area's logical pixels, or an empty one.
    Q_INVOKABLE QRectF controlRect(int control);
    Q_INVOKABLE void beginGesture(int pointCount);
    Q_INVOKABLE void dragBy(double dx, double dy);
    Q_INVOKABLE void pinchTo(double scale);
    Q_INVOKABLE void endGesture(double velocityX, double velocityY);
    Q_INVOKABLE void scrollBy(double dy);
    // A model point (x, y, z in model coordinates) in viewport pixels of the current pose.
    Q_INVOKABLE QPointF projectModelPoint(double x, double y, double z) const;
    Q_INVOKABLE QPointF projectControl(int control) const;
    Q_INVOKABLE QVector3D sceneCentre(int control) const;

    // For tests and the overlays.
    std::optional<DevicePose> pose() const { return _pose; }
    std::optional<ModelBounds> bounds() const { return _bounds; }
    std::optional<int> selectedPort() const { return _selectedPort; }
    QVariantAnimation* flight();
    TurntableClock* turntable();
    QVariantAnimation* jackPulse();
    bool reducedMotion() const { return _reducedMotion; }
    void setReducedMotion(bool reduced);
    bool covered() const { return _covered; }
    void setCovered(bool covered);

    DevicePose frameOverview() const;
    DevicePose frameControl(PanelControl control, std::optional<PanelControl> second = {}) const;
    DevicePose framePortGroup(const std::vector<int>& outputs) const;
    void selectControl(PanelControl control, bool notify = true);
    void flyTo(const DevicePose& pose, std::optional<PanelControl> control, int duration = flightMs,
               bool fullTurn = false);
    // The tap rule on the model: the function button during its demos, else the nearest
    // candidate control; a miss without lesson or learn goes back to the overview.
    void hitControl(QPointF point);

signals:
    void inputsChanged();
    void lifecycleChanged();
    void cameraChanged();
    void inspectControl(int control);
    void loaded();
    void loadFailed();
    void loaderReportDue();
    void overlayInputsChanged();
    void jackOpacityChanged();
    void coveredChanged();

private:
    void scheduleInputs();
    void applyPendingInputs();
    void react(const ModelViewInputs& old);
    void follow(const CameraReaction& reaction);

    void publish();

    DeviceFraming framing() const;
    void syncPose();
    void setPose(const DevicePose& pose);
    void startTurntable();
    void refreshShowcase();
    void updateJackPulse();
    // Nothing animates: motion is reduced or the view is covered.
    bool motionless() const { return _reducedMotion || _covered; }
    void motionChanged();
    void reset();
    void setZoom(double zoom);
    OrthographicCamera camera() const;
    template <typename T> void setOverlayInput(T& input, const T& value);
    void rebuildOverlays();

    ModelViewInputs _pending;
    ModelViewInputs _inputs;
    bool _inputsScheduled = false;
    bool _started = false;
    QSizeF _viewportSize;

    ModelViewLifecycle* _lifecycle;

    std::optional<ModelBounds> _bounds;
    double _radius = 0;
    std::optional<DevicePose> _pose;
    std::optional<PanelControl> _focusedControl;
    std::optional<int> _selectedPort;
    CameraFlight* _flight;
    ShowcaseTurntable* _turntable;
    JackPulse* _jackPulse;
    bool _reducedMotion = false;
    bool _covered = false;
    ModelGestures _gestures;

    QString _hintText;
    bool _awaitingButtonPress = false;
    bool _midiMonitorPresent = false;
    double _horizontalSlack = 0;
    QSizeF _areaSize;
    PanelProjector _projector;
    OverlayPlanModel* _overlays;
};

} // namespace vesk
