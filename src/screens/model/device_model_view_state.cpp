#include "screens/model/device_model_view_state.h"

#include "screens/model/turntable_clock.h"

#include "platform/motion/reduced_motion.h"
#include "screens/model/model_assets_location.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

Q_LOGGING_CATEGORY(lcModelView, "vesk.model")

namespace {

constexpr const char* modelFile = "qv-vesk-preview.glb";
constexpr const char* studioFile = "preview-studio.hdr";

constexpr int flightMs = 360;
constexpr int flingMs = 240;
constexpr int turntableMs = 42000;
constexpr int turntableSteps = 1008;
constexpr int jackPulseMs = 850;
constexpr int framesUntilEmpty = 30;

ModelPoint fromScene(QVector3D v)
{
    return {v.x(), v.y(), -static_cast<double>(v.z())};
}

QVector3D vector(ModelPoint p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

double lerp(double a, double b, double e)
{
    return a + (b - a) * e;
}

// The folder's model and studio are there, and the studio has a Radiance header; checked off
// the UI thread.
QString assetsError(const QString& directory)
{
    const QString model = directory + QLatin1Char('/') + QLatin1String(modelFile);
    if (!QFileInfo(model).isFile()) {
        return QStringLiteral("missing asset ") + model;
    }
    return studioHeaderError(directory + QLatin1Char('/') + QLatin1String(studioFile));
}

} // namespace

std::optional<ControlPair> lessonFocus(const ModelViewInputs& inputs)
{
    if (!inputs.lessonControls.empty()) {
        return ControlPair{inputs.lessonControls[0],
                           inputs.lessonControls.size() > 1
                               ? std::optional<PanelControl>(inputs.lessonControls[1])
                               : std::nullopt};
    }
    if (!inputs.tutorialDemo) {
        return std::nullopt;
    }
    switch (*inputs.tutorialDemo) {
    case ModelTutorialDemo::usbPort:
        return ControlPair{PanelControl::usb, std::nullopt};
    case ModelTutorialDemo::funcStart:
    case ModelTutorialDemo::funcStop:
        return ControlPair{PanelControl::func, std::nullopt};
    default:
        return ControlPair{PanelControl::wifi, std::nullopt};
    }
}

QString studioHeaderError(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("missing asset ") + path;
    }
    // The header is a few short lines; a bounded read keeps a wrong file from being slurped.
    const QByteArray head = file.read(4096);
    if (!head.startsWith("#?RADIANCE\n") && !head.startsWith("#?RGBE\n")) {
        return QStringLiteral("not a Radiance HDR image: ") + path;
    }
    const qsizetype end = head.indexOf("\n\n");
    if (end < 0) {
        return QStringLiteral("truncated HDR header: ") + path;
    }
    const QByteArray header = head.left(end);
    if (!header.contains("FORMAT=32-bit_rle_rgbe")) {
        return QStringLiteral("unsupported HDR format: ") + path;
    }
    const qsizetype lineEnd = head.indexOf('\n', end + 2);
    const QString size = QString::fromLatin1(head.mid(end + 2, lineEnd - end - 2));
    static const QRegularExpression pattern(QStringLiteral("^-Y ([0-9]{1,5}) \\+X ([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(size);
    if (lineEnd < 0 || !match.hasMatch() || match.captured(1).toInt() == 0 ||
        match.captured(2).toInt() == 0) {
        return QStringLiteral("bad HDR size line: ") + path;
    }
    return {};
}

double cubicBezierEasing(double x1, double y1, double x2, double y2, double t)
{
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    const auto coord = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // x(s) is monotonic for control x in [0, 1]: bisection is exact enough and never diverges.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(x1, x2, mid) < t ? lo : hi) = mid;
    }
    return coord(y1, y2, (lo + hi) / 2);
}

DeviceModelViewState::DeviceModelViewState(QObject* parent)
    : QObject(parent), _assetsDirectory(modelAssetsDirectory()),
      _overlays(new OverlayPlanModel(this))
{
    _reducedMotion = ReducedMotion::instance()->reduced();
    connect(ReducedMotion::instance(), &ReducedMotion::reducedChanged, this,
            [this] { setReducedMotion(ReducedMotion::instance()->reduced()); });
    // Every change of pose, inputs or lifecycle may move, add or drop an overlay.
    for (const auto signal :
         {&DeviceModelViewState::cameraChanged, &DeviceModelViewState::inputsChanged,
          &DeviceModelViewState::lifecycleChanged, &DeviceModelViewState::overlayInputsChanged}) {
        connect(this, signal, this, &DeviceModelViewState::rebuildOverlays);
    }
}

DeviceModelViewState::~DeviceModelViewState()
{
    // The controllers are children; stop them first so no tick reaches a half-destroyed state.
    for (QVariantAnimation* animation : {_flight, _jackPulse}) {
        if (animation) {
            animation->disconnect(this);
            animation->stop();
        }
    }
    if (_turntable) {
        _turntable->disconnect(this);
        _turntable->stop();
    }
}

// ---- inputs ----

void DeviceModelViewState::setShowcase(bool showcase)
{
    _pending.showcase = showcase;
    scheduleInputs();
}

int DeviceModelViewState::hintControl() const
{
    return _pending.hintControl ? static_cast<int>(*_pending.hintControl) : -1;
}

void DeviceModelViewState::setHintControl(int control)
{
    _pending.hintControl = panelControlAt(control);
    scheduleInputs();
}

QVariant DeviceModelViewState::learnOutputs() const
{
    if (!_pending.learnOutputs) {
        return {};
    }
    QVariantList list;
    for (int output : *_pending.learnOutputs) {
        list.append(output);
    }
    return list;
}

void DeviceModelViewState::setLearnOutputs(const QVariant& outputs)
{
    if (!outputs.isValid() || outputs.isNull()) {
        _pending.learnOutputs.reset();
    } else {
        std::vector<int> list;
        for (const QVariant& value : outputs.toList()) {
            const int output = value.toInt();
            if (output >= 0 && output <= 7) {
                list.push_back(output);
            }
        }
        _pending.learnOutputs = list;
    }
    scheduleInputs();
}

void DeviceModelViewState::setSelectedOutput(int output)
{
    _pending.selectedOutput =
        output >= 0 && output <= 7 ? std::optional<int>(output) : std::nullopt;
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
    QVariantList list;
    for (PanelControl control : _pending.lessonControls) {
        list.append(static_cast<int>(control));
    }
    return list;
}

void DeviceModelViewState::setLessonControls(const QVariantList& controls)
{
    _pending.lessonControls.clear();
    for (const QVariant& value : controls) {
        if (const auto control = panelControlAt(value.toInt());
            control && _pending.lessonControls.size() < 2) {
            _pending.lessonControls.push_back(*control);
        }
    }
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
    _viewportSize = size;
    emit cameraChanged();
}

void DeviceModelViewState::scheduleInputs()
{
    emit inputsChanged();
    if (!_started || _inputsScheduled) {
        return;
    }
    _inputsScheduled = true;
    QMetaObject::invokeMethod(this, &DeviceModelViewState::applyPendingInputs,
                              Qt::QueuedConnection);
}

void DeviceModelViewState::applyPendingInputs()
{
    _inputsScheduled = false;
    setInputs(_pending);
}

void DeviceModelViewState::setInputs(const ModelViewInputs& inputs)
{
    _pending = inputs;
    if (inputs == _inputs) {
        return;
    }
    const ModelViewInputs old = _inputs;
    _inputs = inputs;
    react(old);
    emit inputsChanged();
    emit cameraChanged();
    emit lifecycleChanged();
}

void DeviceModelViewState::react(const ModelViewInputs& old)
{
    const ModelViewInputs& now = _inputs;
    if (now.showcase && !old.showcase) {
        _selectedPort.reset();
    }
    if (now.learnOutputs != old.learnOutputs) {
        updateJackPulse();
        if (sceneShown() && now.learnOutputs) {
            const std::vector<int>& outputs = *now.learnOutputs;
            flyTo(framePortGroup(outputs),
                  outputs.empty() ? std::nullopt : cvPortControl(outputs.front()));
            return;
        }
    }
    if (!sceneShown()) {
        return;
    }
    const std::optional<ControlPair> focus = lessonFocus(now);
    if (!(now.showcase || (focus == lessonFocus(old) && (!focus || !old.learnOutputs)))) {
        if (focus) {
            flyTo(frameControl(focus->first, focus->second), focus->first);
        } else {
            flyTo(frameOverview(), std::nullopt);
        }
        return;
    }
    if (!now.showcase && old.learnOutputs && !now.learnOutputs) {
        if (now.selectedOutput) {
            focusOutput(*now.selectedOutput);
            return;
        }
    } else if (now.showcase || now.overviewRequest == old.overviewRequest) {
        if (now.showcase == old.showcase && now.hintControl == old.hintControl) {
            return;
        }
        if (!now.showcase) {
            if (_turntable) {
                _turntable->stop();
            }
            flyTo(frameOverview(), std::nullopt, flightMs, true);
            return;
        }
        if (old.showcase || now.hintControl) {
            refreshShowcase();
            return;
        }
    }
    flyTo(frameOverview(), std::nullopt);
}

// ---- lifecycle ----

QString DeviceModelViewState::placeholderText() const
{
    switch (_phase) {
    case Phase::failed:
        return QStringLiteral("Could not display the 3D model.");
    case Phase::ready:
        return {};
    default:
        return QStringLiteral("Loading 3D model…");
    }
}

bool DeviceModelViewState::wantsFrames() const
{
    return (_phase == Phase::loadingModel && _loaderSucceeded) || _phase == Phase::warmingUp ||
           (_phase == Phase::ready && _loadedPending);
}

bool DeviceModelViewState::loadInFlight() const
{
    return _phase == Phase::checking || _phase == Phase::loadingModel || _phase == Phase::warmingUp;
}

void DeviceModelViewState::start()
{
    if (_started) {
        return;
    }
    _started = true;
    _inputs = _pending;
    beginLoad();
}

void DeviceModelViewState::retry()
{
    // A load already on its way answers this request too.
    if (!_started || loadInFlight() || _phase == Phase::ready) {
        return;
    }
    beginLoad();
}

void DeviceModelViewState::beginLoad()
{
    const int generation = ++_generation;
    _phase = Phase::checking;
    _modelSource.clear();
    _loaderSucceeded = false;
    _loadedPending = false;
    emit lifecycleChanged();
    checkAssets(generation);
}

QCoro::Task<void> DeviceModelViewState::checkAssets(int generation)
{
    QPointer<DeviceModelViewState> self(this);
    const QString directory = _assetsDirectory;
    QString error;
    try {
        error = co_await QtConcurrent::run(&assetsError, directory);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || generation != _generation) {
        co_return;
    }
    if (!error.isEmpty()) {
        fail(error);
        co_return;
    }
    _lightProbeSource =
        QUrl::fromLocalFile(directory + QLatin1Char('/') + QLatin1String(studioFile));
    _modelSource = QUrl::fromLocalFile(directory + QLatin1Char('/') + QLatin1String(modelFile));
    _phase = Phase::loadingModel;
    emit lifecycleChanged();
}

void DeviceModelViewState::reportLoaderStatus(int status, const QString& errorString)
{
    if (_phase != Phase::loadingModel) {
        return;
    }
    if (status == 2) {
        fail(errorString.isEmpty() ? QStringLiteral("the model could not be read") : errorString);
    } else if (status == 1 && !_loaderSucceeded) {
        _loaderSucceeded = true;
        _framesInPhase = 0;
        emit lifecycleChanged();
    }
}

void DeviceModelViewState::reportBounds(QVector3D minimum, QVector3D maximum)
{
    if (_phase != Phase::loadingModel || !_loaderSucceeded) {
        return;
    }
    if (minimum.isNull() && maximum.isNull()) {
        return; // not measured yet
    }
    // The scene's z is the model's negated, so the ends swap.
    const ModelPoint lo = fromScene({minimum.x(), minimum.y(), maximum.z()});
    const ModelPoint hi = fromScene({maximum.x(), maximum.y(), minimum.z()});
    const std::optional<ModelBounds> bounds = modelBoundsFrom(lo, hi);
    if (!bounds) {
        fail(QStringLiteral("Empty QV Vesk model"));
        return;
    }
    _bounds = bounds;
    _radius = bounds->radius();
    syncPose();
    // The next frame renders the scene under the placeholder, compiling what it needs.
    _phase = Phase::warmingUp;
    _framesInPhase = 0;
    emit lifecycleChanged();
    emit cameraChanged();
}

namespace {

// The `minimum` and `maximum` of a bounds gadget (QQuick3DBounds3) held in a property.
std::optional<std::pair<QVector3D, QVector3D>> boundsOf(const QObject* object)
{
    const QVariant bounds = object->property("bounds");
    const QMetaObject* meta = bounds.metaType().metaObject();
    if (!meta) {
        return std::nullopt;
    }
    const auto read = [&](const char* name) {
        const int index = meta->indexOfProperty(name);
        return index < 0
                   ? QVector3D()
                   : meta->property(index).readOnGadget(bounds.constData()).value<QVector3D>();
    };
    return std::pair{read("minimum"), read("maximum")};
}

} // namespace

void DeviceModelViewState::reportLoaderBounds(QObject* loader, const QVariant& partsValue)
{
    if (!loader || partsValue.isNull() || !partsValue.isValid()) {
        return;
    }
    const QVariantList parts = partsValue.toList();
    if (parts.isEmpty()) {
        if (const auto bounds = boundsOf(loader)) {
            reportBounds(bounds->first, bounds->second);
        }
        return;
    }
    std::optional<std::pair<QVector3D, QVector3D>> total;
    for (const QVariant& value : parts) {
        QObject* part = value.value<QObject*>();
        const auto local = part ? boundsOf(part) : std::nullopt;
        if (!local || (local->first.isNull() && local->second.isNull())) {
            return; // a part not measured yet
        }
        // The part's box in the scene, by its corners.
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D point((corner & 1) ? local->second.x() : local->first.x(),
                                  (corner & 2) ? local->second.y() : local->first.y(),
                                  (corner & 4) ? local->second.z() : local->first.z());
            QVector3D mapped;
            if (!QMetaObject::invokeMethod(part, "mapPositionToScene",
                                           Q_RETURN_ARG(QVector3D, mapped),
                                           Q_ARG(QVector3D, point))) {
                return;
            }
            if (!total) {
                total = std::pair{mapped, mapped};
            }
            total->first = QVector3D(std::min(total->first.x(), mapped.x()),
                                     std::min(total->first.y(), mapped.y()),
                                     std::min(total->first.z(), mapped.z()));
            total->second = QVector3D(std::max(total->second.x(), mapped.x()),
                                      std::max(total->second.y(), mapped.y()),
                                      std::max(total->second.z(), mapped.z()));
        }
    }
    reportBounds(total->first, total->second);
}

