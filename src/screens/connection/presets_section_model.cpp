/*
 * Runs the presets section: it lists factory and saved presets as tiles and carries out applying,
 * deleting and saving. Saved presets are read from the repository when the section is first shown,
 * and again after each change, through _clearLoad(). The longer actions are coroutines that hold
 * QPointers and copies, because the page, the model or the connection can go away while they wait;
 * they check these again after waiting. _deleting and _saving keep a deletion and a save from
 * overlapping, and _loadGeneration discards the result of an outdated load.
 */
#include "screens/connection/presets_section_model.h"

#include "connection/presets/factory_presets.h"
#include "connection/presets/preset_save.h"
#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"
#include "platform/motion/reduced_motion.h"
#include "platform/vesk_error.h"
#include "screens/connection/clock_menu_model.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/preset_tile.h"

#include <QDebug>

namespace vesk {

namespace {

// The index separates records with equal content, and the hash gives a different record at the
// same index another key. So a tile does not take over the expanded state of a preset that stood
// in its place before.
QString storedKey(const StoredPreset& stored)
{
    return QStringLiteral("saved:%1:%2").arg(stored.index).arg(qHash(stored.raw));
}

QString quoted(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

} // namespace

PresetsSectionModel::PresetsSectionModel(ConnectionPageState* page) : QObject(page), _page(page)
{
    connect(&_sweep, &AnimationValue::valueChanged, this, &PresetsSectionModel::sweepChanged);
    // The end of the animation resumes the _deleteFlow() that waits for it. The check covers a
    // finish with no deletion waiting.
    connect(_sweep.animation(), &QAbstractAnimation::finished, this, [this] {
        if (_sweepDone) {
            _sweepDone->complete();
        }
    });
}

PresetsSectionModel::~PresetsSectionModel()
{
    // A deletion waiting for its sweep goes on to its end.
    if (_sweepDone) {
        _sweepDone->complete();
    }
}

void PresetsSectionModel::setRepository(std::shared_ptr<PresetRepository> repository)
{
    _repository = std::move(repository);
    // Drops the old repository's list and makes a load still running on it outdated, then reads
    // the new one if the section is shown.
    _clearLoad();
}

void PresetsSectionModel::update(const ConnectionViewModel* viewModel)
{
    _viewModel = const_cast<ConnectionViewModel*>(viewModel);
    const bool connected = viewModel && viewModel->snapshot();
    const bool busy = viewModel && viewModel->busy();
    if (connected != _connected || busy != _busy) {
        _connected = connected;
        _busy = busy;
        emit busyChanged();
    }
    // The factory presets carry the module's BLE buffer, so they are rebuilt when it changes. One
    // value goes into the whole list, which is why comparing the first preset is enough. After a
    // disconnect the last list stays.
    if (connected) {
        const int64_t buffer = viewModel->snapshot()->config.bleBufferMs;
        if (_factory.empty() || _factory.front().config().bleBufferMs != buffer) {
            _factory = vesk::factoryPresets(buffer);
            emit tilesChanged();
        }
    }
    _saveDialog.followSession(viewModel ? viewModel->session() : nullptr);
}

void PresetsSectionModel::setShown(bool shown)
{
    if (shown == _shown) {
        return;
    }
    _shown = shown;
    emit shownChanged();
    // Only a list that was never read or was cleared loads here. Reopening the section keeps a
    // loaded list, and a failed one waits for retry().
    if (_shown && _loadState == Load::idle) {
        _startLoad();
    }
}

// --- Tiles ---

QVariantMap PresetsSectionModel::_tile(const DevicePreset& preset, const QString& key) const
{
    const QString syncLabel = clockSourceName(preset.config().clockSource);
    const bool expanded = _expanded.contains(key);
    QVariantMap tile{
        {QStringLiteral("key"), key},
        {QStringLiteral("name"), preset.name()},
        {QStringLiteral("syncLabel"), syncLabel},
        {QStringLiteral("expanded"), expanded},
        {QStringLiteral("deleteTooltip"), QStringLiteral("Delete ") + preset.name()},
        {QStringLiteral("sweeping"), false},
    };
    // The details are costlier to build, so a collapsed tile goes without the "details" entry.
    if (expanded) {
        tile.insert(QStringLiteral("details"), presetTileDetails(preset, syncLabel));
    }
    return tile;
}

QVariantList PresetsSectionModel::factoryTiles() const
{
    QVariantList tiles;
    for (const DevicePreset& preset : _factory) {
        // Keyed by name, so an expanded tile stays expanded when the list is rebuilt for another
        // buffer.
        tiles.push_back(_tile(preset, QStringLiteral("factory:") + preset.name()));
    }
    return tiles;
}

QVariantList PresetsSectionModel::savedTiles() const
{
    QVariantList tiles;
    if (_loadState != Load::loaded) {
        return tiles;
    }
    for (const StoredPreset& stored : _stored) {
        QVariantMap tile = _tile(stored.preset, storedKey(stored));
        // Compared by value, since _deleting holds a copy and not a position in _stored.
        tile.insert(QStringLiteral("sweeping"), _sweeping && _deleting && *_deleting == stored);
        tiles.push_back(tile);
    }
    return tiles;
}

QString PresetsSectionModel::loadState() const
{
    switch (_loadState) {
    case Load::idle:
        return QStringLiteral("idle");
    case Load::loading:
        return QStringLiteral("loading");
    case Load::failed:
        return QStringLiteral("failed");
    case Load::loaded:
        break;
    }
    // A successful load without any presets is reported as "empty", so the view can tell it from a
    // list with tiles.
    return _stored.empty() ? QStringLiteral("empty") : QStringLiteral("loaded");
}

void PresetsSectionModel::toggleExpanded(const QString& key)
{
    // remove() returns false when the key was not in the set, so one call both tests for the key
    // and collapses the tile.
    if (!_expanded.remove(key)) {
        _expanded.insert(key);
    }
    emit tilesChanged();
}

// --- Loading ---

void PresetsSectionModel::_startLoad()
{
    // Each load takes its own number. If load 5 is still running when _clearLoad() is called with
    // the section shown, the counter goes to 6 and the new load takes 7; the result of load 5 is
    // then ignored.
    const int64_t generation = ++_loadGeneration;
    _loadState = Load::loading;
    emit tilesChanged();
    runDetached(_load(QPointer(this), generation, _repository),
                QStringLiteral("Loading the saved presets"));
}

QCoro::Task<void> PresetsSectionModel::_load(QPointer<PresetsSectionModel> self, int64_t generation,
                                             std::shared_ptr<PresetRepository> repository)
{
    // Stays empty on failure. A missing repository is thrown as an error so that it takes the same
    // path as a failed read.
    std::optional<std::vector<StoredPreset>> listed;
    try {
        if (!repository) {
            throw StateError(QStringLiteral("No preference store"));
        }
        listed = co_await repository->listStoredPresets();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Could not read or open presets: ") +
                                  errorText(std::current_exception());
    }
    // The model may have been destroyed or the list cleared during the wait. Without this check an
    // old result could overwrite a newer one.
    if (!self || self->_loadGeneration != generation) {
        co_return;
    }
    if (listed) {
        self->_stored = std::move(*listed);
        self->_loadState = Load::loaded;
    } else {
        self->_stored.clear();
        self->_loadState = Load::failed;
    }
    emit self->tilesChanged();
}

// Shared by every event that makes the list outdated. While hidden, the state stays idle and the
// next setShown(true) loads.
void PresetsSectionModel::_clearLoad()
{
    ++_loadGeneration;
    _loadState = Load::idle;
    _stored.clear();
    emit tilesChanged();
    if (_shown) {
        _startLoad();
    }
}

void PresetsSectionModel::retry()
{
    if (_loadState == Load::failed) {
        _clearLoad();
    }
}

// --- Apply ---

void PresetsSectionModel::applyFactory(int index)
{
    if (index >= 0 && index < int(_factory.size())) {
        _apply(_factory[size_t(index)]);
    }
}

void PresetsSectionModel::applySaved(int index)
{
    if (_loadState == Load::loaded && index >= 0 && index < int(_stored.size())) {
        // _apply() takes the preset by value, so a reload of _stored while the dialog is open
        // cannot change what gets applied.
        _apply(_stored[size_t(index)].preset);
    }
}

void PresetsSectionModel::_apply(DevicePreset preset)
{
    if (!applyEnabled() || !_viewModel) {
        return;
    }
    runDetached(_applyFlow(QPointer(_page), _viewModel, std::move(preset)),
                QStringLiteral("Applying the preset"));
}

QCoro::Task<void> PresetsSectionModel::_applyFlow(QPointer<ConnectionPageState> page,
                                                  QPointer<ConnectionViewModel> viewModel,
                                                  DevicePreset preset)
{
    // Remembers which session the question was asked for, without keeping that session alive.
    const std::weak_ptr<DeviceSession> session = viewModel->session();
    const bool confirmed = co_await page->confirm(
        QStringLiteral("Apply ") + quoted(preset.name()) + QStringLiteral("?"),
        QStringLiteral("The module will use the MIDI, Sync, and CV settings stored in this "
                       "preset."),
        QStringLiteral("Apply preset"), QStringLiteral("Cancel"));
    // The user's answer counts only for the session it was asked for; after a reconnect it is
    // dropped. The separate null test matters: once the old session is gone lock() gives null,
    // which would equal a null current session.
    if (!page || !viewModel || !confirmed || !viewModel->session() ||
        viewModel->session() != session.lock()) {
        co_return;
    }
    const bool applied = co_await viewModel->applyPreset(std::move(preset));
    if (applied && page) {
        page->showStatusSnackBar(QStringLiteral("Preset applied."), false, true);
    }
}

// --- Delete ---

void PresetsSectionModel::_setDeleting(std::optional<StoredPreset> stored)
{
    // The old values are kept to decide which signals to send: deletingChanged fires only when a
    // deletion starts or ends, not when one value replaces another.
    const bool was = _deleting.has_value();
    const bool swept = _sweeping;
    _deleting = std::move(stored);
    _sweeping = false;
    emit busyChanged();
    // The tiles are built anew only for the sweep: a press handler may be running in one.
    if (swept) {
        emit tilesChanged();
    }
    if (was != _deleting.has_value()) {
        emit deletingChanged(_deleting.has_value());
    }
}

void PresetsSectionModel::deleteSaved(int index)
{
    // One deletion at a time, and none during a save. As _deleting is set before the flow starts,
    // a second press is already refused while the dialog is open.
    if (_deleting || _saving || _loadState != Load::loaded || index < 0 ||
        index >= int(_stored.size())) {
        return;
    }
    // Copied because _stored can be replaced while the flow waits.
    const StoredPreset stored = _stored[size_t(index)];
    _setDeleting(stored);
    runDetached(_deleteFlow(QPointer(this), QPointer(_page), _repository, stored),
                QStringLiteral("Deleting the preset"));
}

QCoro::Task<void> PresetsSectionModel::_deleteFlow(QPointer<PresetsSectionModel> self,
                                                   QPointer<ConnectionPageState> page,
                                                   std::shared_ptr<PresetRepository> repository,
                                                   StoredPreset stored)
{
    std::optional<QString> failure;
    try {
        const bool confirmed = co_await page->confirm(
            QStringLiteral("Delete ") + quoted(stored.preset.name()) + QStringLiteral("?"),
            QString(), QStringLiteral("Delete"), QStringLiteral("Cancel"));
        if (confirmed && self && page) {
            // The record is deleted before the sweep, but its tile stays in _stored so that there
            // is something to animate. The reload afterwards removes it.
            co_await repository->deletePreset(stored);
            // With reduced motion the sweep is skipped and the list reloads at once.
            if (self && !ReducedMotion::instance()->reduced()) {
                // The completion must exist before forward(), because the finished handler
                // completes it. The flow awaits a local copy, which remains valid if the model and
                // its member are destroyed.
                self->_sweepDone = SharedCompletion<void>();
                const SharedCompletion<void> done = *self->_sweepDone;
                self->_sweeping = true;
                // Sent before the animation starts so that the tile is already marked as sweeping
                // when the values begin to change.
                emit self->tilesChanged();
                // Rewinds the value, which an earlier deletion left at its end.
                self->_sweep.jumpTo(0);
                self->_sweep.forward();
                co_await done;
            }
            if (self) {
                self->_sweepDone.reset();
                self->_clearLoad();
            }
        }
    } catch (const StateError& error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Could not delete preset. Try again.");
    }
    // After a failure the displayed list may no longer match the store, so it is read again.
    if (failure && self) {
        self->_clearLoad();
    }
    if (failure && page) {
        page->showStatusSnackBar(*failure, true);
    }
    // Reached after success, failure and a cancelled dialog alike; otherwise _deleting would block
    // further deletions and saves.
    if (self) {
        self->_setDeleting(std::nullopt);
    }
}

// --- Save ---

void PresetsSectionModel::save()
{
    if (_saving || _deleting || !_viewModel || _viewModel->busy() || !_viewModel->session()) {
        return;
    }
    // Set before the flow starts so that a second press is refused while the list is still being
    // read.
    _saving = true;
    emit busyChanged();
    runDetached(_saveFlow(QPointer(this), QPointer(_page), _viewModel, _repository),
                QStringLiteral("Saving a preset"));
}

QCoro::Task<void> PresetsSectionModel::_saveFlow(QPointer<PresetsSectionModel> self,
                                                 QPointer<ConnectionPageState> page,
                                                 QPointer<ConnectionViewModel> viewModel,
                                                 std::shared_ptr<PresetRepository> repository)
{
    const std::weak_ptr<DeviceSession> session = viewModel->session();
    // The stored presets are read anew instead of using _stored, which may be unloaded; the
    // suggested name is worked out from them. If the read fails, no dialog opens.
    std::optional<std::vector<StoredPreset>> listed;
    try {
        if (!repository) {
            throw StateError(QStringLiteral("No preference store"));
        }
        listed = co_await repository->listStoredPresets();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Could not read or open presets: ") +
                                  errorText(std::current_exception());
    }
    if (!listed) {
        if (page) {
            page->showStatusSnackBar(QStringLiteral("Could not read saved presets. Try again."),
                                     true);
        }
    } else if (self && page && viewModel && viewModel->session() &&
               viewModel->session() == session.lock()) {
        const QString name = PresetRepository::nextDefaultPresetName(*listed);
        // The callback only passes its captures on by value, so the coroutine it starts owns them
        // even if the dialog drops the callback.
        const SharedCompletion<void> closed = self->_saveDialog.show(
            name, session, [self, page, viewModel, session, repository](QString typed) {
                return _saveToRepository(self, page, viewModel, session, repository,
                                         std::move(typed));
            });
        // Waits until the dialog is closed, so _saving holds for the whole time it is open.
        co_await closed;
    }
    if (self) {
        self->_saving = false;
        emit self->busyChanged();
    }
}

QCoro::Task<void> PresetsSectionModel::_saveToRepository(
    QPointer<PresetsSectionModel> self, QPointer<ConnectionPageState> page,
    QPointer<ConnectionViewModel> viewModel, std::weak_ptr<DeviceSession> session,
    std::shared_ptr<PresetRepository> repository, QString name)
{
    // Nothing is caught here: an error goes to whoever awaits this task, and the reload and the
    // message below are skipped. The session is locked only now, so it may be null if the
    // connection ended while the user typed.
    const QString saved =
        co_await savePresetFromModule(viewModel, session.lock(), repository, std::move(name));
    if (self) {
        // Reads the list again so that the new preset appears as a tile.
        self->_clearLoad();
    }
    if (page) {
        page->showStatusSnackBar(saved, false, true);
    }
}

} // namespace vesk
