// Idle cost of the running application: the program's own start-up (its plug-ins, the root view
// in its window, the real clock), left alone in each of its states: the connection chooser, the
// simulated module connected with its MIDI activity blinking and held still, each app page
// opened through the connection page and left stopped, and the connection page again after
// them. Prints the start-up time from the window mapped to the model shown, then per state the
// share of a core the whole process used, every thread counted, the frames the window drew and
// the private memory (/proc/self/smaps_rollup), each beside its goal, and last the memory after
// ten visits of every page. Run it under Xvfb:
//
//   xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' app_idle_bench [seconds]   (default 10)
//
// The update check gets an offline HTTP client and the settings go to a temporary folder, so a
// run neither reaches the network nor touches the user's settings. The tutorials count as seen,
// as for a returning user, and the four sensor inputs are there, silent.

#include "app/vesk_application.h"
#include "apps/inputs/instrument_inputs.h"
#include "host/alsa_midi_system.h"
#include "host/bundled_firmware_host.h"
#include "host/main_window.h"
#include "host/midi_control.h"
#include "host/plugin_registry.h"
#include "host/program/platform_plugins.h"
#include "host/qv_vesk_usb_plugin.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "platform/services/platform_services.h"
#include "screens/apps/app_registry.h"
#include "ui/guide_preference.h"

#include "support/held_wall_clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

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

// Private (clean and dirty) memory of the process in MB; 0 where the kernel does not tell.
double privateMegabytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly)) {
        return 0;
    }
    double kilobytes = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_")) {
            kilobytes += line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
        }
    }
    return kilobytes / 1024;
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

struct Figures {
    double cpuPercent = 0;
    int frames = 0;
    double seconds = 0;
    double privateMb = 0;
};

// Runs the event loop for `seconds` of wall time and measures it.
Figures measure(QQuickWindow& window, int seconds)
{
    std::atomic<int> frames = 0;
    // A threaded render loop swaps on its own thread.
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
    return {100 * cpu / elapsed, frames, elapsed, privateMegabytes()};
}

struct Goals {
    double cpuPercent = 0;
    // A still screen draws nothing at all.
    bool still = false;
    std::optional<double> privateMb;
};

// "<state>: P % of a core, F frames in S s (goal: <= N %)", the frame rate and the private
// memory, each goal beside its figure and the missed ones named at the end.
void report(const char* state, const Figures& figures, const Goals& goals)
{
    std::string missed;
    const auto miss = [&missed](const char* what) {
        missed += missed.empty() ? "   missed: " : ", ";
        missed += what;
    };
    if (figures.cpuPercent > goals.cpuPercent) {
        miss("CPU");
    }
    if (goals.still && figures.frames > 0) {
        miss("frames");
    }
    if (goals.privateMb && figures.privateMb > *goals.privateMb) {
        miss("memory");
    }
    char memoryGoal[48] = "";
    if (goals.privateMb) {
        std::snprintf(memoryGoal, sizeof memoryGoal, " (goal: <= %.0f MB)", *goals.privateMb);
    }
    std::printf("%-34s %6.2f %% of a core, %d frames in %.0f s (goal: <= %g %%%s), %.1f frames/s, "
                "%.1f MB private%s%s\n",
                (std::string(state) + ':').c_str(), figures.cpuPercent, figures.frames,
                figures.seconds, goals.cpuPercent, goals.still ? ", 0 frames" : "",
                figures.frames / figures.seconds, figures.privateMb, memoryGoal, missed.c_str());
    std::fflush(stdout);
}

// Waits for the next frame, up to `ms`.
bool nextFrame(QQuickWindow& window, int ms)
{
    bool swapped = false;
    const auto watching = QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                                           [&swapped] { swapped = true; });
    window.update();
    const bool drawn = QTest::qWaitFor([&swapped] { return swapped; }, ms);
    QObject::disconnect(watching);
    return drawn;
}

