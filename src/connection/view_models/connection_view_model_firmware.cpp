// Firmware installs of the connection view model: the image written over the control
// connection or the release downloaded by the module over Wi-Fi, then the follow-up of the
// module's update status until it restarts.

#include "connection/update/firmware_image.h"
#include "connection/update/offer.h"
#include "connection/update/release_version.h"
#include "connection/view_models/connection_view_model.h"

#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace {

// Firmware from this version on takes the release version with a Wi-Fi update request.
constexpr FirmwareVersion kVersionedWifiUpdateFirmware{1, 0, 5};
// A module whose update neither changes phase nor moves a byte for this long is not followed
// further; the regular status poll keeps reading it.
constexpr int64_t kUpdateStallMicros = 120'000'000;
// Pause between two status reads of a followed update. At one read a second, the stall limit of
// 120,000,000 microseconds spans about 120 reads without progress.
constexpr int64_t kUpdateFollowMs = 1000;

// One string serves as the version asked of the module, the version its ready download must carry
// and the version expected after the restart, so the three cannot drift apart.
QString appRelease()
{
    return QString::fromUtf16(kAppRelease);
}

QString noMatchingFirmwareText()
{
    return QStringLiteral("No matching firmware. Check for updates again.");
}

// The writer's own text for something that is not an image.
QString notAnImageText()
{
    return QStringLiteral("Select a signed QV Vesk application .bin.");
}

} // namespace

// The namespace qualifier is needed: inside the member, the bare name would find the member itself
// and recurse.
bool ConnectionViewModel::isFirmwareImageAcceptable(const QByteArray& image) const
{
    return vesk::isFirmwareImageAcceptable(image);
}

// The version travels through a shared optional, because the runner's operation returns nothing.
// None therefore covers several outcomes: the runner was busy or not connected, the install was
// refused or failed, or the follow-up ended without seeing a finished update. A message, where
// there is one, tells them apart.
QCoro::Task<std::optional<QString>>
ConnectionViewModel::installFirmware(bool install, std::optional<QByteArray> image)
{
    QPointer<ConnectionViewModel> guard(this);
    // Filled by the operation; stays none when the runner does not start it.
    const auto result = std::make_shared<std::optional<QString>>();
    // The lambda is not a coroutine itself. It hands its captures by value to the member
    // coroutine, whose frame then owns its own copies of the result pointer and the image.
    const GuardedOperation operation = [this, result, install, image] {
        return _installFirmware(result, install, image);
    };
    co_await runGuarded(operation);
    if (!guard) {
        co_return std::nullopt;
    }
    const std::optional<QString> version = *result;
    co_return version;
}

// Reads the whole file and passes it on as an image install. A path that is no regular file, has a
// refused size or does not open leaves the image empty and ends here. The content is not tested at
// this point; _firmwareMatches does that later, with its own message.
QCoro::Task<std::optional<QString>> ConnectionViewModel::installFirmwareFile(QString path)
{
    const QFileInfo file(path);
    std::optional<QByteArray> image;
    // The size is tested before the read, so a file of a refused size is never loaded into memory.
    if (file.isFile() && isFirmwareFileSizeAcceptable(file.size())) {
        QFile input(path);
        if (input.open(QIODevice::ReadOnly)) {
            image = input.readAll();
        }
    }
    if (!image) {
        // While another operation runs, the message belongs to it, and without a connection there
        // is nothing to install to; in both cases the call ends silently.
        if (!_busy && connected()) {
            _message = notAnImageText();
            _notify();
        }
        co_return std::nullopt;
    }
    std::optional<QString> result = co_await installFirmware(true, std::move(image));
    co_return result;
}

QCoro::Task<std::optional<QByteArray>> ConnectionViewModel::findFirmware(QString version) const
{
    if (!_deps.findFirmware) {
        co_return std::nullopt;
    }
    std::optional<QByteArray> image = co_await _deps.findFirmware(std::move(version));
    co_return image;
}

