pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The "CV OUTPUTS" section: a header with the Learn guide, clear-all and Learn buttons, and one
// row per CV output with its summary, its clear button and, below the selected row, its editor.
Item {
    id: root
    objectName: "cv-assignments-panel"

    required property CvPanelLink link
    property int enabledInputs: 0
    property int selectedOutput: -1
    property int selectionRequest: 0
    // The host's list, when the panel is one section of it; alone, the panel scrolls itself.
    property Flickable hostFlickable: null
    readonly property alias panelState: panelState
    readonly property bool wideHeader: width >= 420
    property bool scrollPending: false

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    CvAssignmentsPanelState {
        id: panelState
        link: root.link
        enabledInputs: root.enabledInputs
        selectedOutput: root.selectedOutput
        selectionRequest: root.selectionRequest
        onScrollToSelected: {
            root.scrollPending = true;
            if (root.Window.window)
                root.Window.window.update();
        }
    }

    // The rows have their places only once the layouts are polished, which the next frame does.
    Connections {
        target: root.Window.window
        enabled: root.scrollPending
        function onFrameSwapped() {
            root.scrollPending = false;
            root.scrollSelectedIntoView();
        }
    }

    function scrollSelectedIntoView() {
        const row = rows.itemAt(panelState.selectedOutput) as ColumnLayout;
        const list = root.hostFlickable !== null ? root.hostFlickable : ownFlickable;
        if (!row || !list)
            return;
        const top = row.mapToItem(list.contentItem, 0, 0).y;
        const target = top - 0.02 * (list.height - row.children[1].height);
        const limit = Math.max(0, list.contentHeight - list.height);
        list.contentY = Math.max(0, Math.min(limit, target));
    }

    Flickable {
        id: ownFlickable
        objectName: "cv-panel-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        interactive: root.hostFlickable === null && contentHeight > height
        clip: root.hostFlickable === null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ownFlickable.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            width: ownFlickable.width
            spacing: 0

            // Header: one line from 420 wide, else the title above its buttons.
            GridLayout {
                objectName: "cv-panel-header"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                columns: root.wideHeader ? 2 : 1
                rowSpacing: 0

                ThemeText {
                    objectName: "cv-panel-title"
                    text: "CV OUTPUTS"
                    textStyle: Theme.titleSmall
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    Layout.topMargin: root.wideHeader ? 0 : 12
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    spacing: 4

                    ToolButton {
                        id: learnHelp
                        objectName: "cv-midi-learn-help"
                        enabled: panelState.helpEnabled
                        Accessible.name: "Show Learn guide"
                        InterfaceToolTip {
                            hovered: learnHelp.hovered
                            pressed: learnHelp.pressed
                            text: "Show Learn guide"
                        }
                        onClicked: panelState.startLearn(true)
                        contentItem: Item {
                            implicitWidth: 24
                            implicitHeight: 24
                            MaterialIcon {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                name: "menu_book"
                                color: Theme.onSurfaceVariant
                                opacity: parent.parent.enabled ? 1 : 0.38
                            }
                        }
                    }

                    DeleteIconButton {
                        objectName: "cv-clear-all"
                        label: "Clear all CV assignments"
                        actionable: panelState.clearAllEnabled
                        onPressed: panelState.clearAllAssignments()
                    }

                    ActionButton {
                        objectName: "cv-midi-learn"
                        text: panelState.learnText
                        enabled: panelState.learnEnabled
                        Layout.maximumWidth: 160
                        onClicked: panelState.pressLearn()
                    }
                }
            }

            ProgressBar {
                objectName: "cv-loading"
                visible: panelState.loading
                indeterminate: true
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                Accessible.name: "Loading CV assignments"
            }

            RowLayout {
                visible: panelState.loadErrorText.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                spacing: 8

                ThemeText {
                    objectName: "cv-load-error"
                    text: panelState.loadErrorText
                    textStyle: Theme.bodyMedium
                    color: Theme.errorText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "cv-load-retry"
                    flat: true
                    text: "Retry"
                    font: Theme.labelLarge.font
                    onClicked: panelState.retryLoad()
                }
            }

            ThemeText {
                objectName: "cv-unsupported-firmware"
                visible: panelState.unsupported
                text: "This firmware does not support CV assignment."
                textStyle: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.margins: 16
            }

            Repeater {
                id: rows
                // A fixed count keeps each row, and its open editor, across list changes.
                model: panelState.loaded ? 8 : 0

                delegate: ColumnLayout {
                    id: rowBlock
                    required property int index
                    readonly property var modelData: panelState.rows.length > index ? panelState.rows[index] : ({})
                    readonly property real rowHeight: rowItem.height
                    Layout.fillWidth: true
                    spacing: 0

                    Rectangle {
                        visible: rowBlock.index > 0
                        color: Theme.outline
                        opacity: 0.4
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                    }

                    Item {
                        id: rowItem
                        objectName: "cv-output-" + (rowBlock.index + 1)
                        Layout.fillWidth: true
                        implicitHeight: Math.max(56, rowText.implicitHeight + 16)
                        Accessible.role: Accessible.Button
                        Accessible.name: "CV " + (rowBlock.index + 1) + ", " + rowBlock.modelData.summary

                        Rectangle {
                            anchors.fill: parent
                            color: Theme.primary
                            opacity: rowBlock.modelData.selected ? 0.08 : (rowTap.containsMouse && panelState.rowsTappable ? 0.04 : 0)
                        }

                        MouseArea {
                            id: rowTap
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: panelState.rowsTappable
                            onClicked: panelState.tapRow(rowBlock.index)
                        }

                        ColumnLayout {
                            id: rowText
                            anchors.left: parent.left
                            anchors.right: trailing.left
                            anchors.leftMargin: 16
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            RowLayout {
                                spacing: 6
                                ThemeText {
                                    text: rowBlock.modelData.title
                                    textStyle: Theme.titleSmall
                                    font.bold: true
                                }
                                CvEventIcon {
                                    objectName: "cv-event-icon-" + (rowBlock.index + 1)
                                    visible: rowBlock.modelData.assigned
                                    event: rowBlock.modelData.event
                                    color: Theme.primary
                                    Layout.preferredWidth: 18
                                    Layout.preferredHeight: 18
                                }
                            }
                            ThemeText {
                                objectName: "cv-summary-" + (rowBlock.index + 1)
                                text: rowBlock.modelData.summary
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                                opacity: rowBlock.modelData.selected && !rowBlock.modelData.assigned ? 0 : 1
                            }
                        }

                        Row {
                            id: trailing
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0

                            DeleteIconButton {
                                objectName: "cv-clear-" + (rowBlock.index + 1)
                                anchors.verticalCenter: parent.verticalCenter
                                label: "Clear CV " + (rowBlock.index + 1) + " assignment"
                                actionable: panelState.rowClearEnabled && rowBlock.modelData.assigned
                                onPressed: panelState.clearOutput(rowBlock.index)
                            }
                            MaterialIcon {
                                objectName: "cv-chevron-" + (rowBlock.index + 1)
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                name: "expand_more"
                                color: Theme.onSurfaceVariant
                                rotation: rowBlock.modelData.selected ? 180 : 0
                                Behavior on rotation {
                                    NumberAnimation {
                                        duration: ReducedMotion.reduced ? 0 : 180
                                        easing.type: Easing.OutCubic
                                    }
                                }
                            }
                        }

                        DeleteSweep {
                            objectName: rowBlock.modelData.sweeping ? "cv-clear-sweep-" + (rowBlock.index + 1) : ""
                            anchors.fill: parent
                            visible: rowBlock.modelData.sweeping
                            progress: panelState.sweepProgress
                        }
                    }

                    // The editor folds open under its row (240 ms, none with reduced motion).
                    Item {
                        id: editorTransition
                        objectName: "cv-editor-transition-" + (rowBlock.index + 1)
                        readonly property bool open: rowBlock.modelData.editorShown === true
                        Layout.fillWidth: true
                        Layout.preferredHeight: open && editorHolder.count > 0 && editorHolder.itemAt(0)
                                                ? editorHolder.itemAt(0).implicitHeight + 16 : 0
                        clip: true
                        Behavior on Layout.preferredHeight {
                            NumberAnimation {
                                duration: OverlayStyle.panelTransitionDuration
                                easing.type: Easing.OutCubic
                            }
                        }

                        // The key restarts the editor for a new output or a learned assignment.
                        Repeater {
                            id: editorHolder
                            model: editorTransition.open ? [panelState.editorKey] : []
                            delegate: CvEditor {
                                objectName: "cv-editor"
                                x: 16
                                y: 4
                                width: editorTransition.width - 32
                                assignment: {
                                    rowBlock.modelData;
                                    return panelState.assignmentAt(rowBlock.index);
                                }
                                link: panelState.editorLink(rowBlock.index)
                                enabledInputs: root.enabledInputs
                                disabled: panelState.editorDisabled
                                supportsVoltageRange: panelState.supportsVoltageRange
                                supportsVoiceAllocation: panelState.supportsVoiceAllocation
                                supportsPolyAftertouchVoices: panelState.supportsPolyAftertouchVoices
                                supportsCvClock: panelState.supportsCvClock
                            }
                        }
                    }
                }
            }
        }
    }
}
