/*
 * Takes the model through its load phases: the files are checked on a worker thread, the QML
 * loader reads the model, hidden frames warm the scene up, and then it is shown. The view drives
 * the later steps in order: reportLoaderStatus with success, measure until it returns bounds,
 * warmUp, frameSwapped until it returns true, then show. A failure while checking or loading ends
 * in the failed phase, from which retry starts over. State is updated before changed is emitted,
 * so slots read the new phase.
 */
#include "screens/model/model_view_lifecycle.h"

#include "screens/model/model_assets_check.h"
#include "screens/model/model_assets_location.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace vesk {

Q_LOGGING_CATEGORY(lcModelView, "vesk.model")

namespace {

const char* const emptyModel = "Empty QV Vesk model";

ModelPoint fromScene(QVector3D v)
{
    return {v.x(), v.y(), -static_cast<double>(v.z())};
}

} // namespace

ModelViewLifecycle::ModelViewLifecycle(QObject* parent)
    : QObject(parent), _assetsDirectory(modelAssetsDirectory())
{}

QString ModelViewLifecycle::placeholderText() const
{
    switch (_phase) {
    case ModelLoadPhase::failed:
        return QStringLiteral("Could not display the 3D model.");
    case ModelLoadPhase::ready:
        return {};
    default:
        return QStringLiteral("Loading 3D model…");
    }
}

bool ModelViewLifecycle::wantsFrames() const
{
    // Frames are needed while the loaded model is measured, during the warm-up, and once more to
    // announce a shown scene. After that a ready scene asks for none.
    return (_phase == ModelLoadPhase::loadingModel && _loaderSucceeded) ||
           _phase == ModelLoadPhase::warmingUp ||
           (_phase == ModelLoadPhase::ready && _loadedPending);
}

bool ModelViewLifecycle::loadInFlight() const
{
    return _phase == ModelLoadPhase::checking || _phase == ModelLoadPhase::loadingModel ||
           _phase == ModelLoadPhase::warmingUp;
}

void ModelViewLifecycle::start()
{
    if (_phase == ModelLoadPhase::idle) {
        beginLoad();
    }
}

void ModelViewLifecycle::retry()
{
    // A load already on its way answers this request too.
    if (_phase == ModelLoadPhase::idle || loadInFlight() || _phase == ModelLoadPhase::ready) {
        return;
    }
    beginLoad();
}

void ModelViewLifecycle::beginLoad()
{
    // Gives this load its own number, so a check that finishes after a newer load began can tell
    // that its result is stale.
    const int generation = ++_generation;
    _phase = ModelLoadPhase::checking;
    _modelSource.clear();
    _loaderSucceeded = false;
    _loadedPending = false;
    emit changed();
    checkAssets(generation);
}

QCoro::Task<void> ModelViewLifecycle::checkAssets(int generation)
{
    QPointer<ModelViewLifecycle> self(this);
    // A copy, so the URLs below name the folder that was checked even if setAssetsDirectory is
    // called during the wait.
    const QString directory = _assetsDirectory;
    QString error;
    try {
        error = co_await QtConcurrent::run(&modelAssetsError, directory);
    } catch (const std::exception& e) {
        // An exception from the worker becomes an ordinary load error; otherwise the phase would
        // stay at checking, where retry does nothing.
        error = QString::fromUtf8(e.what());
    }
    // The object may have been destroyed during the wait, so self must be tested before any member
    // is read, _generation included.
    if (!self || generation != _generation) {
        co_return;
    }
    if (!error.isEmpty()) {
        fail(error);
        co_return;
    }
    _lightProbeSource =
        QUrl::fromLocalFile(directory + QLatin1Char('/') + QLatin1String(studioFileName));
    _modelSource = QUrl::fromLocalFile(directory + QLatin1Char('/') + QLatin1String(modelFileName));
    _phase = ModelLoadPhase::loadingModel;
    emit changed();
}

void ModelViewLifecycle::reportLoaderStatus(int status, const QString& errorString)
{
    // Reports outside this phase are ignored, such as one the loader sends after fail has cleared
    // its source.
    if (_phase != ModelLoadPhase::loadingModel) {
        return;
    }
    if (status == 2) {
        fail(errorString.isEmpty() ? QStringLiteral("the model could not be read") : errorString);
    } else if (status == 1 && !_loaderSucceeded) {
        _loaderSucceeded = true;
        emit changed();
    }
}

std::optional<ModelBounds> ModelViewLifecycle::measure(QVector3D minimum, QVector3D maximum)
{
    if (_phase != ModelLoadPhase::loadingModel || !_loaderSucceeded) {
        return std::nullopt;
    }
    if (minimum.isNull() && maximum.isNull()) {
        return std::nullopt; // not measured yet
    }
    // The scene's z is the model's negated, so the ends swap.
    const ModelPoint lo = fromScene({minimum.x(), minimum.y(), maximum.z()});
    // A scene box with z from -3 to 2 becomes a model box with z from -2 to 3: lo takes its z from
    // the scene's maximum, hi from its minimum.
    const ModelPoint hi = fromScene({maximum.x(), maximum.y(), minimum.z()});
    const std::optional<ModelBounds> bounds = modelBoundsFrom(lo, hi);
    if (!bounds) {
        fail(QString::fromLatin1(emptyModel));
    }
    return bounds;
}

void ModelViewLifecycle::warmUp()
{
    _phase = ModelLoadPhase::warmingUp;
    _framesInPhase = 0;
    emit changed();
}

bool ModelViewLifecycle::frameSwapped()
{
    // Frame signals are queued from the render thread, so the first one seen after a change may
    // belong to a frame drawn before it; the second is surely drawn after.
    switch (_phase) {
    case ModelLoadPhase::warmingUp:
        // Stays true for later frames too, until show changes the phase.
        return ++_framesInPhase >= 2;
    case ModelLoadPhase::ready:
        if (_loadedPending) {
            // Cleared before the signals, so a slot that leads back here cannot make loaded go out
            // twice for one show.
            _loadedPending = false;
            emit changed();
            emit loaded();
        }
        return false;
    default:
        return false;
    }
}

void ModelViewLifecycle::show()
{
    _phase = ModelLoadPhase::ready;
    _loadedPending = true;
    emit changed();
}

void ModelViewLifecycle::reportLoaderLater()
{
    if (_loaderReportScheduled) {
        return;
    }
    _loaderReportScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a slot that asks again gets another report on a later
            // turn instead of being dropped.
            _loaderReportScheduled = false;
            emit loaderReportDue();
        },
        Qt::QueuedConnection);
}

void ModelViewLifecycle::fail(const QString& error)
{
    qCWarning(lcModelView).noquote() << "QV Vesk 3D model could not load: " + error;
    // The phase and flags are settled before loadFailed goes out, so its slot may call retry and
    // start the next load at once.
    _phase = ModelLoadPhase::failed;
    _modelSource.clear();
    _loaderSucceeded = false;
    _loadedPending = false;
    emit changed();
    emit loadFailed();
}

} // namespace vesk