// Decides whether an install may start. An image is accepted only together with install and only
// if it passes the image test; a real module must also be one for which offerFor yields the
// firmware offer. A Wi-Fi request without an image passes the first test and is judged by the
// offer and the module's status.
bool ConnectionViewModel::_firmwareMatches(bool install, const std::optional<QByteArray>& image,
                                           const QString& firmware) const
{
    // Nothing goes to a module that this release's image test refuses, the simulated one
    // included.
    bool matching = !image || (install && isFirmwareImageAcceptable(*image));
    if (_demo || !matching) {
        return matching;
    }
    const std::optional<QString> latest =
        _deps.updateService ? _deps.updateService->latestRelease() : std::nullopt;
    matching = offerFor(latest, firmware) == Offer::firmware;
    // A Wi-Fi install needs a module that already reports this release as ready. If the
    // application is at 1.0.7, say, and the module holds 1.0.6 ready, the request is refused. A
    // request with install false skips this test, as it is what brings the module to that state.
    if (matching && !image && install) {
        const std::optional<OtaStatus>& ota = otaStatus();
        matching = ota && ota->phase == OtaPhase::ready && ota->version == appRelease();
    }
    return matching;
}

// Body of installFirmware, run inside runGuarded, so whatever it throws is turned into a message
// or the end of the connection there. The connection is held locally, and current() is asked again
// after an await before going on; an early return leaves the result at none.
QCoro::Task<void>
ConnectionViewModel::_installFirmware(std::shared_ptr<std::optional<QString>> result, bool install,
                                      std::optional<QByteArray> image)
{
    if (!_connection) {
        co_return;
    }
    const std::shared_ptr<ActiveConnection> connection = _connection;
    const QString firmware = connection->snapshot()->info.firmwareVersion;
    const std::shared_ptr<DeviceSession> session = connection->session();
    if (!_firmwareMatches(install, image, firmware)) {
        _message = noMatchingFirmwareText();
        _notify();
        co_return;
    }
    std::optional<QString> expected = appRelease();
    // The simulated module is expected to come back with the version its own status names, not
    // with the application's release.
    if (_demo) {
        const std::optional<OtaStatus>& ota = connection->otaStatus();
        expected = ota ? std::optional<QString>(ota->version) : std::nullopt;
    }
    if (!image) {
        std::optional<QString> version;
        // Firmware 1.0.5 and later gets the version with the request; 1.0.4, for example, gets
        // none.
        if (firmwareAtLeast(firmware, kVersionedWifiUpdateFirmware)) {
            version = appRelease();
        }
        co_await session->startWifiUpdate(install, version);
        if (!connection->current()) {
            co_return;
        }
    } else {
        // When this is false, _writeImage has already set the message or the view model is gone,
        // so nothing is reported here.
        const bool written = co_await _writeImage(session, *image);
        if (!written || !connection->current()) {
            co_return;
        }
    }
    *result = co_await _followUpdate(connection, install, expected);
}

