// The 3D module view on its own in a 1000x700 window: the time from creating the view to its
// `loaded` (median of 5 fresh processes, each loading once), then the showcase turntable's
// frames over 10 s: the interval between drawn frames (median and 95th percentile) and the CPU
// time of the whole process per frame. Run it under Xvfb:
//
//   xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' model_view_bench

#include "screens/model/model_assets_location.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

struct Shown {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* view = nullptr;
};

// Creates the view in its window; returns the milliseconds until `loaded`, or -1.
double createAndLoad(Shown& shown)
{
    shown.engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    shown.window.resize(1000, 700);
    shown.window.show();
    if (!QTest::qWaitForWindowExposed(&shown.window)) {
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    QQmlComponent component(
        &shown.engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/screens/model/DeviceModelView.qml")));
    auto* view = qobject_cast<QQuickItem*>(component.beginCreate(shown.engine.rootContext()));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    view->setParentItem(shown.window.contentItem());
    view->setSize(shown.window.size());
    QSignalSpy loaded(view, SIGNAL(loaded()));
    component.completeCreate();
    shown.view = view;
    if (!QTest::qWaitFor([&loaded] { return loaded.count() > 0; }, 120'000)) {
        return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    if (app.arguments().contains(QStringLiteral("--load-once"))) {
        Shown shown;
        const double ms = createAndLoad(shown);
        std::printf("%.1f\n", ms);
        return ms < 0 ? 1 : 0;
    }

    std::printf("assets: %s\n", qPrintable(vesk::modelAssetsDirectory()));
    std::vector<double> loads;
    for (int run = 0; run < 5; ++run) {
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--load-once")});
        if (!child.waitForFinished(180'000) || child.exitCode() != 0) {
            std::fprintf(stderr, "load run %d failed: %s\n", run,
                         child.readAllStandardError().constData());
            return 1;
        }
        loads.push_back(QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble());
    }
    std::printf("creation to loaded: median %.0f ms (runs:", quantile(loads, 0.5));
    for (double ms : loads) {
        std::printf(" %.0f", ms);
    }
    std::printf(")\n");

    Shown shown;
    if (createAndLoad(shown) < 0) {
        std::fprintf(stderr, "the model did not load\n");
        return 1;
    }
    QTest::qWait(500); // the first turntable steps
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    QObject::connect(
        &shown.window, &QQuickWindow::frameSwapped, &shown.window,
        [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) {
                intervals.push_back(static_cast<double>(now - last) / 1e6);
            }
            last = now;
        },
        Qt::DirectConnection);
    const double cpuBefore = processCpuMs();
    QTest::qWait(10'000);
    const double cpu = processCpuMs() - cpuBefore;
    const size_t frames = intervals.size() + 1;
    std::printf("turntable over 10 s: %zu frames, interval median %.1f ms, p95 %.1f ms, CPU "
                "%.1f ms per frame\n",
                frames, quantile(intervals, 0.5), quantile(intervals, 0.95),
                cpu / static_cast<double>(frames));
    return 0;
}