void DeviceModelViewState::reportLoaderLater()
{
    if (_loaderReportScheduled) {
        return;
    }
    _loaderReportScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _loaderReportScheduled = false;
            emit loaderReportDue();
        },
        Qt::QueuedConnection);
}

void DeviceModelViewState::reportFrameSwapped()
{
    switch (_phase) {
    // Frame signals are queued from the render thread, so the first one seen after a change
    // may belong to a frame drawn before it; the second is surely drawn after. The loader's
    // bounds come from the render thread's sync too, and under load may lag a few frames: only
    // a model still unmeasured after many frames counts as empty.
    case Phase::loadingModel:
        if (_loaderSucceeded && ++_framesInPhase >= framesUntilEmpty) {
            fail(QStringLiteral("Empty QV Vesk model"));
        }
        break;
    case Phase::warmingUp:
        if (++_framesInPhase >= 2) {
            publish();
        }
        break;
    case Phase::ready:
        if (_loadedPending) {
            _loadedPending = false;
            emit lifecycleChanged();
            emit loaded();
        }
        break;
    default:
        break;
    }
}

void DeviceModelViewState::publish()
{
    syncPose();
    _phase = Phase::ready;
    _loadedPending = true;
    emit lifecycleChanged();
    emit cameraChanged();
    updateJackPulse();
    startTurntable();
}

