/*
 * Combines loading, camera flights, the turntable and the jack pulse into one pose and one list of
 * overlays. Input setters write _pending and queue a single pass, which copies it to _inputs and
 * lets cameraReaction choose the motion. Loading goes from reportBounds, which sets the resting
 * pose, through the warm-up to publish, which shows the scene. Flights and gestures change _pose,
 * and the resulting cameraChanged rebuilds the overlays. Nothing is queued before start(), which
 * adopts the pending inputs as they stand.
 */
#include "screens/model/device_model_view_state.h"

#include "platform/motion/reduced_motion.h"
#include "screens/model/jack_pulse.h"
#include "screens/model/loader_bounds.h"
#include "screens/model/model_view_lifecycle.h"
#include "screens/model/showcase_turntable.h"

#include <algorithm>
#include <initializer_list>

namespace vesk {

namespace {

using Phase = DeviceModelViewState::Phase;
// phase() converts between the two enums by number, so a value added or moved in just one of them
// has to stop the build.
static_assert(int(Phase::idle) == int(ModelLoadPhase::idle) &&
              int(Phase::checking) == int(ModelLoadPhase::checking) &&
              int(Phase::loadingModel) == int(ModelLoadPhase::loadingModel) &&
              int(Phase::warmingUp) == int(ModelLoadPhase::warmingUp) &&
              int(Phase::ready) == int(ModelLoadPhase::ready) &&
              int(Phase::failed) == int(ModelLoadPhase::failed));

QVector3D vector(ModelPoint p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

} // namespace

DeviceModelViewState::DeviceModelViewState(QObject* parent)
    : QObject(parent), _lifecycle(new ModelViewLifecycle(this)), _flight(new CameraFlight(this)),
      _turntable(new ShowcaseTurntable(this)), _jackPulse(new JackPulse(this)),
      _overlays(new OverlayPlanModel(this))
{
    _reducedMotion = ReducedMotion::instance()->reduced();
    connect(ReducedMotion::instance(), &ReducedMotion::reducedChanged, this,
            [this] { setReducedMotion(ReducedMotion::instance()->reduced()); });
    connect(_lifecycle, &ModelViewLifecycle::changed, this,
            &DeviceModelViewState::lifecycleChanged);
    connect(_lifecycle, &ModelViewLifecycle::loaded, this, &DeviceModelViewState::loaded);
    connect(_lifecycle, &ModelViewLifecycle::loadFailed, this, &DeviceModelViewState::loadFailed);
    connect(_lifecycle, &ModelViewLifecycle::loaderReportDue, this,
            &DeviceModelViewState::loaderReportDue);
    connect(_flight, &CameraFlight::poseChanged, this, &DeviceModelViewState::setPose);
    // Landings outside showcase or on a hinted control come here too; startTurntable turns those
    // away itself.
    connect(_flight, &CameraFlight::landed, this, &DeviceModelViewState::startTurntable);
    connect(_turntable, &ShowcaseTurntable::azimuthChanged, this, [this](double azimuth) {
        if (!_pose) {
            return;
        }
        // The turntable owns the azimuth alone; zoom, elevation and target are carried over from
        // the current pose.
        DevicePose pose = *_pose;
        pose.azimuth = azimuth;
        setPose(pose);
    });
    connect(_jackPulse, &JackPulse::opacityChanged, this, [this] {
        _overlays->setJackOpacity(jackOpacity());
        emit jackOpacityChanged();
    });
    // Every change of pose, inputs or lifecycle may move, add or drop an overlay.
    for (const auto signal :
         {&DeviceModelViewState::cameraChanged, &DeviceModelViewState::inputsChanged,
          &DeviceModelViewState::lifecycleChanged, &DeviceModelViewState::overlayInputsChanged}) {
        connect(this, signal, this, &DeviceModelViewState::rebuildOverlays);
    }
}

DeviceModelViewState::~DeviceModelViewState()
{
    // The motion parts are children; stop them first so no tick reaches a half-destroyed state.
    for (QObject* part : std::initializer_list<QObject*>{_flight, _turntable, _jackPulse}) {
        // The connections go before the stop calls below, so a signal raised by stopping finds no
        // receiver here.
        part->disconnect(this);
    }
    _flight->stop();
    _turntable->stop();
    _jackPulse->rest();
}

// ---- inputs ----

void DeviceModelViewState::setShowcase(bool showcase)
{
    _pending.showcase = showcase;
    scheduleInputs();
}

int DeviceModelViewState::hintControl() const
{
    // The getters read _pending, so a value just written reads back at once although the camera
    // has not reacted to it yet. -1 stands for no control.
    return _pending.hintControl ? static_cast<int>(*_pending.hintControl) : -1;
}

void DeviceModelViewState::setHintControl(int control)
{
    _pending.hintControl = panelControlAt(control);
    scheduleInputs();
}

QVariant DeviceModelViewState::learnOutputs() const
{
    return learnOutputsVariant(_pending.learnOutputs);
}

void DeviceModelViewState::setLearnOutputs(const QVariant& outputs)
{
    _pending.learnOutputs = learnOutputsFrom(outputs);
    scheduleInputs();
}

void DeviceModelViewState::setSelectedOutput(int output)
{
    _pending.selectedOutput = cvOutputAt(output);
    scheduleInputs();
}

int DeviceModelViewState::tutorialDemo() const
{
    return _pending.tutorialDemo ? static_cast<int>(*_pending.tutorialDemo) : -1;
}

void DeviceModelViewState::setTutorialDemo(int demo)
{
    _pending.tutorialDemo = modelTutorialDemoAt(demo);
    scheduleInputs();
}

QVariantList DeviceModelViewState::lessonControls() const
{
    return lessonControlsVariant(_pending.lessonControls);
}

void DeviceModelViewState::setLessonControls(const QVariantList& controls)
{
    _pending.lessonControls = lessonControlsFrom(controls);
    scheduleInputs();
}

void DeviceModelViewState::setOverviewRequest(int request)
{
    _pending.overviewRequest = request;
    scheduleInputs();
}

void DeviceModelViewState::setTransitionDuration(int duration)
{
    _pending.transitionDuration = std::max(0, duration);
    scheduleInputs();
}

void DeviceModelViewState::setViewportSize(QSizeF size)
{
    if (size == _viewportSize) {
        return;
    }
    // The size skips the queue because it does not select a pose; it enters the magnification and
    // the projection of points.
    _viewportSize = size;
    emit cameraChanged();
}

void DeviceModelViewState::scheduleInputs()
{
    emit inputsChanged();
    // Several setters called in a row share one queued pass. If showcase and the transition
    // duration change together, the camera reacts once to both instead of first to a half-updated
    // set.
    if (!_started || _inputsScheduled) {
        return;
    }
    _inputsScheduled = true;
    QMetaObject::invokeMethod(this, &DeviceModelViewState::applyPendingInputs,
                              Qt::QueuedConnection);
}

void DeviceModelViewState::applyPendingInputs()
{
    // Cleared before the inputs are applied, so a setter called during the reaction can queue
    // another pass.
    _inputsScheduled = false;
    setInputs(_pending);
}

void DeviceModelViewState::setInputs(const ModelViewInputs& inputs)
{
    // Keeps a direct call in step with the setters; otherwise the next queued pass would bring
    // back the older pending values.
    _pending = inputs;
    if (inputs == _inputs) {
        return;
    }
    const ModelViewInputs old = _inputs;
    // Replaced before react() runs, because framing(), flyTo() and updateJackPulse() read _inputs
    // and not an argument.
    _inputs = inputs;
    react(old);
    emit inputsChanged();
    emit cameraChanged();
    emit lifecycleChanged();
}

void DeviceModelViewState::react(const ModelViewInputs& old)
{
    if (_inputs.showcase && !old.showcase) {
        // Entering showcase forgets the open output, so leaving it later does not return to that
        // jack.
        _selectedPort.reset();
    }
    if (_inputs.learnOutputs != old.learnOutputs) {
        updateJackPulse();
    }
    follow(cameraReaction(framing(), old, _inputs, sceneShown()));
}

void DeviceModelViewState::follow(const CameraReaction& reaction)
{
    switch (reaction.kind) {
    case CameraReaction::Kind::stay:
        return;
    case CameraReaction::Kind::fly:
        flyTo(reaction.pose, reaction.control);
        return;
    case CameraReaction::Kind::connectTurn:
        // A turning turntable would keep writing its own azimuth over the poses of the flight.
        _turntable->stop();
        // With a full turn flyTo takes the inputs' transition duration, so the flightMs given here
        // has no effect.
        flyTo(reaction.pose, std::nullopt, flightMs, true);
        return;
    case CameraReaction::Kind::refreshShowcase:
        refreshShowcase();
        return;
    case CameraReaction::Kind::focusOutput:
        focusOutput(reaction.output);
        return;
    }
}

// ---- lifecycle ----

DeviceModelViewState::Phase DeviceModelViewState::phase() const
{
    return static_cast<Phase>(_lifecycle->phase());
}

QString DeviceModelViewState::placeholderText() const
{
    return _lifecycle->placeholderText();
}

QUrl DeviceModelViewState::modelSource() const
{
    return _lifecycle->modelSource();
}

QUrl DeviceModelViewState::lightProbeSource() const
{
    return _lifecycle->lightProbeSource();
}

bool DeviceModelViewState::wantsFrames() const
{
    return _lifecycle->wantsFrames();
}

void DeviceModelViewState::setAssetsDirectory(const QString& directory)
{
    _lifecycle->setAssetsDirectory(directory);
}

void DeviceModelViewState::start()
{
    if (_started) {
        return;
    }
    _started = true;
    // Taken over without a reaction: there is no model to move around yet, and reportBounds sets
    // the pose from these inputs.
    _inputs = _pending;
    _lifecycle->start();
}

void DeviceModelViewState::retry()
{
    _lifecycle->retry();
}

void DeviceModelViewState::reportLoaderStatus(int status, const QString& errorString)
{
    _lifecycle->reportLoaderStatus(status, errorString);
}

void DeviceModelViewState::reportBounds(QVector3D minimum, QVector3D maximum)
{
    const std::optional<ModelBounds> bounds = _lifecycle->measure(minimum, maximum);
    if (!bounds) {
        return;
    }
    // Bounds and radius come first because framing() builds the pose from them, and the pose comes
    // before warmUp() so that warming starts with the camera in place. A failed measurement
    // returns above and leaves all of them unchanged.
    _bounds = bounds;
    _radius = bounds->radius();
    syncPose();
    _lifecycle->warmUp();
    emit cameraChanged();
}

void DeviceModelViewState::reportLoaderBounds(const QVariant& parts)
{
    if (parts.isNull() || !parts.isValid()) {
        return;
    }
    if (const std::optional<SceneBox> box = loadedModelBounds(parts.toList())) {
        reportBounds(box->minimum, box->maximum);
    }
}

void DeviceModelViewState::reportLoaderLater()
{
    _lifecycle->reportLoaderLater();
}

void DeviceModelViewState::reportFrameSwapped()
{
    if (_lifecycle->frameSwapped()) {
        publish();
    }
}

void DeviceModelViewState::publish()
{
    // The pose is worked out again because inputs may have changed since the measurement, and
    // cameraReaction answers stay for as long as the scene is not shown.
    syncPose();
    _lifecycle->show();
    emit cameraChanged();
    // Runs after show(), since the pulse depends on sceneShown().
    updateJackPulse();
    startTurntable();
}

// ---- camera ----

DeviceFraming DeviceModelViewState::framing() const
{
    // Until a model has been measured, default bounds stand in, so the framing functions can be
    // called at any time.
    return {_bounds.value_or(ModelBounds{}), _radius, _inputs.showcase};
}

DevicePose DeviceModelViewState::frameOverview() const
{
    return framing().overview();
}

DevicePose DeviceModelViewState::frameControl(PanelControl control,
                                              std::optional<PanelControl> second) const
{
    return framing().control(control, second);
}

DevicePose DeviceModelViewState::framePortGroup(const std::vector<int>& outputs) const
{
    return framing().portGroup(outputs);
}

void DeviceModelViewState::syncPose()
{
    // This sets the pose directly with no flight, which suits the loading stage, when there is
    // nothing on screen to move from.
    const CameraFrame frame = restingFrame(framing(), _inputs, _selectedPort);
    _focusedControl = frame.focusedControl;
    _pose = frame.pose;
    emit cameraChanged();
}

void DeviceModelViewState::setPose(const DevicePose& pose)
{
    // Each cameraChanged rebuilds the overlays, so an equal pose ends here.
    if (_pose == pose) {
        return;
    }
    _pose = pose;
    emit cameraChanged();
}

OrthographicCamera DeviceModelViewState::camera() const
{
    return cameraForPose(_pose.value_or(DevicePose{}), _radius);
}

QVector3D DeviceModelViewState::cameraPosition() const
{
    return vector(toScene(camera().position));
}

QQuaternion DeviceModelViewState::cameraRotation() const
{
    const OrthographicCamera c = camera();
    const QVector3D position = vector(toScene(c.position));
    const QVector3D target = vector(toScene(c.target));
    const QVector3D forward = (target - position).normalized();
    // When position and target coincide there is no direction to look in, and the default
    // quaternion, which is no rotation, is returned.
    if (forward.isNull()) {
        return {};
    }
    // The camera looks down its local -z with y up.
    const QVector3D right = QVector3D::crossProduct(forward, QVector3D(0, 1, 0)).normalized();
    const QVector3D up = QVector3D::crossProduct(right, forward);
    return QQuaternion::fromAxes(right, up, -forward);
}

double DeviceModelViewState::clipNear() const
{
    // The floor keeps the near plane above zero while the radius is still 0. A radius of 2 gives
    // 0.02 here and 14 for the far plane.
    return std::max(_radius / 100, 1e-4);
}

double DeviceModelViewState::clipFar() const
{
    return std::max(7 * _radius, 1.0);
}

double DeviceModelViewState::horizontalMagnification() const
{
    return magnificationFor(camera(), _viewportSize.width(), _viewportSize.height()).horizontal;
}

double DeviceModelViewState::verticalMagnification() const
{
    return magnificationFor(camera(), _viewportSize.width(), _viewportSize.height()).vertical;
}

QPointF DeviceModelViewState::projectModelPoint(double x, double y, double z) const
{
    const ViewPoint p =
        projectPoint(camera(), _viewportSize.width(), _viewportSize.height(), {x, y, z});
    return {p.x, p.y};
}

QPointF DeviceModelViewState::projectControl(int control) const
{
    const auto c = panelControlAt(control);
    if (!c) {
        return {};
    }
    const ModelPoint p = panelCentre(*c);
    return projectModelPoint(p.x, p.y, p.z);
}

QVector3D DeviceModelViewState::sceneCentre(int control) const
{
    const auto c = panelControlAt(control);
    return c ? vector(toScene(panelCentre(*c))) : QVector3D();
}

int DeviceModelViewState::zoomedOutput() const
{
    // All conditions must hold: a selected port alone does not count as zoomed, and neither does a
    // zoom of exactly closeUpZoom.
    if (sceneShown() && !_inputs.showcase && _pose && _pose->zoom > closeUpZoom && _selectedPort) {
        return *_selectedPort;
    }
    return -1;
}

bool DeviceModelViewState::gesturesEnabled() const
{
    // Differs from resetEnabled() by the learn test: during a learn the view cannot be turned, but
    // a tap may still reset it.
    return sceneShown() && !_inputs.showcase && !_inputs.learnOutputs && !lessonFocus(_inputs);
}

bool DeviceModelViewState::resetEnabled() const
{
    return sceneShown() && !_inputs.showcase && !lessonFocus(_inputs);
}

// ---- motion ----

QVariantAnimation* DeviceModelViewState::flight()
{
    return _flight->animation();
}

TurntableClock* DeviceModelViewState::turntable()
{
    return _turntable->clock();
}

QVariantAnimation* DeviceModelViewState::jackPulse()
{
    return _jackPulse->animation();
}

void DeviceModelViewState::flyTo(const DevicePose& pose, std::optional<PanelControl> control,
                                 int duration, bool fullTurn)
{
    // The jacks are numbered upwards from port1, so the distance from it is the 0-based output.
    // The selection survives a flight to its own jack outside a learn and is dropped for a flight
    // to a different jack or during a learn.
    if (control && static_cast<int>(*control) >= static_cast<int>(PanelControl::port1)) {
        const int output = static_cast<int>(*control) - static_cast<int>(PanelControl::port1);
        if (output != _selectedPort || _inputs.learnOutputs) {
            _selectedPort.reset();
        }
    }
    _flight->stop();
    // Without motion, or with no pose to start from, the camera jumps. The signal is sent even if
    // the pose is equal, because the focused control may have changed. No landing follows, so the
    // turntable is not started from here.
    if (motionless() || !_pose) {
        _focusedControl = control;
        _pose = pose;
        emit cameraChanged();
        return;
    }
    const DevicePose from = *_pose;
    // The focus changes at take-off and not at landing, so overlays that depend on it follow at
    // once while the pose is still moving.
    _focusedControl = control;
    emit cameraChanged();
    _flight->start(from, pose, fullTurn ? _inputs.transitionDuration : duration, fullTurn);
}

void DeviceModelViewState::startTurntable()
{
    if (!_inputs.showcase || _inputs.hintControl || motionless() || !_pose) {
        return;
    }
    // Starting from the current azimuth lets the rotation continue without a jump.
    _turntable->start(_pose->azimuth);
}

void DeviceModelViewState::refreshShowcase()
{
    if (!_inputs.showcase || !sceneShown()) {
        return;
    }
    // Stopped in every case first, so it cannot work against a flight started below; the middle
    // branch starts it again.
    _turntable->stop();
    if (_inputs.hintControl) {
        flyTo(frameControl(*_inputs.hintControl), _inputs.hintControl);
    } else if (!_focusedControl && !motionless() && !_flight->isRunning()) {
        startTurntable();
    } else {
        flyTo(frameOverview(), std::nullopt);
    }
}

void DeviceModelViewState::updateJackPulse()
{
    if (sceneShown() && _inputs.learnOutputs && !motionless()) {
        _jackPulse->run();
    } else {
        _jackPulse->rest();
    }
}

void DeviceModelViewState::setReducedMotion(bool reduced)
{
    if (reduced == _reducedMotion) {
        return;
    }
    _reducedMotion = reduced;
    motionChanged();
}

void DeviceModelViewState::setCovered(bool covered)
{
    if (covered == _covered) {
        return;
    }
    _covered = covered;
    emit coveredChanged();
    motionChanged();
}

void DeviceModelViewState::motionChanged()
{
    // A flight cut short by reduced motion or by being covered goes straight to its end, so the
    // camera is not left between two framings.
    if (motionless() && _flight->isRunning()) {
        _flight->stop();
        setPose(_flight->end());
    }
    if (motionless()) {
        _turntable->stop();
    }
    updateJackPulse();
    // Also serves the way back: once motion is allowed again in showcase without a hint, an
    // unfocused camera at rest starts turning again.
    refreshShowcase();
}

// ---- taps and gestures ----

void DeviceModelViewState::selectControl(PanelControl control, bool notify)
{
    // Before the scene is shown there is no flight, but the port is still remembered below, and
    // publish() frames it through restingFrame().
    if (sceneShown()) {
        flyTo(frameControl(control), control);
    }
    const int index = static_cast<int>(control) - static_cast<int>(PanelControl::port1);
    // Set after flyTo(), which may clear the selection when it heads for a different jack.
    // Controls numbered before port1 give a negative index and leave no output selected.
    _selectedPort = index >= 0 ? std::optional<int>(index) : std::nullopt;
    emit cameraChanged();
    if (notify) {
        emit inspectControl(static_cast<int>(control));
    }
}

void DeviceModelViewState::focusOutput(int output)
{
    if (const auto jack = cvPortControl(output)) {
        // The choice is not announced with inspectControl, so an output focused from outside is
        // not sent back as if the user had tapped it.
        selectControl(*jack, false);
    }
}

void DeviceModelViewState::reset()
{
    if (!sceneShown()) {
        return;
    }
    const DevicePose target = frameOverview();
    // Already at the overview, so there is neither a flight nor an inspectControl(-1). The exact
    // comparison works because a finished flight delivers its stored end pose.
    if (!_focusedControl && _pose == target) {
        return;
    }
    flyTo(target, std::nullopt);
    emit inspectControl(-1);
}

void DeviceModelViewState::tap()
{
    if (resetEnabled()) {
        reset();
    }
}

bool DeviceModelViewState::tapsEnabled() const
{
    return sceneShown() && !_inputs.showcase;
}

void DeviceModelViewState::tapAt(double x, double y, bool onModel)
{
    // The model ignores pointers in showcase and while a learn of listed outputs runs; such a
    // tap lands on the view behind it.
    const bool learningListed = _inputs.learnOutputs && !_inputs.learnOutputs->empty();
    if (onModel && tapsEnabled() && !learningListed) {
        hitControl(QPointF(x, y));
    } else {
        tap();
    }
}

void DeviceModelViewState::hitControl(QPointF point)
{
    // The panel is null while there is no projection and is passed on as such. Holding the shared
    // pointer keeps the projection alive until the tap has been handled.
    const std::shared_ptr<const PanelProjection> panel = projection();
    const ModelTap tap = modelTap(_inputs, panel.get(), point);
    switch (tap.kind) {
    case ModelTap::Kind::nothing:
        return;
    case ModelTap::Kind::inspect:
        emit inspectControl(static_cast<int>(*tap.control));
        return;
    case ModelTap::Kind::select:
        selectControl(*tap.control);
        return;
    case ModelTap::Kind::reset:
        reset();
        return;
    }
}

QRectF DeviceModelViewState::controlRect(int control)
{
    const std::optional<PanelControl> c = panelControlAt(control);
    const std::shared_ptr<const PanelProjection> panel = projection();
    if (!c || !panel) {
        return {};
    }
    return panel->rectOf(*c).value_or(QRectF());
}

void DeviceModelViewState::setZoom(double zoom)
{
    // A zoom by the user takes over from a running flight, whose next tick would otherwise
    // overwrite it.
    _flight->stop();
    if (!_pose) {
        return;
    }
    DevicePose pose = *_pose;
    // The permitted range depends on whether a control is focused, so pinching and scrolling both
    // come through here instead of setting the zoom themselves.
    pose.zoom = clampZoom(zoom, _focusedControl.has_value());
    setPose(pose);
}

void DeviceModelViewState::beginGesture(int pointCount)
{
    if (!_pose) {
        return;
    }
    // The flight stops first, so the gesture starts from a pose that no longer moves by itself.
    _flight->stop();
    _gestures.begin(*_pose, pointCount);
}

void DeviceModelViewState::dragBy(double dx, double dy)
{
    if (!_pose) {
        return;
    }
    // An empty result means that this movement does not change the pose.
    if (const std::optional<DevicePose> pose = _gestures.drag(*_pose, dx, dy)) {
        setPose(*pose);
    }
}

void DeviceModelViewState::pinchTo(double scale)
{
    setZoom(_gestures.pinch(scale));
}

void DeviceModelViewState::endGesture(double velocityX, double velocityY)
{
    // Without motion the view stays where the fingers left it; flyTo would otherwise jump to the
    // fling's target.
    if (motionless() || !_pose) {
        return;
    }
    if (const std::optional<DevicePose> target = _gestures.fling(*_pose, velocityX, velocityY)) {
        // The focused control is passed along, so a fling near a selected jack keeps both the
        // focus and the selection.
        flyTo(*target, _focusedControl, flingMs);
    }
}

void DeviceModelViewState::scrollBy(double dy)
{
    if (!_pose) {
        return;
    }
    setZoom(scrolledZoom(_pose->zoom, dy));
}

// ---- overlays ----

template <typename T> void DeviceModelViewState::setOverlayInput(T& input, const T& value)
{
    // Unlike the camera inputs these take effect at once, with no queue, because they change
    // overlays and not the pose. The equality test spares a rebuild for a repeated value.
    if (input == value) {
        return;
    }
    input = value;
    emit overlayInputsChanged();
}

void DeviceModelViewState::setHintText(const QString& text)
{
    setOverlayInput(_hintText, text);
}

void DeviceModelViewState::setAwaitingButtonPress(bool awaiting)
{
    setOverlayInput(_awaitingButtonPress, awaiting);
}

void DeviceModelViewState::setMidiMonitorPresent(bool present)
{
    setOverlayInput(_midiMonitorPresent, present);
}

void DeviceModelViewState::setHorizontalSlack(double slack)
{
    setOverlayInput(_horizontalSlack, slack);
}

void DeviceModelViewState::setAreaSize(QSizeF size)
{
    setOverlayInput(_areaSize, size);
}

double DeviceModelViewState::jackOpacity() const
{
    return _jackPulse->opacity();
}

std::shared_ptr<const PanelProjection> DeviceModelViewState::projection()
{
    // Callers must expect null here: without a shown scene and a pose, there are no positions to
    // project.
    if (!sceneShown() || !_pose) {
        return nullptr;
    }
    return _projector.panelProjectionFor(camera(), _areaSize, _inputs.showcase,
                                         _inputs.hintControl.has_value());
}

const std::vector<OverlayItem>& DeviceModelViewState::overlayPlan() const
{
    return _overlays->items();
}

void DeviceModelViewState::rebuildOverlays()
{
    OverlayInputs in;
    in.showcase = _inputs.showcase;
    // The overlay inputs are filled even without a pose, with a zoom of 0, so the list is also
    // rebuilt while loading.
    in.zoom = _pose ? _pose->zoom : 0;
    in.learnOutputs = _inputs.learnOutputs;
    in.lessonControls = _inputs.lessonControls;
    in.focusedControl = _focusedControl;
    in.hintText = _hintText;
    in.tutorialDemo = _inputs.tutorialDemo;
    in.awaitingButtonPress = _awaitingButtonPress;
    in.midiMonitor = _midiMonitorPresent;
    in.slack = _horizontalSlack;
    const std::shared_ptr<const PanelProjection> panel = projection();
    // The namespace is spelled out because the member overlayPlan() would hide the free function
    // of the same name.
    _overlays->setItems(vesk::overlayPlan(panel.get(), in));
}

} // namespace vesk
