// Program entry: registers the native plug-ins and the firmware host on the platform side of the
// messenger, then starts the application's QML root in its one window. Closing it quits.
#include "app/vesk_application.h"
#include "host/alsa_midi_system.h"
#include "host/bundled_firmware_host.h"
#include "host/main_window.h"
#include "host/midi_control.h"
#include "host/plugin_registry.h"
#include "host/program/platform_plugins.h"
#include "host/quit_on_signals.h"
#include "host/qv_vesk_usb_plugin.h"
#include "platform/channels/in_process_messenger.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace {

using namespace vesk::host;

GeneratedPlugins hostPlugins()
{
    GeneratedPlugins plugins;
    plugins.usbControl = [](PluginRegistrar& registrar) {
        QvVeskUsbPlugin::registerWith(
            registrar,
            std::make_shared<AlsaMidiSystem>(QString::fromLatin1(MIDIControl::clientName),
                                             QString::fromLatin1(MIDIControl::outputPortName)));
    };
    // The application's platform services: the QSettings preference store, the Qt Bluetooth
    // central and the QDesktopServices URL opener.
    addPlatformPlugins(plugins, PlatformServiceFactories::real());
    return plugins;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vesk Control"));
    QGuiApplication::setOrganizationName(QStringLiteral("QV"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // A service manager's stop or Ctrl+C quits like closing the window.
    const QuitOnSignals quitOnSignals;

    // The registry keeps the plug-ins as long as the engine; the window keeps the firmware host.
    auto messenger = vesk::InProcessMessenger::shared();
    auto platformSide = vesk::InProcessMessenger::platformSide(messenger);
    HostPluginRegistry registry(platformSide);
    MainWindow window(platformSide);
    window.load(registry, hostPlugins(), bundledResourcesFolder());

    QQmlEngine engine;
    const std::unique_ptr<vesk::VeskApplication> application = vesk::startApplication(engine);
    if (!application) {
        return 1;
    }
    return app.exec();
}
