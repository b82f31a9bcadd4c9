#pragma once
// The one place where the object graph of a connection is wired: BLE discovery, the simulated
// module of the run, the USB pair, the firmware lookup and the BLE transport factory, handed to
// a new ConnectionViewModel.

#include "connection/update/http_client.h"
#include "connection/update/support_site.h"
#include "connection/view_models/connection_view_model.h"
#include "platform/async/clock.h"
#include "platform/async/visibility_source.h"

#include <memory>

namespace vesk {

class BleCentral;
class ChannelMessenger;

// What the wiring takes from the platform; the program uses real(), tests put fakes in.
struct ConnectionEnvironment {
    std::shared_ptr<Clock> clock;
    // Empty when the BLE plug-in did not register: scans then fail as "unavailable".
    std::shared_ptr<BleCentral> bleCentral;
    // The application side of the messenger carrying "qv_vesk/usb_control" and
    // "qv_vesk/usb_firmware".
    std::shared_ptr<ChannelMessenger> messenger;
    // The window's visibility, which paces the USB connection check.
    std::shared_ptr<VisibilitySource> visibility;
    HttpClientFactory httpClients;
    SupportSite site;

    // The registered platform services, the in-process messenger and the real clock.
    static ConnectionEnvironment real(std::shared_ptr<VisibilitySource> visibility);
};

std::unique_ptr<ConnectionViewModel> createConnectionViewModel(ConnectionEnvironment environment);

// Asks the program whether a bundled firmware image is newer than `version`.
QCoro::Task<std::optional<QString>>
newerFirmwareVersion(std::shared_ptr<ChannelMessenger> messenger, QString version);

// Asks the program for the bytes of its built-in image newer than `version`; none when it has
// none. An error reply fails with its message.
QCoro::Task<std::optional<QByteArray>> findFirmware(std::shared_ptr<ChannelMessenger> messenger,
                                                    QString version);

} // namespace vesk