void DeviceModelViewState::fail(const QString& error)
{
    qCWarning(lcModelView).noquote() << "QV Vesk 3D model could not load: " + error;
    _phase = Phase::failed;
    _modelSource.clear();
    _loaderSucceeded = false;
    _loadedPending = false;
    emit lifecycleChanged();
    emit loadFailed();
}

// ---- camera ----

DevicePose DeviceModelViewState::frameOverview() const
{
    return vesk::frameOverview(_bounds.value_or(ModelBounds{}));
}

DevicePose DeviceModelViewState::frameControl(PanelControl control,
                                              std::optional<PanelControl> second) const
{
    return vesk::frameControl(control, second, _inputs.showcase);
}

DevicePose DeviceModelViewState::framePortGroup(const std::vector<int>& outputs) const
{
    return vesk::framePortGroup(outputs, _radius, _inputs.showcase);
}

void DeviceModelViewState::syncPose()
{
    std::optional<PanelControl> control;
    const std::optional<ControlPair> focus = lessonFocus(_inputs);
    if (_inputs.showcase) {
        control = _inputs.hintControl;
    } else if (focus) {
        control = focus->first;
    } else if (_selectedPort) {
        control = cvPortControl(*_selectedPort);
    }
    _focusedControl = control;
    if (_inputs.learnOutputs && !_inputs.learnOutputs->empty()) {
        _focusedControl = cvPortControl(_inputs.learnOutputs->front());
    }
    if (_inputs.learnOutputs) {
        _pose = framePortGroup(*_inputs.learnOutputs);
    } else if (!control) {
        _pose = frameOverview();
    } else {
        _pose = frameControl(*control, focus ? focus->second : std::nullopt);
    }
    emit cameraChanged();
}