// Writes the image and publishes its progress: a set percentage means a write is running, an empty
// one that none is. Returns true when the session accepted the whole write, and false for failures
// it has put into words itself.
QCoro::Task<bool> ConnectionViewModel::_writeImage(std::shared_ptr<DeviceSession> session,
                                                   QByteArray image)
{
    QPointer<ConnectionViewModel> guard(this);
    _firmwareProgress = 0;
    _notify();
    // The callback holds the guard instead of a bare this, since the session may report progress
    // after the view model has been destroyed.
    const std::function<void(int)> onProgress = [guard](int percent) {
        if (guard) {
            guard->_firmwareProgress = percent;
            guard->_notify();
        }
    };
    // The failure is kept and examined later, so that the progress is cleared and published on
    // every outcome before the error is sorted.
    std::exception_ptr failure;
    try {
        co_await session->writeFirmwareImage(image, onProgress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return false;
    }
    _firmwareProgress.reset();
    _notify();
    if (!failure) {
        co_return true;
    }
    // The failures caught here leave the connection open. In the runner, a FormatError would count
    // as something other than a module's answer and end the connection. Other command errors are
    // thrown on to the runner, which words them and ends an invalid session.
    try {
        std::rethrow_exception(failure);
    } catch (const FormatError& error) {
        _message = error.text();
    } catch (const CommandException& error) {
        if (error.is(ReplyStatus::unknownCommand)) {
            _message = QStringLiteral("Connect Control via Bluetooth and update the module "
                                      "over Wi-Fi once to enable USB installation.");
        } else if (error.is(ReplyStatus::notAccepted)) {
            _message = QStringLiteral("Select a newer signed firmware image for this module.");
        } else {
            throw;
        }
    }
    _notify();
    co_return false;
}

// Polls the module until the update ends, one way or another. A version can come back only through
// the rebooting phase or through idle after a restart; a lost connection, a missing record, a
// final phase or a stall gives none.
QCoro::Task<std::optional<QString>>
ConnectionViewModel::_followUpdate(std::shared_ptr<ActiveConnection> connection, bool install,
                                   std::optional<QString> expected)
{
    const std::shared_ptr<DeviceSession> session = connection->session();
    const std::shared_ptr<Clock> clock = _deps.clock;
    // Empty at first, so the first record always counts as progress and starts the stall clock.
    std::optional<std::pair<OtaPhase, int64_t>> lastProgress;
    int64_t lastChange = clock->nowMicros();
    while (connection->current()) {
        const std::optional<OtaStatus> record = co_await session->readOtaStatus();
        if (!connection->current()) {
            co_return std::nullopt;
        }
        if (record != connection->otaStatus()) {
            connection->setOtaStatus(record);
            _notify();
        }
        // A mere check for a download is followed only while it is in the checking phase. Its
        // outcome is not returned; it is left in the connection's stored status.
        if (!record || (!install && record->phase != OtaPhase::checking)) {
            co_return std::nullopt;
        }
        if (record->phase == OtaPhase::rebooting) {
            std::optional<QString> result = co_await _finishReboot(connection, *record);
            co_return result;
        }
        // Idle is ambiguous: the module may have restarted between two reads, or nothing may be
        // running. The session id settles it.
        if (record->phase == OtaPhase::idle) {
            std::optional<QString> result = co_await _checkRestarted(connection, expected);
            co_return result;
        }
        if (record->phase != OtaPhase::checking && record->phase != OtaPhase::writing) {
            co_return std::nullopt; // ready, failed or current: nothing more to follow
        }
        const std::pair<OtaPhase, int64_t> progress{record->phase, record->bytes};
        const int64_t now = clock->nowMicros();
        // Phase and byte count are compared together. Writing that stays at 4096 bytes from second
        // 10 is dropped at the first read from second 130 on, while a change from checking to
        // writing restarts the clock even at the same byte count.
        if (progress != lastProgress) {
            lastProgress = progress;
            lastChange = now;
        } else if (now - lastChange >= kUpdateStallMicros) {
            qWarning("Firmware update stalled; no longer following it");
            co_return std::nullopt;
        }
        co_await clock->sleep(kUpdateFollowMs);
    }
    co_return std::nullopt;
}

// Ends an update whose module announces its restart. A nonzero error code becomes the message and
// no version is returned; zero returns the version in the record. The connection is ended in both
// cases, unless it already ended while the confirmation was awaited.
QCoro::Task<std::optional<QString>>
ConnectionViewModel::_finishReboot(std::shared_ptr<ActiveConnection> connection, OtaStatus record)
{
    std::optional<QString> result;
    if (record.error != 0) {
        _message = QStringLiteral("Update failed (code %1).").arg(record.error);
    } else {
        result = record.version;
    }
    try {
        co_await connection->session()->confirmOtaRestart();
    } catch (...) {
        // The module restarts whether or not it heard the confirmation.
    }
    if (connection->current()) {
        _endConnection(false);
        _notify();
    }
    co_return result;
}

// Tells a restarted module from an idle one by its session id. With 7 in the snapshot, reading 7
// again means no restart and the connection stays; reading 8 means a restart, so the old
// connection is ended.
QCoro::Task<std::optional<QString>>
ConnectionViewModel::_checkRestarted(std::shared_ptr<ActiveConnection> connection,
                                     std::optional<QString> expected)
{
    const int64_t sessionId = connection->snapshot()->info.sessionId;
    const DeviceInfo info = co_await connection->session()->readInfo();
    if (!connection->current() || info.sessionId == sessionId) {
        // Same session: the module has not restarted.
        co_return std::nullopt;
    }
    _endConnection(false);
    std::optional<QString> result;
    // With no expected version the restart cannot be confirmed, so the message with the firmware
    // found is shown instead.
    if (expected && info.firmwareVersion == *expected) {
        result = info.firmwareVersion;
    } else {
        _message = QStringLiteral("Module restarted with firmware %1. Verify the update.")
                       .arg(info.firmwareVersion);
    }
    _notify();
    co_return result;
}

} // namespace vesk
