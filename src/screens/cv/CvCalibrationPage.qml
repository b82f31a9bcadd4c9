pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The full-screen recalibration of the CV outputs: confirm, measure each output at +5 V, 0 V and
// −5 V with a meter, then save on the module.
FocusScope {
    id: page
    objectName: "cv-calibration-page"

    required property CvCalibrationPageState pageState

    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: event => {
        event.accepted = true;
        page.pageState.back();
    }

    Connections {
        target: page.pageState
        function onRefocus() {
            refocusLater.restart();
        }
    }
    // After the frame, when the field is enabled again.
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: readingField.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    // Nothing below is reached while the page shows.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: content
            width: Math.min(480, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 12

            ThemeText {
                objectName: "cv-calibration-output"
                visible: page.pageState.measuring
                text: page.pageState.outputText
                textStyle: Theme.labelLarge
                color: Theme.onSurfaceVariant
            }
            ProgressBar {
                objectName: "cv-calibration-progress"
                visible: page.pageState.measuring
                value: page.pageState.progress
                Layout.fillWidth: true
            }
            ThemeText {
                objectName: "cv-calibration-title"
                text: page.pageState.title
                textStyle: Theme.headlineSmall
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ThemeText {
                objectName: "cv-calibration-text"
                text: page.pageState.text
                textStyle: Theme.bodyLarge
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ThemeText {
                objectName: "cv-calibration-second-text"
                visible: text.length > 0
                text: page.pageState.secondText
                textStyle: Theme.bodyMedium
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                visible: page.pageState.measuring
                Layout.fillWidth: true
                spacing: 8

                TextField {
                    id: readingField
                    objectName: "cv-calibration-reading"
                    Layout.fillWidth: true
                    placeholderText: "Meter reading"
                    Accessible.name: "Meter reading"
                    enabled: !page.pageState.busy
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: page.pageState.reading
                    onTextEdited: page.pageState.reading = text
                    onAccepted: page.pageState.measure()
                    Component.onCompleted: {
                        if (visible)
                            forceActiveFocus();
                    }
                }
                ThemeText {
                    text: "V"
                    textStyle: Theme.bodyLarge
                }
            }
            ThemeText {
                objectName: "cv-calibration-error"
                visible: text.length > 0
                text: page.pageState.errorText
                textStyle: Theme.bodyMedium
                color: Theme.errorText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                Button {
                    objectName: "cv-calibration-exit"
                    flat: true
                    text: page.pageState.exitText
                    font: Theme.labelLarge.font
                    enabled: !page.pageState.busy
                    onClicked: page.pageState.exit()
                }
                ActionButton {
                    objectName: "cv-calibration-primary"
                    visible: page.pageState.primaryText.length > 0
                    text: page.pageState.primaryText
                    enabled: !page.pageState.busy
                    onClicked: page.pageState.runPrimary()
                }
            }
            ProgressBar {
                objectName: "cv-calibration-busy"
                indeterminate: true
                visible: page.pageState.busy
                Layout.fillWidth: true
            }
        }
    }
}
