// Presets: applying one to the module, with the firmware checks of its CV events, and reading
// what a new one is built from.

#include "connection/view_models/connection_view_model.h"

#include "connection/view_models/error_text.h"
#include "core/protocol/protocol_exception.h"

#include <algorithm>

namespace vesk {

namespace {

// A preset without CV assignments uses no event, so it passes the firmware checks whatever the
// module supports.
bool anyEvent(const DevicePreset& preset, CvEvent event)
{
    if (!preset.cvAssignments()) {
        return false;
    }
    const std::vector<CvAssignment>& all = *preset.cvAssignments();
    return std::any_of(all.begin(), all.end(),
                       [event](const CvAssignment& a) { return a.event == event; });
}

} // namespace

// Throws before anything is written, so a preset the firmware cannot play leaves the module
// unchanged. If both features are missing, the Poly Aftertouch text is the one shown.
void ConnectionViewModel::_checkPresetSupported(const DevicePreset& preset) const
{
    if (!supportsPolyAftertouchVoices() && anyEvent(preset, CvEvent::polyAftertouch)) {
        throw UnsupportedOperationError(
            QStringLiteral("Update the module firmware to use Poly Aftertouch."));
    }
    if (!supportsCvClock() && anyEvent(preset, CvEvent::clock)) {
        throw UnsupportedOperationError(
            QStringLiteral("Update the module firmware to use CV Clock."));
    }
}

// Applied is set only after the module's resulting configuration has been stored. An unsupported
// preset becomes a message, a refused command leads to a fresh read of the module, and other
// failures go to the runner.
QCoro::Task<void> ConnectionViewModel::_applyPresetBody(DevicePreset preset,
                                                        std::shared_ptr<bool> applied)
{
    const std::shared_ptr<ActiveConnection> connection = _requireConnection();
    // Carried out of the handler because C++ does not allow co_await inside a catch block, and
    // answering the refusal needs another read.
    std::exception_ptr refusal;
    try {
        _checkPresetSupported(preset);
        const ConfigSnapshot result = co_await connection->session()->applyPresetToModule(preset);
        if (!connection->current()) {
            co_return;
        }
        connection->storeConfig(result);
        *applied = true;
    } catch (const UnsupportedOperationError& unsupported) {
        _message = errorText(unsupported);
    } catch (const CommandException& refused) {
        // A restarted module ends the connection in the runner.
        if (refused.is(ReplyStatus::sessionInvalid)) {
            throw;
        }
        refusal = std::current_exception();
    }
    if (refusal && connection->current()) {
        co_await _presetRefused(connection, refusal);
    }
}

// Still part of the guarded operation: if this read fails as well, the runner deals with the new
// failure and the preset's refusal is not shown.
QCoro::Task<void> ConnectionViewModel::_presetRefused(std::shared_ptr<ActiveConnection> connection,
                                                      std::exception_ptr refusal)
{
    // Some writes may have landed before the refusal: show what the module holds now.
    const ConfigSnapshot current = co_await connection->session()->readConfig();
    if (!connection->current()) {
        co_return;
    }
    connection->storeConfig(current);
    _message = QStringLiteral("Could not complete the preset. Reload it to retry. ") +
               userErrorText(refusal);
}

// Returns true only for a preset applied in full; false also covers a runner that was busy or not
// connected. The flag is shared because the operation cannot return a value through runGuarded.
QCoro::Task<bool> ConnectionViewModel::applyPreset(DevicePreset preset)
{
    QPointer<ConnectionViewModel> guard(this);
    auto applied = std::make_shared<bool>(false);
    GuardedOperation operation = [this, preset, applied] {
        return _applyPresetBody(preset, applied);
    };
    co_await runGuarded(std::move(operation));
    // Applied, refused part-way or failed: the CV outputs may hold some of the preset.
    if (guard && connected()) {
        emit cvAssignmentsChanged();
    }
    co_return bool(*applied);
}

// Does not go through runGuarded, so it neither waits for nor blocks other operations, and its
// errors reach the caller instead of becoming the message.
QCoro::Task<ConfigAndAssignments> ConnectionViewModel::readPresetSource()
{
    QPointer<ConnectionViewModel> guard(this);
    // Held for comparison after the read. A different repository by then means the connection was
    // replaced, and the values would describe the earlier one.
    const std::shared_ptr<DeviceRepository> repository = this->repository();
    if (!repository) {
        throw _connectionLostError();
    }
    // Noted before the await, and the snapshot is touched only when connected. Missing assignments
    // are an error only for a module with CV outputs; for others they are passed on as absent.
    const bool cvOutput = connected() && snapshot()->capabilities.cvOutput;
    ConfigAndAssignments source = co_await repository->session()->readConfigAndAssignments();
    if (!guard || this->repository() != repository) {
        throw _connectionLostError();
    }
    if (cvOutput && !source.assignments) {
        throw StateError(QStringLiteral("Could not read CV assignments from the module."));
    }
    co_return ConfigAndAssignments(std::move(source));
}

} // namespace vesk
