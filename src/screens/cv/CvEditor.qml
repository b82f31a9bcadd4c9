import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Vesk

// The editor of one CV output's assignment inside the CV panel: event, input, channel, voices,
// clock ratio, note or controller number, smoothing and voltage range; every change is written
// at once, with "Saving…" while writes are pending and the error with "Retry" after a failure.
Item {
    id: root

    property cvAssignment assignment
    property int enabledInputs: 0
    property bool disabled: false
    property bool supportsVoltageRange: false
    property bool supportsVoiceAllocation: false
    property bool supportsPolyAftertouchVoices: false
    property bool supportsCvClock: false
    // The panel's write of this output and its clock.
    property CvEditorLink link: null
    readonly property alias editorState: editorState
    readonly property real popupHeight: editorState.menuPopupHeight(Screen.desktopAvailableHeight)

    implicitWidth: 360
    implicitHeight: column.implicitHeight

    CvEditorState {
        id: editorState
        assignment: root.assignment
        enabledInputs: root.enabledInputs
        disabled: root.disabled
        supportsVoltageRange: root.supportsVoltageRange
        supportsVoiceAllocation: root.supportsVoiceAllocation
        supportsPolyAftertouchVoices: root.supportsPolyAftertouchVoices
        supportsCvClock: root.supportsCvClock
        link: root.link
    }

    // Qt Quick keeps focus on a field when the user taps elsewhere; taking it here ends the edit.
    TapHandler {
        onTapped: root.forceActiveFocus()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        CvMenuRow {
            label: "Event"
            menuName: "cv-event-menu"
            hint: "Select an event"
            entries: editorState.eventEntries
            currentIndex: editorState.eventIndex
            popupHeight: root.popupHeight
            enabled: editorState.menusEnabled
            onChosen: value => editorState.chooseEvent(value)
        }

        ThemeText {
            objectName: "cv-unsupported"
            visible: editorState.unsupported
            text: editorState.unsupportedText
            textStyle: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
        }

        CvMenuRow {
            visible: editorState.showInputs
            label: "MIDI inputs"
            menuName: "cv-midi-source-menu"
            hint: editorState.inputHint
            entries: editorState.inputEntries
            currentIndex: editorState.inputIndex
            popupHeight: root.popupHeight
            enabled: editorState.inputMenuEnabled
            onChosen: value => editorState.chooseInput(value)
        }

        CvMenuRow {
            visible: editorState.showChannel
            label: "MIDI channel"
            menuName: "cv-midi-channel-menu"
            entries: editorState.channelEntries
            currentIndex: editorState.channelIndex
            popupHeight: root.popupHeight
            enabled: editorState.menusEnabled
            onChosen: value => editorState.chooseChannel(value)
        }

        CvMenuRow {
            visible: editorState.showAllocation
            label: "Allocation"
            menuName: "cv-allocation-menu"
            entries: editorState.allocationEntries
            currentIndex: editorState.allocationIndex
            popupHeight: root.popupHeight
            enabled: editorState.menusEnabled
            onChosen: value => editorState.chooseAllocation(value)
        }

        CvMenuRow {
            visible: editorState.showVoice
            label: "Voice"
            menuName: "cv-voice-menu"
            entries: editorState.voiceEntries
            currentIndex: editorState.voiceIndex
            popupHeight: root.popupHeight
            enabled: editorState.menusEnabled
            onChosen: value => editorState.chooseVoice(value)
        }

        CvMenuRow {
            visible: editorState.showClockRatio
            label: "Ratio"
            menuName: "cv-clock-ratio"
            entries: editorState.clockRatioEntries
            currentIndex: editorState.clockRatioIndex
            popupHeight: root.popupHeight
            enabled: editorState.menusEnabled
            onChosen: value => editorState.chooseClockRatio(value)
        }

        MenuSettingRow {
            visible: editorState.showParameter

            Item {
                implicitWidth: column.width
                implicitHeight: parameterField.implicitHeight

                ThemeText {
                    anchors.left: parent.left
                    anchors.right: parameterField.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: editorState.parameterLabel
                    textStyle: Theme.bodyMedium
                    elide: Text.ElideRight
                }
                TextField {
                    id: parameterField
                    objectName: "cv-parameter-field"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 96
                    text: editorState.parameterText
                    validator: RegularExpressionValidator {
                        regularExpression: /[0-9]*/
                    }
                    inputMethodHints: Qt.ImhDigitsOnly
                    enabled: !root.disabled
                    onTextEdited: editorState.parameterChanged(text)
                    onAccepted: editorState.submit()
                    onActiveFocusChanged: editorState.parameterFocusChanged(activeFocus)
                    Accessible.name: editorState.parameterLabel
                }
            }
        }

        ColumnLayout {
            visible: editorState.showSmooth
            spacing: 0
            Layout.fillWidth: true
            Layout.topMargin: 4

            RowLayout {
                Layout.fillWidth: true
                ThemeText {
                    text: "Smooth"
                    textStyle: Theme.bodyMedium
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                ThemeText {
                    objectName: "cv-smooth-value"
                    text: editorState.smoothText
                    textStyle: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                }
            }
            Slider {
                objectName: "cv-smooth-slider"
                Layout.fillWidth: true
                from: 0
                to: 5
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: editorState.smoothIndex
                enabled: !root.disabled
                onMoved: editorState.smoothMoved(Math.round(value))
                onPressedChanged: editorState.setSmoothDragging(pressed)
                Accessible.name: "Smooth"
                Accessible.description: editorState.smoothText
            }
        }

        VoltageRangeEditor {
            objectName: "cv-voltage-range"
            visible: editorState.showVoltageRange
            Layout.fillWidth: true
            Layout.topMargin: 4
            key: editorState.rangeKey
            wholeVolts: editorState.rangeWholeVolts
            rangeMax: editorState.rangeMax
            rangeMin: editorState.rangeMin
            enabled: !root.disabled
            onEdited: (max, min) => editorState.setVoltageRange(max, min)
        }

        ThemeText {
            objectName: "cv-error"
            visible: text !== ""
            text: editorState.errorText
            color: "#a43838"
            textStyle: Theme.bodySmall
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 8
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Button {
            objectName: "cv-retry"
            visible: editorState.showRetry
            flat: true
            text: "Retry"
            enabled: !root.disabled
            Layout.alignment: Qt.AlignRight
            onClicked: editorState.submit()
        }

        ThemeText {
            objectName: "cv-saving"
            visible: editorState.showSaving
            text: "Saving…"
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            Layout.topMargin: 8
        }
    }
}
