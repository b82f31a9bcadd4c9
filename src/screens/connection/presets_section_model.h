#pragma once
// The Presets section: the factory presets built for the module's BLE buffer, the saved
// presets loaded lazily from the preset repository, and the apply, delete and save flows with
// their confirmations and messages. At most one save or one deletion runs at a time.

#include "connection/repositories/preset_repository.h"
#include "core/models/device_preset.h"
#include "platform/async/shared_completion.h"
#include "screens/connection/save_preset_dialog_model.h"
#include "ui/animation_value.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class ConnectionPageState;
class ConnectionViewModel;
class DeviceSession;

class PresetsSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    // Set by the view while the section shows; the saved presets load then.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // Tiles: {key, name, syncLabel, expanded, details (only when expanded), deleteTooltip,
    // sweeping}.
    Q_PROPERTY(QVariantList factoryTiles READ factoryTiles NOTIFY tilesChanged)
    Q_PROPERTY(QVariantList savedTiles READ savedTiles NOTIFY tilesChanged)
    // "idle", "loading", "failed", "empty" or "loaded".
    Q_PROPERTY(QString loadState READ loadState NOTIFY tilesChanged)
    Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY busyChanged)
    Q_PROPERTY(bool deleteEnabled READ deleteEnabled NOTIFY busyChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(qreal sweepProgress READ sweepProgress NOTIFY sweepChanged)
    Q_PROPERTY(vesk::SavePresetDialogModel* saveDialog READ saveDialog CONSTANT)
public:
    static constexpr int sweepMs = 240;

    explicit PresetsSectionModel(ConnectionPageState* page);
    ~PresetsSectionModel() override;

    void setRepository(std::shared_ptr<PresetRepository> repository);
    // Follows the view model: the BLE buffer of the factory presets, busy, the dialog's session.
    void update(const ConnectionViewModel* viewModel);

    bool shown() const { return _shown; }
    void setShown(bool shown);
    QVariantList factoryTiles() const;
    QVariantList savedTiles() const;
    QString loadState() const;
    bool applyEnabled() const { return _connected && !_busy && !_deleting; }
    bool deleteEnabled() const { return !_deleting; }
    bool deleting() const { return _deleting.has_value(); }
    bool saving() const { return _saving; }
    qreal sweepProgress() const { return _sweep.value(); }
    SavePresetDialogModel* saveDialog() { return &_saveDialog; }
    AnimationValue& deleteSweep() { return _sweep; }
    const std::vector<DevicePreset>& factoryPresets() const { return _factory; }
    const std::vector<StoredPreset>& storedPresets() const { return _stored; }

    Q_INVOKABLE void toggleExpanded(const QString& key);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void applyFactory(int index);
    Q_INVOKABLE void applySaved(int index);
    Q_INVOKABLE void deleteSaved(int index);
    // "Save as preset".
    void save();

signals:
    void shownChanged();
    void tilesChanged();
    void busyChanged();
    void sweepChanged();
    // The deletion in progress started or ended.
    void deletingChanged(bool deleting);

private:
    enum class Load { idle, loading, failed, loaded };

    void _startLoad();
    // Forgets the load; the list loads again while shown.
    void _clearLoad();
    void _setDeleting(std::optional<StoredPreset> stored);
    QVariantMap _tile(const DevicePreset& preset, const QString& key) const;
    void _apply(DevicePreset preset);

    static QCoro::Task<void> _load(QPointer<PresetsSectionModel> self, int64_t generation,
                                   std::shared_ptr<PresetRepository> repository);
    static QCoro::Task<void> _applyFlow(QPointer<ConnectionPageState> page,
                                        QPointer<ConnectionViewModel> viewModel,
                                        DevicePreset preset);
    static QCoro::Task<void> _deleteFlow(QPointer<PresetsSectionModel> self,
                                         QPointer<ConnectionPageState> page,
                                         std::shared_ptr<PresetRepository> repository,
                                         StoredPreset stored);
    static QCoro::Task<void> _saveFlow(QPointer<PresetsSectionModel> self,
                                       QPointer<ConnectionPageState> page,
                                       QPointer<ConnectionViewModel> viewModel,
                                       std::shared_ptr<PresetRepository> repository);
    static QCoro::Task<void>
    _saveToRepository(QPointer<PresetsSectionModel> self, QPointer<ConnectionPageState> page,
                      QPointer<ConnectionViewModel> viewModel, std::weak_ptr<DeviceSession> session,
                      std::shared_ptr<PresetRepository> repository, QString name);

    ConnectionPageState* _page;
    QPointer<ConnectionViewModel> _viewModel;
    std::shared_ptr<PresetRepository> _repository;
    bool _shown = false;
    bool _connected = false;
    bool _busy = false;
    std::vector<DevicePreset> _factory;
    Load _loadState = Load::idle;
    int64_t _loadGeneration = 0;
    std::vector<StoredPreset> _stored;
    QSet<QString> _expanded;
    bool _saving = false;
    std::optional<StoredPreset> _deleting;
    bool _sweeping = false;
    AnimationValue _sweep{sweepMs};
    std::optional<SharedCompletion<void>> _sweepDone;
    SavePresetDialogModel _saveDialog;
};

} // namespace vesk
