// Update offers: the release check and the application update it may offer, the firmware
// offer of this release's built-in image for a connected module, and the prompt's dismissal.

#include "connection/view_models/connection_view_model.h"

#include "connection/update/offer.h"
#include "connection/update/release_version.h"
#include "connection/view_models/error_text.h"

#include <QDebug>

namespace vesk {

namespace {

QString appRelease()
{
    return QString::fromUtf16(kAppRelease);
}

} // namespace

// Runs the release check and turns its outcome into at most one kind of new offer: the application
// first, and the firmware only on a manual check over the same connection. Returns the service's
// result, or false when there is no service or the view model has gone or been disposed.
QCoro::Task<bool> ConnectionViewModel::checkForUpdates(bool manual)
{
    if (!_deps.updateService || _disposed) {
        co_return false;
    }
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<UpdateService> service = _deps.updateService;
    const int64_t generation = _connectionGeneration;
    const bool hadSnapshot = connected();
    // The offers as they stood before, so that the end of the method notifies only if one of them
    // changed.
    const auto before = std::make_pair(_appUpdateOffered, pendingFirmwareOffer());

    const SharedCompletion<bool> check = service->checkRelease();
    // Published so that awaitUpdateChecks can wait for it and offerBundledFirmware can leave the
    // notification to this method.
    _updateCheck = check;
    const bool result = co_await check;
    if (!guard) {
        co_return false;
    }
    // A later call may have stored its own check during the await; only this one is cleared.
    if (_updateCheck && *_updateCheck == check) {
        _updateCheck.reset();
    }
    if (_disposed) {
        co_return false;
    }
    // A required update outranks every offer, so none is worked out while it is pending.
    if (_updateRequired) {
        _notify();
        co_return result;
    }
    Offer releaseOffer = Offer::none;
    try {
        // No firmware version is passed, so this asks about the application alone.
        releaseOffer = offerFor(service->latestRelease(), std::nullopt);
    } catch (const FormatError&) {
        // A stored release always passed the grammar; nothing to offer otherwise.
    }
    const bool sameConnection = _connectionGeneration == generation;
    if (releaseOffer == Offer::control) {
        // An application offer displaces a firmware offer. Whether one was held is kept, as it
        // tells _appOfferAfterCheck that an offer was already pending.
        const bool heldOffer = std::exchange(_firmwareOffer, std::nullopt).has_value();
        if (!(_demo && connected())) {
            _appUpdateOffered =
                _appOfferAfterCheck(*service, manual, sameConnection, hadSnapshot, heldOffer);
        }
    } else if (manual && sameConnection && connected() && !_demo) {
        co_await offerBundledFirmware(true);
        if (!guard) {
            co_return false;
        }
    }
    if (std::make_pair(_appUpdateOffered, pendingFirmwareOffer()) != before) {
        _notify();
    }
    co_return result;
}

// Closes one prompt by rank: required update, application, firmware. The firmware offer is cleared
// in every case, but it is recorded as declined only when neither of the others was pending and
// remember is set.
void ConnectionViewModel::dismissUpdatePrompt(bool remember)
{
    const std::shared_ptr<UpdateService>& service = _deps.updateService;
    if (_updateRequired) {
        _updateRequired.reset();
    } else if (_appUpdateOffered) {
        if (remember && service && service->latestRelease()) {
            service->declineOffer(Offer::control, *service->latestRelease());
        }
        _appUpdateOffered = false;
    } else if (_firmwareOffer && remember && service) {
        service->declineOffer(Offer::firmware, appRelease());
    }
    _firmwareOffer.reset();
    _notify();
}

// Both completions are copied, since the fields may be reset while they are awaited. The second
// field is read only after the first wait, so a firmware offer check started meanwhile is
// included.
QCoro::Task<void> ConnectionViewModel::awaitUpdateChecks()
{
    QPointer<ConnectionViewModel> guard(this);
    if (std::optional<SharedCompletion<bool>> check = _updateCheck) {
        co_await *check;
        if (!guard) {
            co_return;
        }
    }
    if (std::optional<SharedCompletion<void>> offerCheck = _firmwareOfferCheck) {
        co_await *offerCheck;
    }
}

// A manual check on the same connection offers even a declined release. An automatic one respects
// the decline and stays quiet when the module was connected before and after on the same
// connection with no offer pending; had a firmware offer been held, the application offer would
// take its place.
bool ConnectionViewModel::_appOfferAfterCheck(const UpdateService& service, bool manual,
                                              bool sameConnection, bool hadSnapshot,
                                              bool heldOffer) const
{
    if (manual && sameConnection) {
        return true;
    }
    if (service.isDeclined(Offer::control, *service.latestRelease())) {
        return false;
    }
    // An automatic check does not interrupt a connected session.
    return !(hadSnapshot && connected() && !heldOffer && !_appUpdateOffered && sameConnection);
}

// Makes the firmware offer for the connected module, or the application offer if that comes first.
// A manual call ignores an earlier decline of the firmware.
QCoro::Task<void> ConnectionViewModel::offerBundledFirmware(bool manual)
{
    if (!connected() || !_deps.updateService) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    std::shared_ptr<UpdateService> service = _deps.updateService;
    const std::shared_ptr<ActiveConnection> connection = _connection;
    const QString firmware = connection->snapshot()->info.firmwareVersion;
    Offer offer = Offer::none;
    try {
        offer = offerFor(service->latestRelease(), firmware);
    } catch (const FormatError&) {
        co_return;
    }
    if (offer == Offer::control) {
        // Assigned rather than only set, so a declined release also withdraws an application offer
        // made earlier.
        _appUpdateOffered = !service->isDeclined(Offer::control, *service->latestRelease());
        _notify();
        co_return;
    }
    if (offer != Offer::firmware ||
        (!manual && service->isDeclined(Offer::firmware, appRelease()))) {
        co_return;
    }
    // Over USB the image comes from the host, so the offer is made only if the built-in one
    // matches this release. Other connection methods skip this test.
    if (connection->target().method == ConnectTarget::Method::usb) {
        const bool bundled = co_await _bundledFirmwareMatches(firmware);
        if (!guard || !bundled) {
            co_return;
        }
    }
    if (!connection->current()) {
        co_return;
    }
    // Asked again because the latest release may have changed while the built-in image was looked
    // up.
    try {
        if (offerFor(service->latestRelease(), firmware) != Offer::firmware) {
            co_return;
        }
    } catch (const FormatError&) {
        co_return;
    }
    _firmwareOffer = appRelease();
    // A manual caller, or a release check still running, compares the offers at its end and
    // notifies then.
    if (!manual && !_updateCheck) {
        _notify();
    }
}

// The image built into the host is this release's firmware.
QCoro::Task<bool> ConnectionViewModel::_bundledFirmwareMatches(QString firmware)
{
    // A failed lookup leaves this empty, and an empty optional never equals a release, so failure
    // counts as no match.
    std::optional<QString> bundled;
    try {
        bundled = co_await _deps.newerBundledFirmware(std::move(firmware));
    } catch (...) {
        bundled.reset();
    }
    co_return bundled == appRelease();
}

QCoro::Task<void> ConnectionViewModel::_runFirmwareOfferCheck(SharedCompletion<void> done)
{
    QPointer<ConnectionViewModel> guard(this);
    try {
        co_await offerBundledFirmware(false);
    } catch (...) {
        qWarning("Firmware offer check failed: %s",
                 qPrintable(userErrorText(std::current_exception())));
    }
    // The field is cleared before completion, so a resumed waiter does not find the finished check
    // still stored. Completion happens on every path, even without the view model; otherwise
    // awaitUpdateChecks would wait forever.
    if (guard && guard->_firmwareOfferCheck && *guard->_firmwareOfferCheck == done) {
        guard->_firmwareOfferCheck.reset();
    }
    done.complete();
}

} // namespace vesk
