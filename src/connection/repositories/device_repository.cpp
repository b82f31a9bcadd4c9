/*
 * Reads a module's details one request after another into a DeviceSnapshot, and throws
 * UpdateRequired when the firmware or the configuration schema is beyond this application. Opening
 * and reloading run the same chain of reads; only opening closes the session when one of them
 * fails. Each coroutine holds a shared pointer to the repository while it waits, so a shared_ptr
 * must already own the object when one is called.
 */
#include "connection/repositories/device_repository.h"

#include "connection/update/offer.h"

namespace vesk {

UpdateRequired::UpdateRequired(QString firmwareVersion)
    : VeskError(
          QStringLiteral("Update Vesk Control to use module firmware %1.").arg(firmwareVersion)),
      _firmwareVersion(std::move(firmwareVersion))
{}

DeviceRepository::DeviceRepository(std::shared_ptr<DeviceSession> session)
    : _session(std::move(session))
{}

QCoro::Task<DeviceSnapshot>
DeviceRepository::openDevice(std::function<void(bool)> awaitingConfirmation)
{
    auto self = shared_from_this();
    // A failure here has already closed the session.
    DeviceInfo info = co_await _session->confirmDeviceSession(std::move(awaitingConfirmation));
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block.
    std::exception_ptr failure;
    try {
        co_return co_await readDeviceSnapshot(std::move(info));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await _session->close();
    } catch (...) {
        // The read's failure is the one to report.
    }
    std::rethrow_exception(failure);
}

QCoro::Task<DeviceSnapshot> DeviceRepository::readDeviceSnapshot(DeviceInfo info)
{
    auto self = shared_from_this();
    // Judged against this build's release alone: the latest published release plays no part.
    if (offerFor(std::nullopt, info.firmwareVersion) == Offer::required) {
        throw UpdateRequired(info.firmwareVersion);
    }

    DeviceSnapshot snapshot;
    snapshot.capabilities = co_await _session->readCapabilities();
    std::optional<ConfigSnapshot> config;
    try {
        config = co_await _session->readConfig();
    } catch (const ProtocolException& error) {
        // Only the "schema" reason goes on to UpdateRequired below; other protocol errors pass
        // through unchanged.
        if (error.reason() != QStringLiteral("schema")) {
            throw;
        }
    }
    if (!config) {
        throw UpdateRequired(info.firmwareVersion);
    }
    snapshot.info = std::move(info);
    snapshot.config = *config;

    const bool hasLink = config->schemaVersion >= combinedStatusSchema;
    if (hasLink) {
        // One combined request fills both sides. When it yields nothing, the separate USB and Link
        // reads below take over.
        if (std::optional<StatusSnapshot> status = co_await _session->readStatus()) {
            snapshot.usbStatus = status->usb;
            snapshot.linkStatus = status->link;
            co_return snapshot;
        }
    }
    snapshot.usbStatus = co_await _session->readUsbStatus();
    if (hasLink) {
        snapshot.linkStatus = co_await _session->readLinkStatus();
    }
    co_return snapshot;
}

QCoro::Task<DeviceSnapshot> DeviceRepository::reloadSnapshot()
{
    auto self = shared_from_this();
    DeviceInfo info = co_await _session->readInfo();
    co_return co_await readDeviceSnapshot(std::move(info));
}

QCoro::Task<void> DeviceRepository::close()
{
    auto self = shared_from_this();
    co_await _session->close();
}

} // namespace vesk