// The moment the window is first mapped (exposed) and the CPU time used by then.
class Exposure : public QObject {
public:
    explicit Exposure(QWindow& window) : _window(window)
    {
        sinceStart.start();
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && ns < 0 && _window.isExposed()) {
            ns = sinceStart.nsecsElapsed();
            cpuSeconds = processCpuSeconds();
            _window.removeEventFilter(this);
        }
        return false;
    }

    QElapsedTimer sinceStart;
    qint64 ns = -1;
    double cpuSeconds = 0;

private:
    QWindow& _window;
};

// The connection page's state, which opens the app pages, and its navigator.
struct Pages {
    QObject* pageState = nullptr;
    QObject* navigator = nullptr;

    bool open(const char* name) const
    {
        bool opened = false;
        QMetaObject::invokeMethod(pageState, "openApp", Q_RETURN_ARG(bool, opened),
                                  Q_ARG(QString, QString::fromLatin1(name)));
        return opened;
    }
    void leave() const { QMetaObject::invokeMethod(navigator, "popTop"); }
};

constexpr double chooserMb = 80;
constexpr double connectedMb = 110;
// Back on the connection page, after any app page: within this of the connected figure.
constexpr double returnedSlackMb = 15;

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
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

    // A returning user: no tutorial is offered.
    if (const auto store = vesk::PlatformServices::preferenceStore()) {
        auto written =
            store->setBool(QString::fromLatin1(vesk::GuidePreference::controlTutorialSeen), true);
        for (const vesk::AppInfo& info : vesk::appRegistry) {
            auto written = store->setBool(QString::fromLatin1(info.tutorialKey), true);
        }
    }
    // The sensors are there and hold still: their streams listen and never send.
    std::vector<vesk::EventSink> sensors;
    for (const QString& channel : {vesk::fluteBreathChannel, vesk::orbitMotionChannel,
                                   vesk::shakerMotionChannel, vesk::thereminDepthChannel}) {
        vesk::EventChannel(channel, platformSide)
            .setStreamHandler({[&sensors](vesk::ChannelValue, vesk::EventSink sink) {
                                   sensors.push_back(std::move(sink));
                               },
                               [](vesk::ChannelValue) {}});
    }

    const auto clock = std::make_shared<vesk::test::HeldWallClock>();
    QQmlEngine engine;
    const auto application =
        vesk::startApplication(engine, [clock](std::shared_ptr<vesk::WindowVisibility> visibility) {
            auto environment = vesk::ConnectionEnvironment::real(std::move(visibility));
            environment.clock = clock;
            environment.httpClients = [] { return std::make_shared<OfflineHttpClient>(); };
            return environment;
        });
    if (!application) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    QQuickWindow& window = application->window();
    // Start-up: from the window mapped to the model shown, and the first frame on the way.
    Exposure exposure(window);
    std::atomic<qint64> firstFrameNs = -1;
    const auto first = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            if (firstFrameNs < 0) {
                firstFrameNs = exposure.sinceStart.nsecsElapsed();
            }
        },
        Qt::DirectConnection);
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the application's window did not show\n");
        return 1;
    }
    QQuickItem* modelView = findItem(window.contentItem(), QStringLiteral("deviceModelView"));
    QObject* viewState = modelView ? modelView->property("viewState").value<QObject*>() : nullptr;
    if (!viewState ||
        !QTest::qWaitFor([viewState] { return viewState->property("sceneShown").toBool(); },
                         120'000)) {
        std::fprintf(stderr, "the model was not shown\n");
        return 1;
    }
    const double shownSeconds = double(exposure.sinceStart.nsecsElapsed() - exposure.ns) * 1e-9;
    const double shownCpu = processCpuSeconds() - exposure.cpuSeconds;
    const double firstFrameSeconds = double(firstFrameNs - exposure.ns) * 1e-9;
    const double launchSeconds = double(sinceLaunch.nsecsElapsed()) * 1e-9;
    const double launchCpu = processCpuSeconds();
    QObject::disconnect(first);

    std::printf("idle application under %s, window %dx%d, %d s a state\n",
                qPrintable(QGuiApplication::platformName()), window.width(), window.height(),
                seconds);
    std::printf("%-34s %6.2f s (goal: <= 1.5 s), %.1f CPU-s (goal: <= 5 CPU-s), the first "
                "frame after %.2f s; from launch %.2f s, %.1f CPU-s%s\n",
                "start-up, window mapped -> model:", shownSeconds, shownCpu, firstFrameSeconds,
                launchSeconds, launchCpu, shownSeconds > 1.5 || shownCpu > 5 ? "   missed" : "");
    // The start-up screen's fade and the update check.
    QTest::qWait(3000);
    // The showcase turns the module: one frame per turntable step, 24 a second.
    report("chooser, model turning", measure(window, seconds), {20, false, chooserMb});
    vesk::ReducedMotion::instance()->setReduced(true);
    QTest::qWait(1000);
    report("chooser, reduced motion", measure(window, seconds), {0.5, true, chooserMb});
    vesk::ReducedMotion::instance()->setReduced(false);

    QQuickItem* demo = findItem(window.contentItem(), QStringLiteral("connection-option-demo"));
    QQuickItem* page = findItem(window.contentItem(), QStringLiteral("connectionPage"));
    if (!demo || !page) {
        std::fprintf(stderr, "no connection page with a demo option\n");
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
    // The demo's MIDI activity arrows change every 450 ms.
    report("connected, activity blinking", measure(window, seconds), {5, false, connectedMb});
    if (!vesk::test::holdActivity(*clock, *viewModel.midiMonitorObject(), 5000)) {
        std::fprintf(stderr, "the demo module showed no MIDI activity\n");
        return 1;
    }
    QTest::qWait(1000);
    const Figures connected = measure(window, seconds);
    report("connected, activity unchanged", connected, {1, true, connectedMb});
    clock->release();

    Pages pages{page->property("pageState").value<QObject*>(), nullptr};
    pages.navigator =
        pages.pageState ? pages.pageState->property("appNavigator").value<QObject*>() : nullptr;
    if (!pages.navigator) {
        std::fprintf(stderr, "the connection page has no app navigator\n");
        return 1;
    }
    // The pages stand over the demo while its activity blinks beneath them.
    for (const vesk::AppInfo& info : vesk::appRegistry) {
        if (!pages.open(info.name)) {
            std::fprintf(stderr, "the %s page did not open\n", info.name);
            return 1;
        }
        QTest::qWait(3000);
        report((std::string(info.title) + " page, stopped").c_str(), measure(window, seconds),
               {1, true, std::nullopt});
        pages.leave();
        QTest::qWait(1000);
    }
    const double returnedGoal = connected.privateMb + returnedSlackMb;
    if (!vesk::test::holdActivity(*clock, *viewModel.midiMonitorObject(), 5000)) {
        std::fprintf(stderr, "the demo module showed no MIDI activity\n");
        return 1;
    }
    QTest::qWait(1000);
    report("connected again, after the pages", measure(window, seconds), {1, true, returnedGoal});
    clock->release();

    for (const vesk::AppInfo& info : vesk::appRegistry) {
        for (int visit = 0; visit < 10; ++visit) {
            if (!pages.open(info.name) || !nextFrame(window, 5000)) {
                std::fprintf(stderr, "the %s page did not open\n", info.name);
                return 1;
            }
            pages.leave();
            nextFrame(window, 5000);
        }
    }
    QTest::qWait(3000);
    const double afterVisits = privateMegabytes();
    std::printf("%-34s %6.1f MB private (goal: <= %.0f MB)%s\n",
                "after ten visits of each page:", afterVisits, returnedGoal,
                afterVisits > returnedGoal ? "   missed" : "");
    return 0;
}
