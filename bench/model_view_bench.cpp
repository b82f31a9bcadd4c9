// The 3D module view on its own in a 1000x700 window, its model area as wide as the connection
// page makes it there, in three fresh processes. Each one prints
// the time from its first window to the model shown (the view's `loaded`), in wall time and in
// CPU time of the whole process (the renderer's threads included), then the CPU time per frame
// of the showcase turntable, and of a frame in which only an item over the model changed while
// the camera stands still. The parent prints min / median of the three beside the goals and
// the machine's load. Run it under Xvfb:
//
//   xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' model_view_bench [seconds]
//
// `seconds` (default 5) is how long each kind of frame is counted. With `--shots DIR` it writes
// instead the connected overview and the close-up of the CV 1 jack as PNG files into DIR.

#include "screens/model/model_assets_location.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int runs = 3;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

// The frames the window swapped while `act` ran, and the process's CPU time meanwhile.
struct FrameCost {
    int frames = 0;
    double cpuMs = 0;
    double perFrame() const { return frames > 0 ? cpuMs / frames : 0; }
};

template <typename Act> FrameCost countFrames(QQuickWindow& window, Act act)
{
    FrameCost cost;
    const QMetaObject::Connection counting = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&cost] { ++cost.frames; },
        Qt::DirectConnection);
    const double before = processCpuMs();
    act();
    cost.cpuMs = processCpuMs() - before;
    QObject::disconnect(counting);
    return cost;
}

struct Window {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
    // From the window first shown to the model shown.
    double loadWallMs = 0;
    double loadCpuMs = 0;
};

