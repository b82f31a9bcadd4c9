// Firmware installs of the connection view model: the image written over the control
// connection or the release downloaded by the module over Wi-Fi, then the follow-up of the
// module's update status until it restarts.

#include "connection/data/firmware_image.h"
#include "connection/data/offer.h"
#include "connection/data/release_version.h"
#include "connection/features/connection/view_models/connection_view_model.h"

#include <QFile>
#include <QFileInfo>

namespace vesk {

namespace {

// Firmware from this version on takes the release version with a Wi-Fi update request.
constexpr FirmwareVersion kVersionedWifiUpdateFirmware{1, 0, 5};
// A module whose update neither changes phase nor moves a byte for this long is not followed
// further; the regular status poll keeps reading it.
constexpr int64_t kUpdateStallMicros = 120'000'000;
// Pause between two status reads while the module is checking or writing. With the stall limit of
// 120 s, that is at most about 120 unchanged reads before following stops.
constexpr int64_t kUpdateFollowMs = 1000;

QString appRelease()
{
    // No length is passed, so kAppRelease must end with a zero code unit.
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

bool ConnectionViewModel::isFirmwareImageAcceptable(const QByteArray& image) const
{
    // The namespace qualifier is required: inside the class the bare name finds this method first,
    // and the call would recurse without end.
    return vesk::isFirmwareImageAcceptable(image);
}

// Returns the version the module ended up with, or none when the operation did not start, was
// refused, failed or could not be followed to a restart. An image selects writing over the control
// connection; without one, the module works over Wi-Fi.
QCoro::Task<std::optional<QString>>
ConnectionViewModel::installFirmware(bool install, std::optional<QByteArray> image)
{
    // The view model can be destroyed while the coroutine is suspended. The guard then reads null,
    // and no member may be touched after that.
    QPointer<ConnectionViewModel> guard(this);
    // Filled by the operation; stays none when the runner does not start it.
    const auto result = std::make_shared<std::optional<QString>>();
    // The result holder is shared and captured by value, so the operation can still write to it
    // after this view model is gone.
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

QCoro::Task<std::optional<QString>> ConnectionViewModel::installFirmwareFile(QString path)
{
    const QFileInfo file(path);
    std::optional<QByteArray> image;
    // The size is tested before reading, so a file of an unacceptable size is not loaded into
    // memory.
    if (file.isFile() && isFirmwareFileSizeAcceptable(file.size())) {
        QFile input(path);
        if (input.open(QIODevice::ReadOnly)) {
            image = input.readAll();
        }
    }
    if (!image) {
        // While another operation is running, or without a connection, the refusal is silent so
        // that it does not replace that operation's message.
        if (!_busy && connected()) {
            _message = notAnImageText();
            _notify();
        }
        co_return std::nullopt;
    }
    std::optional<QString> result = co_await installFirmware(true, std::move(image));
    co_return result;
}

QCoro::Task<void>
ConnectionViewModel::_installFirmware(std::shared_ptr<std::optional<QString>> result, bool install,
                                      std::optional<QByteArray> image)
{
    if (!_snapshot || !_repository) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    // Taken before the first suspension. _followUpdate compares it with the current value to
    // notice that the connection was replaced or ended meanwhile.
    const int64_t generation = _connectionGeneration;
    const QString firmware = _snapshot->info.firmwareVersion;
    const std::shared_ptr<DeviceSession> session = _repository->session();

    // Nothing goes to a module that this release's image test refuses, the simulated one
    // included.
    bool matching = !image || (install && isFirmwareImageAcceptable(*image));
    // The simulated module skips the offer test, which needs a published release. An image it is
    // given must still have passed the test above.
    if (!_demo && matching) {
        const std::optional<QString> latest =
            _deps.updateService ? _deps.updateService->latestRelease() : std::nullopt;
        matching = offerFor(latest, firmware) == Offer::firmware;
        // Installing without an image only makes sense once the module holds a finished download,
        // and it must be exactly this app's release.
        if (matching && !image && install) {
            matching = _otaStatus && _otaStatus->phase == OtaPhase::ready &&
                       _otaStatus->version == appRelease();
        }
    }
    if (!matching) {
        _message = noMatchingFirmwareText();
        _notify();
        co_return;
    }

    std::optional<QString> expected = appRelease();
    if (_demo) {
        expected = _otaStatus ? std::optional<QString>(_otaStatus->version) : std::nullopt;
    }

    if (!image) {
        std::optional<QString> version;
        // Firmware 1.0.4 gets a request without a version, while 1.0.5 and later get this app's
        // release.
        if (firmwareAtLeast(firmware, kVersionedWifiUpdateFirmware)) {
            version = appRelease();
        }
        co_await session->startWifiUpdate(install, version);
        if (!guard) {
            co_return;
        }
    } else {
        _firmwareProgress = 0;
        _notify();
        const std::function<void(int)> onProgress = [guard](int percent) {
            if (guard) {
                guard->_firmwareProgress = percent;
                guard->_notify();
            }
        };
        // The exception is stored rather than handled in place, so that the guard test and the
        // progress reset below run once for success and failure alike.
        std::exception_ptr failure;
        try {
            co_await session->writeFirmwareImage(*image, onProgress);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        _firmwareProgress.reset();
        _notify();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const FormatError& error) {
                _message = error.text();
            } catch (const CommandException& error) {
                if (error.code() == 2) {
                    _message = QStringLiteral("Connect Control via Bluetooth and update the module "
                                              "over Wi-Fi once to enable USB installation.");
                } else if (error.code() == 1) {
                    _message =
                        QStringLiteral("Select a newer signed firmware image for this module.");
                } else {
                    // Other command codes, like exception types not caught here, leave this
                    // coroutine and reach the operation runner.
                    throw;
                }
            }
            _notify();
            co_return;
        }
    }

    *result = co_await _followUpdate(generation, install, expected);
}

QCoro::Task<std::optional<QString>>
ConnectionViewModel::_followUpdate(int64_t generation, bool install,
                                   std::optional<QString> expected)
{
    QPointer<ConnectionViewModel> guard(this);
    if (!_snapshot || !_repository || _connectionGeneration != generation) {
        co_return std::nullopt;
    }
    const std::shared_ptr<DeviceSession> session = _repository->session();
    const std::shared_ptr<Clock> clock = _deps.clock;
    // Session id from before the update. A different id read later proves that the module has
    // restarted.
    const int64_t sessionId = _snapshot->info.sessionId;

    // Empty at first, so the first checking or writing record counts as progress and starts the
    // stall timer.
    std::optional<std::pair<OtaPhase, int64_t>> lastProgress;
    int64_t lastChange = clock->nowMicros();
    while (_connectionGeneration == generation && _snapshot) {
        const std::optional<OtaStatus> record = co_await session->readOtaStatus();
        if (!guard || _connectionGeneration != generation) {
            co_return std::nullopt;
        }
        if (record != _otaStatus) {
            _otaStatus = record;
            if (!_disposed) {
                _notify();
            }
        }
        // A request that only checks is followed just while the module is checking. The record
        // that ends it has already been stored and announced above.
        if (!install && !(record && record->phase == OtaPhase::checking)) {
            co_return std::nullopt;
        }
        if (!record) {
            co_return std::nullopt;
        }
        switch (record->phase) {
        case OtaPhase::rebooting: {
            std::optional<QString> result;
            if (record->error != 0) {
                _message = QStringLiteral("Update failed (code %1).").arg(record->error);
            } else {
                result = record->version;
            }
            try {
                co_await session->confirmOtaRestart();
            } catch (...) {
                // The module restarts whether or not it heard the confirmation.
            }
            if (!guard) {
                co_return std::nullopt;
            }
            // The confirmation suspended this coroutine, so a newer connection may exist by now,
            // and that one must not be ended.
            if (_connectionGeneration == generation) {
                _endConnection(false);
                _notify();
            }
            co_return result;
        }
        case OtaPhase::checking:
        case OtaPhase::writing: {
            const std::pair<OtaPhase, int64_t> progress{record->phase, record->bytes};
            const int64_t now = clock->nowMicros();
            // Phase and byte count are compared together. If writing stays at 4096 bytes from
            // second 10, following ends at the first read at or after second 130; one more byte
            // restarts the timer.
            if (progress != lastProgress) {
                lastProgress = progress;
                lastChange = now;
            } else if (now - lastChange >= kUpdateStallMicros) {
                qWarning("Firmware update stalled; no longer following it");
                co_return std::nullopt;
            }
            co_await clock->sleep(kUpdateFollowMs);
            if (!guard) {
                co_return std::nullopt;
            }
            break;
        }
        // Idle alone does not tell whether the module restarted or has nothing to do, so its info
        // is read again and the session ids are compared.
        case OtaPhase::idle: {
            const DeviceInfo info = co_await session->readInfo();
            if (!guard || _connectionGeneration != generation) {
                co_return std::nullopt;
            }
            if (info.sessionId == sessionId) {
                // Same session: the module has not restarted.
                co_return std::nullopt;
            }
            _endConnection(false);
            std::optional<QString> result;
            // A restart counts as success only with the expected version. If 1.2.0 was expected
            // and the module reports 1.1.0, the result is none and the message names 1.1.0.
            if (expected && info.firmwareVersion == *expected) {
                result = info.firmwareVersion;
            } else {
                _message = QStringLiteral("Module restarted with firmware %1. Verify the update.")
                               .arg(info.firmwareVersion);
            }
            _notify();
            co_return result;
        }
        // No restart is pending in these phases. The stored status already shows the outcome, so
        // no message is set.
        case OtaPhase::ready:
        case OtaPhase::failed:
        case OtaPhase::current:
            co_return std::nullopt;
        }
    }
    // Reached when the connection changed or the snapshot was cleared during the pause between
    // reads.
    co_return std::nullopt;
}

} // namespace vesk
