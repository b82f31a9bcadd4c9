#include "connection/features/connection/view_models/connection_view_model.h"

#include "connection/features/connection/view_models/error_text.h"
#include "core/errors.h"

namespace vesk {

QCoro::Task<void> ConnectionViewModel::runGuarded(GuardedOperation operation)
{
    if (_busy || !connected() || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _busy = true;
    _working = true;
    const std::shared_ptr<DeviceRepository> repository = _repository;
    _message.reset();
    _notify();

    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) {
        co_return;
    }

    std::exception_ptr handlingFailure;
    if (failure) {
        // Hidden: always resumable; shown: only when it came back to the front meanwhile.
        const bool resumable = _foreground ? _refreshAfterOperation : true;
        try {
            try {
                std::rethrow_exception(failure);
            } catch (const UpdateRequired& required) {
                if (_repository == repository) {
                    _endConnection(false);
                }
                _updateRequired = required;
                _appUpdateOffered = false;
            } catch (const CommandException& refused) {
                if (refused.code() == 3 && refused.details().contains(0)) {
                    // The details are the module's current values; ones that do not decode
                    // make the reply malformed, handled like any other protocol fault below.
                    const ConfigSnapshot current = decodeConfigSnapshot(refused.details());
                    if (_snapshot && _repository == repository) {
                        _snapshot = _snapshot->withConfig(current);
                    }
                }
                if (refused.code() == 8 && _repository == repository) {
                    _endConnection(resumable);
                }
                _message = commandErrorText(refused.code());
            }
        } catch (...) {
            const std::exception_ptr other = std::current_exception();
            try {
                _message = userErrorText(other);
                if (_repository == repository) {
                    _endConnection(resumable);
                }
            } catch (...) {
                handlingFailure = std::current_exception();
            }
        }
    }

    _busy = false;
    _working = false;
    _notify();
    if (_refreshAfterOperation) {
        _refreshAfterOperation = false;
        co_await _resumeRefresh();
        if (!guard) {
            co_return;
        }
    }
    if (handlingFailure) {
        std::rethrow_exception(handlingFailure);
    }
}

} // namespace vesk
