/*
 * Runs one opening at a time: show() stores the proposed name, the session and the save callback,
 * submit() checks the typed name and starts _save() detached, and _close() ends the opening and
 * completes what show() returned. _generation moves on with each opening and each close, so a
 * _save() that resumes later can tell whether its opening is still the current one.
 */
#include "screens/connection/save_preset_dialog_model.h"

#include "platform/async/detached.h"
#include "platform/vesk_error.h"

namespace vesk {

SavePresetDialogModel::~SavePresetDialogModel()
{
    // Whoever waits for the dialog must not wait for ever.
    if (_closed) {
        _closed->complete();
    }
}

SharedCompletion<void> SavePresetDialogModel::show(QString initialName,
                                                   std::weak_ptr<DeviceSession> session,
                                                   SaveCallback onSave)
{
    // Completes the previous opening's waiter before _closed is replaced below.
    _close();
    ++_generation;
    ++_openCount;
    _open = true;
    _initialName = std::move(initialName);
    _session = std::move(session);
    _onSave = std::move(onSave);
    _saving = false;
    _errorText.clear();
    _nameError.clear();
    _closed = SharedCompletion<void>();
    emit openChanged();
    emit changed();
    return *_closed;
}

void SavePresetDialogModel::followSession(const std::shared_ptr<DeviceSession>& current)
{
    // A session that is gone locks to null, which differs from a non-null current one, so the
    // dialog closes then too.
    if (_open && (!current || current != _session.lock())) {
        _close();
    }
}

void SavePresetDialogModel::submit(const QString& typed)
{
    if (!_open || _saving) {
        return;
    }
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        _nameError = QStringLiteral("Enter a preset name.");
        emit changed();
        return;
    }
    _nameError.clear();
    _errorText.clear();
    _saving = true;
    emit changed();
    // The callback is copied into the coroutine, because _close() clears _onSave while the save
    // may still run.
    runDetached(_save(QPointer(this), _generation, _onSave, name),
                QStringLiteral("Saving the preset"));
}

QCoro::Task<void> SavePresetDialogModel::_save(QPointer<SavePresetDialogModel> self,
                                               int64_t generation, SaveCallback onSave,
                                               QString name)
{
    QString failure;
    try {
        co_await onSave(std::move(name));
        // Without the generation check, a late success would close a dialog opened since.
        if (self && self->_generation == generation) {
            self->_close();
        }
        co_return;
    } catch (const StateError& error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Could not save the preset. Try again.");
    }
    // The dialog closed (or another opened) meanwhile: nobody is left to tell.
    if (!self || self->_generation != generation || !self->_open) {
        co_return;
    }
    self->_saving = false;
    self->_errorText = failure;
    emit self->changed();
}

void SavePresetDialogModel::cancel()
{
    if (!_saving) {
        _close();
    }
}

void SavePresetDialogModel::_close()
{
    if (!_open) {
        return;
    }
    // A save still running finishes unseen.
    ++_generation;
    _open = false;
    _saving = false;
    _onSave = nullptr;
    _session.reset();
    emit openChanged();
    emit changed();
    if (_closed) {
        // Emptied before completing, so code that reacts to the completion by calling show() does
        // not have its new _closed wiped here.
        std::optional<SharedCompletion<void>> closed = std::move(_closed);
        _closed.reset();
        closed->complete();
    }
}

} // namespace vesk