void DeviceModelViewState::setPose(const DevicePose& pose)
{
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
    if (sceneShown() && !_inputs.showcase && _pose && _pose->zoom > closeUpZoom && _selectedPort) {
        return *_selectedPort;
    }
    return -1;
}

bool DeviceModelViewState::gesturesEnabled() const
{
    return sceneShown() && !_inputs.showcase && !_inputs.learnOutputs && !lessonFocus(_inputs);
}

bool DeviceModelViewState::resetEnabled() const
{
    return sceneShown() && !_inputs.showcase && !lessonFocus(_inputs);
}

QVariantAnimation* DeviceModelViewState::flightAnimation()
{
    if (!_flight) {
        _flight = new QVariantAnimation(this);
        _flight->setStartValue(0.0);
        _flight->setEndValue(1.0);
        _flight->setDuration(flightMs);
        connect(_flight, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { advanceCamera(value.toDouble()); });
        connect(_flight, &QVariantAnimation::finished, this, [this] { startTurntable(); });
    }
    return _flight;
}

TurntableClock* DeviceModelViewState::turntableAnimation()
{
    if (!_turntable) {
        _turntable = new TurntableClock(turntableMs, turntableSteps, this);
        connect(_turntable, &TurntableClock::valueChanged, this,
                [this](double value) { advanceOrbit(value); });
    }
    return _turntable;
}

