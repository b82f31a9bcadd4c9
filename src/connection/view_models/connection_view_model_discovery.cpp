// Discovery: the chosen method, the 8 s BLE scan with its subscription to the results, and the
// USB listing. A generation counts every change of method, so that late results of an earlier
// one are dropped.

#include "connection/view_models/connection_view_model.h"

#include "connection/view_models/error_text.h"

#include <algorithm>

namespace vesk {

namespace {

// Adds a device, or replaces the entry with its id; true when it was not listed yet.
bool putDevice(std::vector<DiscoveredDevice>& devices, DiscoveredDevice device)
{
    // The id alone identifies a device. With A and B listed, a second A replaces the first in its
    // place and returns false; the list still holds two entries.
    auto known = std::find_if(devices.begin(), devices.end(),
                              [&](const DiscoveredDevice& d) { return d.id == device.id; });
    if (known != devices.end()) {
        *known = std::move(device);
        return false;
    }
    devices.push_back(std::move(device));
    return true;
}

} // namespace

// Resets the discovery state for the new method and notifies at once, then waits for the old
// scan's stop. USB goes on to list its devices; a Bluetooth scan has to be started by a separate
// call to scan.
QCoro::Task<void> ConnectionViewModel::selectMethod(std::optional<ConnectionMethod> method)
{
    if (_busy || connected()) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    // Raised first, so that a USB listing or an earlier stop still in progress finds its
    // generation outdated and reports nothing.
    const int64_t generation = ++_discoveryGeneration;
    const SharedCompletion<void> stopping = stopScan();
    // An outdated listing no longer clears this flag, and refreshUsb below would return at once if
    // it stayed set.
    _refreshingUsb = false;
    _reconnect.reset();
    _method = method;
    _devices.clear();
    _message.reset();
    _notify();

    co_await stopping;
    if (!guard) {
        co_return;
    }
    // The method may have been changed again during the wait; the newer call then does its own
    // listing.
    if (!_disposed && _discoveryGeneration == generation && method == ConnectionMethod::usb) {
        co_await refreshUsb();
    }
}

QCoro::Task<void> ConnectionViewModel::scan()
{
    QPointer<ConnectionViewModel> guard(this);
    // A scan requested during a stop waits for it and then starts, unless the method changed or a
    // connect began meanwhile, both of which raise the generation.
    if (_stoppingScan) {
        const int64_t generation = _discoveryGeneration;
        const SharedCompletion<void> stopping = *_stoppingScan;
        co_await stopping;
        if (!guard || _discoveryGeneration != generation) {
            co_return;
        }
    }
    // Tested after the wait, because each of these may have changed during it.
    if (_disposed || _busy || _scanning || connected() || _method != ConnectionMethod::bluetooth) {
        co_return;
    }
    _message.reset();
    _devices.clear();
    _scanning = true;
    _notify();

    co_await _startScanning(++_scanSerial);
}

void ConnectionViewModel::_subscribeDiscovery(uint64_t serial)
{
    QPointer<ConnectionViewModel> guard(this);
    // Set before subscribing, so that a result delivered during the call already matches.
    _activeScan = serial;
    _scanSubscription = _deps.discoveryResults(
        [guard, serial](const DiscoveredDevice& device) {
            if (guard) {
                guard->_onDiscovered(serial, device);
            }
        },
        [guard, serial](std::exception_ptr error) {
            if (guard) {
                guard->_onDiscoveryError(serial, error);
            }
        });
}

// Subscribes before starting the scan, so that early results are not missed. The serial tells
// whether this scan is still the active one after the wait.
QCoro::Task<void> ConnectionViewModel::_startScanning(uint64_t serial)
{
    QPointer<ConnectionViewModel> guard(this);
    std::exception_ptr failure;
    try {
        _subscribeDiscovery(serial);
        co_await _deps.startBleScan();
        // The scan was stopped while it was starting, so no timer may be set for it.
        if (!guard || _activeScan != serial) {
            co_return;
        }
        // The time limit runs from the completed start. The callback forgets its timer before
        // stopping, so stopScan does not try to cancel one that has already fired.
        _scanTimer = _deps.clock->startTimer(kBleScanMs, [guard] {
            if (guard) {
                guard->_scanTimer.reset();
                guard->stopScan();
            }
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // An error from a scan that was already stopped is not shown.
    if (failure && guard && _activeScan == serial) {
        _message = userErrorText(failure);
        const SharedCompletion<void> stopping = stopScan();
        co_await stopping;
    }
}

void ConnectionViewModel::_onDiscovered(uint64_t subscription, const DiscoveredDevice& device)
{
    if (subscription != _activeScan) {
        return;
    }
    // An updated entry is stored without a notification; just a newly listed device triggers one.
    if (putDevice(_devices, device)) {
        _notify();
    }
}

void ConnectionViewModel::_onDiscoveryError(uint64_t subscription, std::exception_ptr error)
{
    if (subscription != _activeScan) {
        return;
    }
    // Set before the stop, whose notification then shows it.
    _message = userErrorText(error);
    stopScan();
}

// Marks the scan as stopped at once and finishes the platform's stop in the background. Calls
// during that time share one completion, and with nothing to stop the result is already complete.
SharedCompletion<void> ConnectionViewModel::stopScan()
{
    if (_scanning) {
        std::unique_ptr<QObject> subscription = std::move(_scanSubscription);
        if (_scanTimer) {
            _deps.clock->cancelTimer(*_scanTimer);
            _scanTimer.reset();
        }
        // Results and errors that still carry the old serial are ignored from here on.
        _activeScan = 0;
        _scanning = false;
        SharedCompletion<void> done;
        // Stored before _runStop is called, because that coroutine starts at once and may clear it
        // before returning.
        _stoppingScan = done;
        _runStop(std::move(subscription), done);
        _notify();
        return done;
    }
    if (_stoppingScan) {
        return *_stoppingScan;
    }
    return SharedCompletion<void>::completed();
}

QCoro::Task<void> ConnectionViewModel::_runStop(std::unique_ptr<QObject> subscription,
                                                SharedCompletion<void> done)
{
    QPointer<ConnectionViewModel> guard(this);
    const int64_t generation = _discoveryGeneration;
    // Without a subscription the scan was not started, since subscribing comes first, so there is
    // nothing to stop on the platform.
    const bool hadSubscription = subscription != nullptr;
    // Cancelling the subscription: no result reaches the list after this point.
    subscription.reset();
    std::exception_ptr failure;
    if (hadSubscription) {
        try {
            co_await _deps.stopBleScan();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (guard) {
        // A failed stop is shown while Bluetooth is still the chosen method and the generation has
        // not moved on.
        if (failure && !_disposed && _discoveryGeneration == generation &&
            _method == ConnectionMethod::bluetooth) {
            _message = userErrorText(failure);
            _notify();
        }
        // Cleared before the completion, so a scan that waited for this stop finds the field
        // empty; a newer stop's entry is left alone.
        if (_stoppingScan && *_stoppingScan == done) {
            _stoppingScan.reset();
        }
    }
    done.complete();
}

QCoro::Task<void> ConnectionViewModel::refreshUsb()
{
    if (_busy || _refreshingUsb || connected() || _method != ConnectionMethod::usb) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    // Read, not raised: a refresh belongs to the current choice of method and becomes outdated
    // when that changes.
    const int64_t generation = _discoveryGeneration;
    _refreshingUsb = true;
    _message.reset();
    _notify();

    std::exception_ptr failure;
    try {
        std::vector<DiscoveredDevice> listed = co_await _deps.usbDevices();
        if (!guard) {
            co_return;
        }
        if (!_disposed && _discoveryGeneration == generation) {
            // The old list stays visible until the new one has arrived, and it survives a failed
            // listing.
            _devices.clear();
            for (DiscoveredDevice& device : listed) {
                // Entries that share an id are merged, with the last one kept.
                putDevice(_devices, std::move(device));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }
    if (failure && _discoveryGeneration == generation) {
        _message = userErrorText(failure);
    }
    // An outdated listing must not clear the flag, which may by now belong to a newer refresh.
    if (_discoveryGeneration == generation) {
        _refreshingUsb = false;
        _notify();
    }
}

} // namespace vesk
