// The management panel: the shown settings section and its scroll, the block a switch brings
// into view, the controls of the 3D module that lead to their settings, and the signal-flow
// dialog.

#include "screens/connection/connection_page_state.h"

#include <QQuickWindow>

namespace vesk {

namespace {

// Searches depth first below `at`, which is not tested itself, and returns the first match or
// null. A hidden item is skipped with its whole subtree, so a block of the same name inside a
// hidden section is not found.
QQuickItem* shownBlock(QQuickItem* at, const QString& name)
{
    for (QQuickItem* child : at->childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        if (child->objectName() == name) {
            return child;
        }
        if (QQuickItem* found = shownBlock(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Negative when the content is shorter than the view: content of 300 in a view of 500 gives -200,
// which goes on to settingsScrollOffset unclamped.
qreal maxScrollExtent(const QQuickItem* flickable)
{
    return flickable->property("contentHeight").toReal() - flickable->height();
}

} // namespace

// Runs when the view model is replaced, at its notifications and when a preset deletion starts or
// ends. The view model may be null here, after setViewModel(nullptr).
void ConnectionPageState::_updatePanel()
{
    _managementPanel.update(_viewModel, _deletingPreset);
    _midiSection.update(_viewModel);
    _deviceSection.update(_viewModel);
    _bleMidiSettings.update(_viewModel);
    _clockSync.update(_viewModel);
    _presets.update(_viewModel);
}

void ConnectionPageState::_resetPanel()
{
    _clockMenu.closeMenu();
    // Compared before the fields are cleared. Every notification without a snapshot repeats this
    // reset, so sectionChanged goes out only when there was something to reset.
    const bool moved = _selectedSection != SettingsSection::midi || !_sectionOffsets.isEmpty() ||
                       _pendingAnchor || _focusCvOutput;
    _selectedSection = SettingsSection::midi;
    _sectionOffsets.clear();
    _pendingAnchor.reset();
    _focusCvOutput.reset();
    if (_settingsScroll) {
        _settingsScroll->setProperty("contentY", 0);
    }
    if (moved) {
        emit sectionChanged();
    }
    selectCvOutput(-1);
    closeSignalFlow();
}

QString ConnectionPageState::pendingAnchorName() const
{
    return _pendingAnchor ? settingsAnchorName(*_pendingAnchor) : QString();
}

QVariantList ConnectionPageState::settingsSectionRows() const
{
    QVariantList rows;
    for (SettingsSection section : settingsSections) {
        rows.push_back(QVariantMap{
            {QStringLiteral("name"), settingsSectionName(section)},
            {QStringLiteral("label"), settingsSectionLabel(section)},
            {QStringLiteral("key"), QStringLiteral("settings-") + settingsSectionName(section)},
            {QStringLiteral("selected"), section == _selectedSection},
        });
    }
    return rows;
}

void ConnectionPageState::showSettingsSection(const QString& section, const QString& anchor,
                                              int cvOutput)
{
    // An unknown section name leaves the shown section, its anchor and the scroll as they are.
    const std::optional<SettingsSection> named = settingsSectionFromName(section);
    if (!named) {
        qWarning() << "No settings section" << section;
        return;
    }
    // Output 0 is a real output, so only negative values mean none.
    showSettingsSection(*named, settingsAnchorFromName(anchor),
                        cvOutput >= 0 ? std::optional<int>(cvOutput) : std::nullopt);
}

void ConnectionPageState::showSettingsSection(SettingsSection section,
                                              std::optional<SettingsAnchor> anchor,
                                              std::optional<int> cvOutput)
{
    _clockMenu.closeMenu();
    const bool changed = section != _selectedSection;
    if (changed && _settingsScroll) {
        // Saved under the old section, so this has to come before _selectedSection changes.
        // Choosing the section already shown saves nothing.
        _sectionOffsets[_selectedSection] = _settingsScroll->property("contentY").toReal();
    }
    _selectedSection = section;
    _pendingAnchor = anchor;
    _focusCvOutput = cvOutput;
    if (cvOutput) {
        // Moves even when the same output is requested twice in a row, which lets the panel notice
        // the repeated request although focusCvOutput keeps its value.
        ++_cvFocusCount;
        // The CV panel shows the requested output as its selection.
        selectCvOutput(*cvOutput);
        emit cvSelectionChanged();
    }
    emit sectionChanged();
    if (_lesson == ControlLesson::presets && section == SettingsSection::presets) {
        markLessonDone(ControlLesson::presets);
    }
    updateTutorialAnchor();
    // A CV request schedules no scroll of its own. A step still waiting from an earlier request
    // gives up in _scrollStep, because _focusCvOutput is now set.
    if (cvOutput || !_settingsScroll || !_settingsScroll->window()) {
        return;
    }
    QPointer<ConnectionPageState> self(this);
    QQuickWindow* window = _settingsScroll->window();
    const quint64 request = ++_scrollRequest;
    // Waits for a drawn frame so that QML has switched to the new section before its blocks are
    // measured. The queued delivery runs the step on the page's thread even if the window emits
    // the signal from its render thread, and the connection ends after one call.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [self, section, anchor, changed, request] {
            // A later request (another section, a CV output brought into view) wins.
            if (self && self->_scrollRequest == request) {
                self->_scrollStep(section, anchor, changed);
            }
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Asks for a frame in case nothing else needs drawing; without one the step would keep
    // waiting.
    window->update();
}

void ConnectionPageState::_scrollStep(SettingsSection section, std::optional<SettingsAnchor> anchor,
                                      bool changed)
{
    QQuickItem* scroll = _settingsScroll;
    // The page may have changed between the request and the frame, so the step goes on only if the
    // list is visible, a snapshot exists and the section and anchor are still those requested.
    if (!scroll || !scroll->isVisible() || !_viewModel || !_viewModel->snapshot() ||
        _selectedSection != section || _pendingAnchor != anchor || _focusCvOutput) {
        return;
    }
    std::optional<qreal> anchorTop;
    auto* content = scroll->property("contentItem").value<QQuickItem*>();
    if (anchor && content) {
        if (QQuickItem* block = shownBlock(content, settingsAnchorName(*anchor))) {
            // Measured against the content item, which moves with the scroll, so the result is a
            // contentY value whatever the current offset.
            anchorTop = block->mapToItem(content, QPointF()).y();
        }
    }
    // Empty for a section that has not been left since the last reset.
    const std::optional<qreal> remembered =
        _sectionOffsets.contains(section) ? std::optional<qreal>(_sectionOffsets.value(section))
                                          : std::nullopt;
    scroll->setProperty(
        "contentY", settingsScrollOffset(anchorTop, changed, remembered, maxScrollExtent(scroll)));
}

// Tells listeners first, whatever follows, then filters in order: a CV learn past its pick phase,
// a lesson with a demo, the CV jacks, and last the settings of the other controls.
void ConnectionPageState::inspectControl(int index)
{
    const std::optional<PanelControl> control = panelControlAt(index);
    emit controlInspected(control);
    CvLearnGuide* guide = activeCvLearnGuide();
    if (guide && guide->phase() != CvLearnPhase::pick) {
        return;
    }
    // Such a lesson swallows the choice so that the page does not switch sections under it. Only
    // func acts, moving funcStart and funcStop on to their next lesson. While a learn is picking,
    // this block is passed over.
    if (_lesson && hasDemo(*_lesson) && !guide) {
        if (control == PanelControl::func &&
            (_lesson == ControlLesson::funcStart || _lesson == ControlLesson::funcStop)) {
            _startSwitchLesson(nextControlLesson(*_lesson));
        }
        return;
    }
    if (control == PanelControl::midiIn || control == PanelControl::midiOut) {
        markLessonDone(ControlLesson::panel);
    }
    // Turns a jack into a zero-based output: port1 gives 0 and port3 gives 2. This needs the
    // enumerators port1 to port8 to stay consecutive and in order.
    if (control && *control >= PanelControl::port1 && *control <= PanelControl::port8) {
        showSettingsSection(SettingsSection::cv, std::nullopt,
                            static_cast<int>(*control) - static_cast<int>(PanelControl::port1));
        return;
    }
    // While a learn is picking, the jacks above still work, but other controls must not lead away
    // from the CV section.
    if (guide) {
        return;
    }
    if (!control) {
        // Back at the overview the section stays. Dropping the anchor also makes a scroll step
        // still waiting for it give up.
        if (_pendingAnchor) {
            _pendingAnchor.reset();
            emit sectionChanged();
        }
        return;
    }
    _showControlSettings(*control);
}

void ConnectionPageState::_showControlSettings(PanelControl control)
{
    switch (control) {
    case PanelControl::syncIn:
    case PanelControl::syncOut:
        if (_viewModel && _viewModel->connected()) {
            _openClockMenu();
        }
        break;
    case PanelControl::usb:
        showSettingsSection(SettingsSection::device, SettingsAnchor::usbRole);
        break;
    case PanelControl::func:
        showSettingsSection(SettingsSection::device, SettingsAnchor::deviceInfo);
        break;
    case PanelControl::wifi: {
        // An absent configuration counts as schema 0.
        int64_t schema = 0;
        if (_viewModel && _viewModel->snapshot()) {
            schema = _viewModel->snapshot()->config.schemaVersion;
        }
        // Schema 7 leads to the Wi-Fi block; schema 6, or no snapshot, leads to the device
        // information.
        showSettingsSection(SettingsSection::device,
                            schema >= 7 ? SettingsAnchor::wifi : SettingsAnchor::deviceInfo);
        break;
    }
    case PanelControl::midiIn:
        showSettingsSection(SettingsSection::midi, SettingsAnchor::midiInputs);
        break;
    case PanelControl::midiOut:
        showSettingsSection(SettingsSection::midi, SettingsAnchor::midiOutputs);
        break;
    // The CV jacks never get here from inspectControl, which handles them itself.
    default:
        break;
    }
}

void ConnectionPageState::attachSettingsScroll(QQuickItem* flickable)
{
    // Held by a QPointer, so it reads as null once QML destroys the list. Attaching does not
    // restore an offset.
    _settingsScroll = flickable;
}

void ConnectionPageState::openSignalFlow()
{
    // A copy, so later updates of the MIDI section leave the open dialog's texts alone. Opening
    // again takes a fresh copy.
    _signalFlow = _midiSection.signalFlow();
    _signalFlowOpen = true;
    emit signalFlowChanged();
}

void ConnectionPageState::closeSignalFlow()
{
    // _resetPanel calls this repeatedly while disconnected, so a dialog already closed stays
    // silent.
    if (_signalFlowOpen) {
        _signalFlowOpen = false;
        emit signalFlowChanged();
    }
}

void ConnectionPageState::setClockMenuTall(bool tall)
{
    if (tall != _clockMenuTall) {
        _clockMenuTall = tall;
        emit clockMenuTallChanged();
    }
}

void ConnectionPageState::savePreset()
{
    _presets.save();
}

} // namespace vesk