QVariantAnimation* DeviceModelViewState::jackPulseAnimation()
{
    if (!_jackPulse) {
        // 1 -> 0 -> 1, 850 ms each way, starting bright.
        _jackPulse = new QVariantAnimation(this);
        _jackPulse->setStartValue(1.0);
        _jackPulse->setKeyValueAt(0.5, 0.0);
        _jackPulse->setEndValue(1.0);
        _jackPulse->setDuration(2 * jackPulseMs);
        _jackPulse->setLoopCount(-1);
        connect(_jackPulse, &QVariantAnimation::valueChanged, this, [this] {
            _overlays->setJackOpacity(jackOpacity());
            emit jackOpacityChanged();
        });
    }
    return _jackPulse;
}

void DeviceModelViewState::stopFlight()
{
    if (_flight) {
        _flight->stop();
    }
}

void DeviceModelViewState::flyTo(const DevicePose& pose, std::optional<PanelControl> control,
                                 int duration, bool fullTurn)
{
    if (control && static_cast<int>(*control) >= static_cast<int>(PanelControl::port1)) {
        const int output = static_cast<int>(*control) - static_cast<int>(PanelControl::port1);
        if (output != _selectedPort || _inputs.learnOutputs) {
            _selectedPort.reset();
        }
    }
    stopFlight();
    if (_reducedMotion || !_pose) {
        _focusedControl = control;
        _pose = pose;
        emit cameraChanged();
        return;
    }
    _flightStart = *_pose;
    _flightEnd = pose;
    _flightPlanned = true;
    _flightAzimuthDelta = shortestTurn(_flightStart.azimuth, _flightEnd.azimuth);
    _flightExtraTurn = fullTurn ? -2 * std::numbers::pi : 0;
    QVariantAnimation* flight = flightAnimation();
    flight->setDuration(fullTurn ? _inputs.transitionDuration : duration);
    _focusedControl = control;
    emit cameraChanged();
    flight->start();
}

