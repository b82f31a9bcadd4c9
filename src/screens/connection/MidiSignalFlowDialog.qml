import QtQuick
import QtQuick.Layouts
import Vesk

// The MIDI signal flow as a card over the page: the enabled inputs, the merge and the outputs,
// and what is not sent back. The texts are those copied when it opened; a tap anywhere closes it.
Item {
    id: dialog
    objectName: "midi-signal-flow"

    required property ConnectionPageState pageState
    readonly property var flow: pageState.signalFlow
    readonly property bool across: width >= 620

    visible: pageState.signalFlowOpen

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
    }

    Rectangle {
        objectName: "midi-signal-flow-card"
        anchors.centerIn: parent
        width: content.width + 48
        height: content.implicitHeight + 48
        radius: 24
        color: Theme.dialogSurface

        ColumnLayout {
            id: content
            x: 24
            y: 24
            width: dialog.across ? 460 : 280
            spacing: 16

            ThemeText {
                Layout.fillWidth: true
                text: "MIDI Signal Flow"
                textStyle: Theme.headlineSmall
                Accessible.role: Accessible.Heading
            }

            GridLayout {
                Layout.fillWidth: true
                flow: dialog.across ? GridLayout.LeftToRight : GridLayout.TopToBottom
                columns: dialog.across ? 5 : 1
                rowSpacing: 8
                columnSpacing: 8

                SignalFlowColumn {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    heading: "INPUTS"
                    key: "midi-signal-flow-inputs"
                    value: dialog.flow.inputs ?? ""
                }
                SignalFlowArrow {
                    across: dialog.across
                }
                SignalFlowColumn {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    heading: "MERGE"
                    key: "midi-signal-flow-merge"
                    value: "MIDI"
                }
                SignalFlowArrow {
                    across: dialog.across
                }
                SignalFlowColumn {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    heading: "OUTPUTS"
                    key: "midi-signal-flow-outputs"
                    value: dialog.flow.outputs ?? ""
                }
            }

            ThemeText {
                objectName: "midi-signal-flow-notes"
                Layout.fillWidth: true
                text: (dialog.flow.notes ?? []).join("\n")
                textStyle: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
    }

    MouseArea {
        objectName: "midi-signal-flow-closer"
        anchors.fill: parent
        // It takes the hover too: no tool tip of the page shows through it.
        hoverEnabled: true
        onClicked: dialog.pageState.closeSignalFlow()
    }
}
