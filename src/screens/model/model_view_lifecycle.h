#pragma once
// The load of the 3D module view's model, from the check of its files to the first frame that
// shows it: the phase the view is in, the files handed to the QML loader, and what the loader
// and the window report back. A failed load can be tried again.

#include "screens/model/device_pose.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector3D>

#include <QCoroTask>

#include <optional>

namespace vesk {

enum class ModelLoadPhase { idle, checking, loadingModel, warmingUp, ready, failed };

class ModelViewLifecycle : public QObject {
    Q_OBJECT
public:
    explicit ModelViewLifecycle(QObject* parent = nullptr);

    ModelLoadPhase phase() const { return _phase; }
    QString placeholderText() const;
    QUrl modelSource() const { return _modelSource; }
    QUrl lightProbeSource() const { return _lightProbeSource; }
    // The phase waits for frames: the view asks the window for them.
    bool wantsFrames() const;
    // The assets' folder; tests point it elsewhere.
    void setAssetsDirectory(const QString& directory) { _assetsDirectory = directory; }

    // The first load; later calls do nothing.
    void start();
    // Loads again after a failure; a load on its way or a shown scene answers it already.
    void retry();
    // RuntimeLoader.Status: 0 empty, 1 success, 2 error.
    void reportLoaderStatus(int status, const QString& errorString);
    // The model's bounds from the loader's box in scene coordinates, while the model is being
    // measured; none before that (a null box) or for an empty box, which fails the load. Only
    // the box decides: the parts are measured in frames drawn after the loader's success, and
    // a busy machine may take any number of them.
    std::optional<ModelBounds> measure(QVector3D minimum, QVector3D maximum);
    // After `measure`: the next frames render the scene under the placeholder, compiling what
    // it needs.
    void warmUp();
    // A frame was drawn: true when the warm-up is over and the scene may be shown.
    bool frameSwapped();
    // Shows the scene; `loaded` follows with the next frame.
    void show();
    // Asks for the loader's status and bounds on the next turn of the event loop
    // (`loaderReportDue`); requests made in one turn are answered once.
    void reportLoaderLater();

signals:
    void changed();
    void loaded();
    void loadFailed();
    void loaderReportDue();

private:
    void beginLoad();
    QCoro::Task<void> checkAssets(int generation);
    void fail(const QString& error);
    bool loadInFlight() const;

    QString _assetsDirectory;
    ModelLoadPhase _phase = ModelLoadPhase::idle;
    int _generation = 0;
    QUrl _modelSource;
    QUrl _lightProbeSource;
    bool _loaderSucceeded = false;
    bool _loadedPending = false;
    bool _loaderReportScheduled = false;
    int _framesInPhase = 0;
};

} // namespace vesk