void DeviceModelViewState::advanceCamera(double t)
{
    if (!_flightPlanned) {
        return; // the controller was moved before any flight had ends
    }
    if (t >= 1) {
        setPose(_flightEnd);
        return;
    }
    const double e = cubicBezierEasing(0.215, 0.61, 0.355, 1.0, t);
    const double a = _flightExtraTurn != 0 ? cubicBezierEasing(0.42, 0, 0.58, 1, t) : e;
    DevicePose pose;
    pose.framing = lerp(_flightStart.framing, _flightEnd.framing, e);
    pose.elevation = lerp(_flightStart.elevation, _flightEnd.elevation, e);
    pose.zoom = lerp(_flightStart.zoom, _flightEnd.zoom, e);
    pose.target = {lerp(_flightStart.target.x, _flightEnd.target.x, e),
                   lerp(_flightStart.target.y, _flightEnd.target.y, e),
                   lerp(_flightStart.target.z, _flightEnd.target.z, e)};
    pose.azimuth = _flightStart.azimuth + (_flightAzimuthDelta + _flightExtraTurn) * a;
    setPose(pose);
}

void DeviceModelViewState::startTurntable()
{
    if (!_inputs.showcase || _inputs.hintControl || _reducedMotion || !_pose) {
        return;
    }
    _turntableStartAzimuth = _pose->azimuth;
    _turntableStep = 0;
    TurntableClock* turntable = turntableAnimation();
    turntable->stop();
    turntable->start();
}

void DeviceModelViewState::advanceOrbit(double value)
{
    if (!_pose) {
        return;
    }
    const int step = static_cast<int>(std::floor(value * turntableSteps));
    if (step == _turntableStep) {
        return;
    }
    _turntableStep = step;
    DevicePose pose = *_pose;
    pose.azimuth = _turntableStartAzimuth + step * 2 * std::numbers::pi / turntableSteps;
    setPose(pose);
}

void DeviceModelViewState::refreshShowcase()
{
    if (!_inputs.showcase || !sceneShown()) {
        return;
    }
    if (_turntable) {
        _turntable->stop();
    }
    if (_inputs.hintControl) {
        flyTo(frameControl(*_inputs.hintControl), _inputs.hintControl);
    } else if (!_focusedControl && !_reducedMotion &&
               !(_flight && _flight->state() == QAbstractAnimation::Running)) {
        startTurntable();
    } else {
        flyTo(frameOverview(), std::nullopt);
    }
}

void DeviceModelViewState::updateJackPulse()
{
    if (sceneShown() && _inputs.learnOutputs && !_reducedMotion) {
        QVariantAnimation* pulse = jackPulseAnimation();
        if (pulse->state() != QAbstractAnimation::Running) {
            pulse->start();
        }
        return;
    }
    if (_jackPulse) {
        _jackPulse->stop();
        _jackPulse->setCurrentTime(0);
    }
}

void DeviceModelViewState::setReducedMotion(bool reduced)
{
    if (reduced == _reducedMotion) {
        return;
    }
    _reducedMotion = reduced;
    if (reduced && _flight && _flight->state() == QAbstractAnimation::Running) {
        _flight->stop();
        setPose(_flightEnd);
    }
    if (reduced && _turntable) {
        _turntable->stop();
    }
    updateJackPulse();
    refreshShowcase();
}

void DeviceModelViewState::selectControl(PanelControl control, bool notify)
{
    if (sceneShown()) {
        flyTo(frameControl(control), control);
    }
    const int index = static_cast<int>(control) - static_cast<int>(PanelControl::port1);
    _selectedPort = index >= 0 ? std::optional<int>(index) : std::nullopt;
    emit cameraChanged();
    if (notify) {
        emit inspectControl(static_cast<int>(control));
    }
}

void DeviceModelViewState::focusOutput(int output)
{
    if (const auto jack = cvPortControl(output)) {
        selectControl(*jack, false);
    }
}

