#pragma once
// The save preset dialog's state: the proposed name, the check of the typed one, the save in
// progress and its failure. It closes itself on success, on "Cancel" and when the session it
// was opened for is no longer the connected one; a failure arriving after that is dropped.

#include "core/device_session/device_session.h"
#include "platform/async/shared_completion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vesk {

class SavePresetDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Changes with every opening, so the view fills its field anew.
    Q_PROPERTY(int openCount READ openCount NOTIFY openChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY openChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
public:
    // Completes when the preset is stored, or fails; a state error's message is shown as it is.
    using SaveCallback = std::function<QCoro::Task<void>(QString name)>;

    using QObject::QObject;
    ~SavePresetDialogModel() override;

    // Opens the dialog (closing one that is open); the completion finishes when it closes.
    SharedCompletion<void> show(QString initialName, std::weak_ptr<DeviceSession> session,
                                SaveCallback onSave);
    // The view model's current session: the dialog closes when it is not the one it opened on.
    void followSession(const std::shared_ptr<DeviceSession>& current);

    bool isOpen() const { return _open; }
    int openCount() const { return _openCount; }
    QString initialName() const { return _initialName; }
    bool saving() const { return _saving; }
    QString errorText() const { return _errorText; }
    QString nameError() const { return _nameError; }

    // "Save preset" and the field's Enter: nothing while a save runs.
    Q_INVOKABLE void submit(const QString& typed);
    // "Cancel", and Escape: refused while a save runs.
    Q_INVOKABLE void cancel();

signals:
    void openChanged();
    void changed();

private:
    static QCoro::Task<void> _save(QPointer<SavePresetDialogModel> self, int64_t generation,
                                   SaveCallback onSave, QString name);
    void _close();

    bool _open = false;
    int _openCount = 0;
    int64_t _generation = 0;
    QString _initialName;
    bool _saving = false;
    QString _errorText;
    QString _nameError;
    std::weak_ptr<DeviceSession> _session;
    SaveCallback _onSave;
    std::optional<SharedCompletion<void>> _closed;
};

} // namespace vesk