// The view in a shown 1000x700 window, loaded; false when it did not load.
bool showLoaded(Window& shown)
{
    shown.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    shown.window.resize(1000, 700);
    shown.window.show();
    if (!QTest::qWaitForWindowExposed(&shown.window)) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const double cpuAtWindow = processCpuMs();
    QQmlComponent component(
        &shown.engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/model/DeviceModelView.qml")));
    auto* view = qobject_cast<QQuickItem*>(component.beginCreate(shown.engine.rootContext()));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    view->setParentItem(shown.window.contentItem());
    view->setSize(shown.window.size());
    // The connection page's stage at this window size: a quarter of its width.
    component.setInitialProperties(view, {{QStringLiteral("stageWidth"), 250}});
    QSignalSpy loaded(view, SIGNAL(loaded()));
    QSignalSpy failed(view, SIGNAL(loadFailed()));
    component.completeCreate();
    shown.view = view;
    if (!QTest::qWaitFor([&] { return loaded.count() > 0 || failed.count() > 0; }, 180'000) ||
        failed.count() > 0) {
        std::fprintf(stderr, "the model did not load\n");
        return false;
    }
    shown.loadWallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    shown.loadCpuMs = processCpuMs() - cpuAtWindow;
    return true;
}

int writeShots(const QString& directory)
{
    Window shown;
    if (!showLoaded(shown)) {
        return 1;
    }
    shown.view->setProperty("showcase", false);
    QTest::qWait(2000);
    const QString overview = directory + QStringLiteral("/model-overview.png");
    const QString closeUp = directory + QStringLiteral("/model-close-up-cv1.png");
    if (!shown.window.grabWindow().save(overview)) {
        return 1;
    }
    QMetaObject::invokeMethod(shown.view, "focusOutput", Q_ARG(QVariant, 0));
    QTest::qWait(1500);
    if (!shown.window.grabWindow().save(closeUp)) {
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(overview), qPrintable(closeUp));
    return 0;
}

// One fresh process: prints "wall-ms cpu-ms turntable-ms overlay-ms turntable-frames
// overlay-frames still-frames bare-overlay-ms".
int runOnce(int seconds)
{
    Window shown;
    if (!showLoaded(shown)) {
        return 1;
    }
    QQuickWindow& window = shown.window;
    QQuickItem* view = shown.view;
    QQmlEngine& engine = shown.engine;

    QTest::qWait(500); // the turntable's first steps
    const FrameCost turntable = countFrames(window, [&] { QTest::qWait(seconds * 1000); });

    // Connected: the camera flies to the front and stands still there.
    view->setProperty("showcase", false);
    QTest::qWait(2000);
    const FrameCost still = countFrames(window, [] { QTest::qWait(1000); });

    // An item over the model that changes on every frame, as an activity badge does.
    QQuickItem* overlays = view->findChild<QQuickItem*>(QStringLiteral("modelOverlays"));
    if (!overlays) {
        std::fprintf(stderr, "no overlay layer\n");
        return 1;
    }
    QQmlComponent badgeComponent(&engine);
    badgeComponent.setData("import QtQuick\nRectangle { x: 600; y: 300; width: 32; height: 28; "
                           "radius: 6; color: \"#17689A\" }",
                           QUrl());
    auto* badge = qobject_cast<QQuickItem*>(badgeComponent.create());
    if (!badge) {
        std::fprintf(stderr, "%s\n", qPrintable(badgeComponent.errorString()));
        return 1;
    }
    badge->setParentItem(overlays);
    QTest::qWait(200);
    QTimer blink;
    blink.setInterval(16);
    QObject::connect(&blink, &QTimer::timeout, badge,
                     [badge] { badge->setOpacity(badge->opacity() > 0.5 ? 0.3 : 1.0); });
    const FrameCost overlay = countFrames(window, [&] {
        blink.start();
        QTest::qWait(seconds * 1000);
        blink.stop();
    });

    // The same frames with the 3D view hidden: what any frame of this window costs here.
    QQuickItem* view3d = view->findChild<QQuickItem*>(QStringLiteral("modelView3D"));
    if (!view3d) {
        std::fprintf(stderr, "no 3D view\n");
        return 1;
    }
    view3d->setVisible(false);
    QTest::qWait(200);
    const FrameCost bare = countFrames(window, [&] {
        blink.start();
        QTest::qWait(seconds * 1000);
        blink.stop();
    });

    std::printf("%.1f %.1f %.2f %.2f %d %d %d %.2f\n", shown.loadWallMs, shown.loadCpuMs,
                turntable.perFrame(), overlay.perFrame(), turntable.frames, overlay.frames,
                still.frames, bare.perFrame());
    delete badge;
    return 0;
}

struct Figures {
    std::vector<double> values;
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QStringList arguments = app.arguments();
    const bool child = arguments.removeAll(QStringLiteral("--once")) > 0;
    if (arguments.size() > 2 && arguments.at(1) == QStringLiteral("--shots")) {
        return writeShots(arguments.at(2));
    }
    const int seconds = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 5;
    if (child) {
        return runOnce(seconds);
    }

    std::printf("assets: %s\n", qPrintable(vesk::modelAssetsDirectory()));
    std::printf("load average before: %s (%d cores)\n", qPrintable(loadAverage()),
                QThread::idealThreadCount());
    std::array<Figures, 8> figures;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.start(app.applicationFilePath(),
                      {QStringLiteral("--once"), QString::number(seconds)});
        if (!process.waitForFinished(300'000) || process.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed: %s\n", run,
                         process.readAllStandardError().constData());
            return 1;
        }
        const QStringList fields = QString::fromUtf8(process.readAllStandardOutput())
                                       .trimmed()
                                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != static_cast<int>(figures.size())) {
            std::fprintf(stderr, "run %d printed %s\n", run, qPrintable(fields.join(' ')));
            return 1;
        }
        for (std::size_t i = 0; i < figures.size(); ++i) {
            figures[i].values.push_back(fields.at(static_cast<int>(i)).toDouble());
        }
    }
    std::printf("first window -> model shown: min %.0f / median %.0f ms wall (goal: <= 1500 ms), "
                "min %.2f / median %.2f CPU-s (goal: <= 5 CPU-s)\n",
                figures[0].min(), figures[0].median(), figures[1].min() / 1e3,
                figures[1].median() / 1e3);
    std::printf("turntable frame: min %.2f / median %.2f ms CPU (goal: <= 8 ms), median %.0f "
                "frames in %d s\n",
                figures[2].min(), figures[2].median(), figures[4].median(), seconds);
    std::printf("overlay-only frame: min %.2f / median %.2f ms CPU (goal: <= 3 ms), median %.0f "
                "frames in %d s\n",
                figures[3].min(), figures[3].median(), figures[5].median(), seconds);
    std::printf(
        "the same overlay frame with the 3D view hidden (the window's own cost): min %.2f / "
        "median %.2f ms CPU\n",
        figures[7].min(), figures[7].median());
    std::printf("camera still, nothing changing: median %.0f frames in 1 s\n", figures[6].median());
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
