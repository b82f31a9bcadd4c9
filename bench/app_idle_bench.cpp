// Idle cost of the running application: the program's own start-up (its plug-ins, the root view
// in its window, the real clock), left alone at the connection chooser and then connected to the
// simulated module. Prints the share of a core the whole process used, every thread counted, and
// the frames the window drew meanwhile. Run it under Xvfb:
//
//   xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' app_idle_bench [seconds]   (default 10)
//
// The update check gets an offline HTTP client and the settings go to a temporary folder, so a
// run neither reaches the network nor touches the user's settings.

#include "app/vesk_application.h"
#include "host/alsa_midi_system.h"
#include "host/bundled_firmware_host.h"
#include "host/main_window.h"
#include "host/midi_control.h"
#include "host/plugin_registry.h"
#include "host/program/platform_plugins.h"
#include "host/qv_vesk_usb_plugin.h"
#include "platform/channels/in_process_messenger.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

using namespace vesk::host;

// The program's plug-ins, as its entry registers them.
GeneratedPlugins hostPlugins()
{
    GeneratedPlugins plugins;
    plugins.usbControl = [](PluginRegistrar& registrar) {
        QvVeskUsbPlugin::registerWith(
            registrar,
            std::make_shared<AlsaMidiSystem>(QString::fromLatin1(MIDIControl::clientName),
                                             QString::fromLatin1(MIDIControl::outputPortName)));
    };
    addPlatformPlugins(plugins, PlatformServiceFactories::real());
    return plugins;
}

class OfflineHttpClient final : public vesk::HttpClient {
public:
    QCoro::Task<vesk::HttpResponse> get(vesk::HttpRequest) override
    {
        throw vesk::HttpError(QStringLiteral("offline"));
        co_return vesk::HttpResponse{};
    }
    void close() override {}
};

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QQuickItem* findItem(QQuickItem* at, const QString& name)
{
    if (at->objectName() == name) {
        return at;
    }
    for (QQuickItem* child : at->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

struct IdleFigures {
    double cpuPercent = 0;
    int frames = 0;
};

// Runs the event loop for `seconds` of wall time and measures it.
IdleFigures measure(QQuickWindow& window, int seconds)
{
    std::atomic<int> frames = 0;
    const auto counting = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; },
        Qt::DirectConnection);
    QElapsedTimer wall;
    const double cpuBefore = processCpuSeconds();
    wall.start();
    QTest::qWait(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
    QObject::disconnect(counting);
    return {100 * cpu / elapsed, frames};
}

// A still screen has the goal of at most 1 % of a core; a turning one is reported as it is.
void report(const char* where, const IdleFigures& figures, int seconds, bool still)
{
    std::printf("%-34s %6.2f %% of a core, %d frames in %d s%s\n", where, figures.cpuPercent,
                figures.frames, seconds,
                !still || figures.cpuPercent <= 1.0 ? "" : "   (goal: <= 1 %)");
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vesk Control"));
    QGuiApplication::setOrganizationName(QStringLiteral("QV"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    auto messenger = vesk::InProcessMessenger::shared();
    auto platformSide = vesk::InProcessMessenger::platformSide(messenger);
    HostPluginRegistry registry(platformSide);
    MainWindow host(platformSide);
    host.load(registry, hostPlugins(), bundledResourcesFolder());

    QQmlEngine engine;
    const auto application =
        vesk::startApplication(engine, [](std::shared_ptr<vesk::WindowVisibility> visibility) {
            auto environment = vesk::ConnectionEnvironment::real(std::move(visibility));
            environment.httpClients = [] { return std::make_shared<OfflineHttpClient>(); };
            return environment;
        });
    if (!application || !QTest::qWaitForWindowExposed(&application->window())) {
        std::fprintf(stderr, "the application's window did not show\n");
        return 1;
    }
    QQuickWindow& window = application->window();
    // Start-up: the first frames, the start-up screen's fade and the update check.
    QTest::qWait(3000);
    std::printf("idle application under %s\n", qPrintable(QGuiApplication::platformName()));
    // The showcase turns the module here: one frame per turntable step, 24 a second.
    report("at the chooser (module turning):", measure(window, seconds), seconds, false);

    QQuickItem* demo = findItem(window.contentItem(), QStringLiteral("connection-option-demo"));
    if (!demo) {
        std::fprintf(stderr, "no demo option on the chooser\n");
        return 1;
    }
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      demo->mapToScene(QPointF(demo->width() / 2, demo->height() / 2)).toPoint());
    vesk::ConnectionViewModel& viewModel = *application->state().viewModel();
    if (!QTest::qWaitFor([&viewModel] { return viewModel.connected(); }, 10'000)) {
        std::fprintf(stderr, "the demo module did not connect: %s\n",
                     qPrintable(viewModel.messageText()));
        return 1;
    }
    // The stage move and the connect message's snack bar (3 s) go first.
    QTest::qWait(4000);
    report("connected to the simulated module:", measure(window, seconds), seconds, true);
    return 0;
}