void DeviceModelViewState::reset()
{
    if (!sceneShown()) {
        return;
    }
    const DevicePose target = frameOverview();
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
    const std::shared_ptr<const PanelProjection> panel = projection();
    if (const auto demo = _inputs.tutorialDemo) {
        if (*demo != ModelTutorialDemo::funcStart && *demo != ModelTutorialDemo::funcStop) {
            return;
        }
        const PanelControl func[] = {PanelControl::func};
        if (panel && panel->hitControl(point, func)) {
            emit inspectControl(static_cast<int>(PanelControl::func));
        }
        return;
    }
    std::vector<PanelControl> candidates = _inputs.lessonControls;
    if (candidates.empty()) {
        const int first = _inputs.learnOutputs ? static_cast<int>(PanelControl::port1) : 0;
        for (int index = first; index < panelControlCount; ++index) {
            candidates.push_back(*panelControlAt(index));
        }
    }
    const std::optional<PanelControl> hit =
        panel ? panel->hitControl(point, candidates) : std::nullopt;
    if (!_inputs.learnOutputs && _inputs.lessonControls.empty()) {
        if (hit) {
            selectControl(*hit);
        } else {
            reset();
        }
    } else if (hit) {
        emit inspectControl(static_cast<int>(*hit));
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

// ---- overlays ----

void DeviceModelViewState::setHintText(const QString& text)
{
    if (text == _hintText) {
        return;
    }
    _hintText = text;
    emit overlayInputsChanged();
}

void DeviceModelViewState::setAwaitingButtonPress(bool awaiting)
{
    if (awaiting == _awaitingButtonPress) {
        return;
    }
    _awaitingButtonPress = awaiting;
    emit overlayInputsChanged();
}

void DeviceModelViewState::setMidiMonitorPresent(bool present)
{
    if (present == _midiMonitorPresent) {
        return;
    }
    _midiMonitorPresent = present;
    emit overlayInputsChanged();
}

void DeviceModelViewState::setHorizontalSlack(double slack)
{
    if (slack == _horizontalSlack) {
        return;
    }
    _horizontalSlack = slack;
    emit overlayInputsChanged();
}

void DeviceModelViewState::setAreaSize(QSizeF size)
{
    if (size == _areaSize) {
        return;
    }
    _areaSize = size;
    emit overlayInputsChanged();
}

double DeviceModelViewState::jackOpacity() const
{
    const double pulse = _jackPulse ? _jackPulse->currentValue().toDouble() : 1.0;
    return 0.38 + 0.62 * pulse;
}

std::shared_ptr<const PanelProjection> DeviceModelViewState::projection()
{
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
    _overlays->setItems(vesk::overlayPlan(panel.get(), in));
}

void DeviceModelViewState::setZoom(double zoom)
{
    stopFlight();
    if (!_pose) {
        return;
    }
    DevicePose pose = *_pose;
    pose.zoom = clampZoom(zoom, _focusedControl.has_value());
    setPose(pose);
}

void DeviceModelViewState::beginGesture(int pointCount)
{
    if (!_pose) {
        return;
    }
    stopFlight();
    _gestureStartZoom = _pose->zoom;
    _dragged = false;
    _pinching = pointCount > 1;
}

void DeviceModelViewState::dragBy(double dx, double dy)
{
    if (!_pose || (dx == 0 && dy == 0)) {
        return;
    }
    _dragged = true;
    setPose(orbitBy(*_pose, dx * -0.008, dy * -0.008));
}

void DeviceModelViewState::pinchTo(double scale)
{
    _pinching = true;
    setZoom(_gestureStartZoom * scale);
}

void DeviceModelViewState::endGesture(double velocityX, double velocityY)
{
    if (_reducedMotion || !_dragged || _pinching || !_pose) {
        return;
    }
    if (std::hypot(velocityX, velocityY) < 70) {
        return;
    }
    double ox = velocityX * -0.00064;
    double oy = velocityY * -0.00064;
    const double length = std::hypot(ox, oy);
    if (length > 0.36) {
        ox *= 0.36 / length;
        oy *= 0.36 / length;
    }
    const DevicePose target = orbitBy(*_pose, ox, oy);
    if (target != *_pose) {
        flyTo(target, _focusedControl, flingMs);
    }
}

void DeviceModelViewState::scrollBy(double dy)
{
    if (!_pose) {
        return;
    }
    setZoom(_pose->zoom * std::exp(-dy * 0.002));
}

} // namespace vesk
