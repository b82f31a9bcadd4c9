// The guarded runner of module operations: one at a time while connected, its failure turned
// into the message or the end of the connection.

#include "connection/view_models/connection_view_model.h"

#include "connection/view_models/error_text.h"
#include "core/protocol/protocol_exception.h"

namespace vesk {

QCoro::Task<void> ConnectionViewModel::runGuarded(GuardedOperation operation)
{
    if (_busy || !connected() || _disposed) {
        co_return;
    }
    QPointer<ConnectionViewModel> guard(this);
    _busy = true;
    _working = true;
    const std::shared_ptr<ActiveConnection> connection = _connection;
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
        try {
            _handleOperationFailure(failure, connection);
        } catch (...) {
            handlingFailure = std::current_exception();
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

void ConnectionViewModel::_handleOperationFailure(
    std::exception_ptr failure, const std::shared_ptr<ActiveConnection>& connection)
{
    // Hidden: always resumable; shown: only when it came back to the front meanwhile.
    const bool resumable = _foreground ? _refreshAfterOperation : true;
    try {
        _handleModuleFailure(failure, connection, resumable);
    } catch (...) {
        // Not an answer of the module, or a malformed one: the connection is gone.
        _message = userErrorText(std::current_exception());
        if (connection->current()) {
            _endConnection(resumable);
        }
    }
}

// Handles what the module answered; rethrows every other failure.
void ConnectionViewModel::_handleModuleFailure(std::exception_ptr failure,
                                               const std::shared_ptr<ActiveConnection>& connection,
                                               bool resumable)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateRequired& required) {
        if (connection->current()) {
            _endConnection(false);
        }
        _updateRequired = required;
        _appUpdateOffered = false;
    } catch (const CommandException& refused) {
        if (refused.is(ReplyStatus::refused) && refused.details().contains(0)) {
            // The details are the module's current values; ones that do not decode make the
            // reply malformed.
            connection->storeConfig(decodeConfigSnapshot(refused.details()));
        }
        if (refused.is(ReplyStatus::sessionInvalid) && connection->current()) {
            _endConnection(resumable);
        }
        _message = commandErrorText(refused.code());
    }
}

StateError ConnectionViewModel::_connectionLostError()
{
    return StateError(QStringLiteral("Connection lost. Please reconnect."));
}

std::shared_ptr<ActiveConnection> ConnectionViewModel::_requireConnection() const
{
    if (!_connection) {
        throw _connectionLostError();
    }
    return _connection;
}

std::shared_ptr<DeviceSession> ConnectionViewModel::_requireSession() const
{
    const std::shared_ptr<DeviceRepository> current = repository();
    if (!current) {
        throw _connectionLostError();
    }
    return current->session();
}

} // namespace vesk
