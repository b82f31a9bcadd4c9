import QtQuick
import QtQuick.Controls
import Vesk

// The Theremin app: the played note and the hand-pitch fill on the left, the XY pad on the
// right, the settings dialog and the three-page tutorial. Everything it shows comes from its
// state.
FocusScope {
    id: thereminPage
    objectName: "thereminPage"

    required property ThereminPageState pageState

    focus: true

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: true
        title: "Theremin"
        tutorialKey: "theremin-tutorial-help"
        onBack: thereminPage.pageState.back()
        onTutorialRequested: thereminPage.pageState.openTutorial()

        overlay: PanelTransition {
            id: tutorialTransition
            anchors.fill: parent
            child: thereminPage.pageState.tutorialVisible ? tutorialComponent : null

            Component {
                id: tutorialComponent
                ThereminTutorial {}
            }
        }

        Row {
            id: halves
            anchors.fill: parent

            Item {
                id: pitchPanel
                objectName: "theremin-pitch"
                width: halves.width / 2
                height: halves.height
                clip: true

                Accessible.role: Accessible.Button
                Accessible.name: noteText.text
                Accessible.description: "Open Theremin settings"
                Accessible.onPressAction: settings.open()

                Rectangle {
                    objectName: "theremin-pitch-fill"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: thereminPage.pageState.progress * pitchPanel.height
                    color: TrackColors.blend(TrackColors.track(thereminPage.pageState.degree % 3), 0.55,
                                             Theme.surface)
                    Accessible.ignored: true
                }

                ThemeText {
                    id: noteText
                    objectName: "theremin-note"
                    anchors.fill: parent
                    anchors.margins: 20
                    text: thereminPage.pageState.noteLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 96
                    font.weight: Font.Light
                    lineHeight: 0.95
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 8
                    color: TrackColors.blend(Theme.onSurface, 0.45, "#E33770")
                    Accessible.ignored: true
                }

                ThemeText {
                    objectName: "theremin-status"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    text: thereminPage.pageState.statusText
                    visible: text.length > 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textStyle: Theme.bodySmall
                    color: Theme.onSurfaceVariant
                }

                MouseArea {
                    objectName: "theremin-pitch-area"
                    anchors.fill: parent
                    onDoubleClicked: settings.open()
                }
            }

            ThereminPad {
                objectName: "theremin-xy"
                width: halves.width / 2
                height: halves.height
                pageState: thereminPage.pageState

                Accessible.role: Accessible.Graphic
                Accessible.name: "XY modulation. X rises to the right. Y rises upward."

                XYCrosshair {
                    anchors.fill: parent
                    position: thereminPage.pageState.pad
                    background: Theme.background
                    ring: Theme.onSurface
                }
            }
        }
    }

    Connections {
        target: tutorialTransition.contentItem
        ignoreUnknownSignals: true
        function onClose() {
            thereminPage.pageState.closeTutorial();
        }
    }

    Dialog {
        id: settings
        objectName: "theremin-settings"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 48)
        modal: true
        focus: true
        padding: 24
        topPadding: 8
        title: "Theremin Settings"

        background: Rectangle {
            color: Theme.dialogSurface
            radius: 16
        }

        header: ThemeText {
            text: settings.title
            textStyle: Theme.titleLarge
            leftPadding: 24
            rightPadding: 24
            topPadding: 24
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        contentItem: Column {
            spacing: 0

            ThereminSettingRow {
                objectName: "theremin-root"
                width: parent.width
                label: "Root Note"
                value: thereminPage.pageState.rootName
                options: thereminPage.pageState.rootNames
                onChosen: index => thereminPage.pageState.tune(index, -1, -1)
            }
            ThereminSettingRow {
                objectName: "theremin-scale"
                width: parent.width
                label: "Scale"
                value: thereminPage.pageState.scaleLabel
                options: thereminPage.pageState.scaleLabels
                onChosen: index => thereminPage.pageState.tune(-1, index, -1)
            }
            ThereminSettingRow {
                objectName: "theremin-octaves"
                width: parent.width
                label: "Octave Range"
                value: String(thereminPage.pageState.octaves)
                options: ["1", "2", "3"]
                onChosen: index => thereminPage.pageState.tune(-1, -1, index + 1)
            }
            Item {
                width: 1
                height: 16
            }
            ThemeText {
                objectName: "theremin-smoothing-text"
                text: thereminPage.pageState.smoothingText
                textStyle: Theme.bodyMedium
            }
            Slider {
                objectName: "theremin-smoothing"
                width: parent.width
                from: 0
                to: 1
                value: thereminPage.pageState.smoothing
                onMoved: thereminPage.pageState.smoothing = value
                Accessible.name: thereminPage.pageState.smoothingAnnouncement(value)
            }
        }

        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "theremin-settings-done"
                text: "Done"
                flat: true
                onClicked: settings.close()
            }
        }
    }
}
