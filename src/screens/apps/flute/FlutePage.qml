import QtQuick
import QtQuick.Controls
import Vesk

// The Flute app: four finger holes over the whole body with the breath rings above them, the
// status banner, the Scale and Fingering buttons, and the three-page tutorial. Everything it
// shows comes from its state.
FocusScope {
    id: flutePage
    objectName: "flutePage"

    required property FlutePageState pageState
    // The theme colour of the banner, which also underlies the open holes.
    readonly property color bannerColor: Theme.dialogSurface

    focus: true

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: true
        title: "Flute"
        tutorialKey: "flute-tutorial-help"
        onBack: flutePage.pageState.back()
        onTutorialRequested: flutePage.pageState.openTutorial()

        overlay: PanelTransition {
            id: tutorialTransition
            anchors.fill: parent
            child: flutePage.pageState.tutorialOpen ? tutorialComponent : null

            Component {
                id: tutorialComponent
                FluteTutorial {}
            }
        }

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.bottomMargin: 8

            FluteSurface {
                id: surface
                objectName: "flute-surface"
                anchors.fill: parent
                generation: flutePage.pageState.generation
                onHolesPressed: mask => flutePage.pageState.setHoles(mask)

                FluteHoleRow {
                    anchors.fill: parent
                    holeWidth: surface.holeWidth
                    mask: flutePage.pageState.holes
                    openBase: flutePage.bannerColor
                }

                RipplePainter {
                    id: ripples
                    objectName: "flute-ripples"
                    anchors.fill: parent
                    level: flutePage.pageState.level
                    generation: flutePage.pageState.generation
                    reduced: ReducedMotion.reduced
                    Accessible.ignored: true
                }

                FrameAnimation {
                    running: ripples.active
                    onTriggered: ripples.advance(frameTime)
                }
            }

            Rectangle {
                objectName: "flute-banner"
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(bannerText.implicitWidth + 32, parent.width - 24)
                height: bannerText.implicitHeight + 16
                radius: 8
                color: flutePage.bannerColor
                visible: flutePage.pageState.bannerText.length > 0
                Accessible.role: Accessible.StaticText
                Accessible.name: flutePage.pageState.bannerText

                ThemeText {
                    id: bannerText
                    objectName: "flute-banner-text"
                    anchors.fill: parent
                    anchors.margins: 8
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    text: flutePage.pageState.bannerText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textStyle: Theme.bodyMedium
                    Accessible.ignored: true
                }
            }

            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                spacing: 8

                FluteTonalButton {
                    objectName: "flute-scale"
                    label: "Scale"
                    onClicked: scaleDialog.open()

                    TrebleClefIcon {
                        anchors.centerIn: parent
                        color: Theme.onSurface
                    }
                }
                FluteTonalButton {
                    objectName: "flute-fingering"
                    label: "Fingering"
                    onClicked: {
                        flutePage.pageState.openChart();
                        chartDialog.open();
                    }

                    MaterialIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        name: "grid_view"
                        color: Theme.onSurface
                    }
                }
            }
        }
    }

    Connections {
        target: tutorialTransition.contentItem
        ignoreUnknownSignals: true
        function onClose() {
            flutePage.pageState.dismissTutorial();
        }
    }

    FluteDialog {
        id: scaleDialog
        objectName: "flute-scale-dialog"
        owner: flutePage
        title: "Scale"
        dialogWidth: 520

        Flow {
            width: scaleDialog.availableWidth
            // 20 between the lists, 8 between wrapped rows.
            spacing: 0

            FluteChoice {
                label: "Root Note"
                key: "root"
                options: flutePage.pageState.rootNames
                value: flutePage.pageState.root
                onChosen: index => flutePage.pageState.tune(index, -1, -1)
            }
            FluteChoice {
                label: "Scale"
                key: "scale"
                options: flutePage.pageState.scaleLabels
                value: flutePage.pageState.scaleIndex
                onChosen: index => flutePage.pageState.tune(-1, index, -1)
            }
            FluteChoice {
                label: "Octave"
                key: "octave"
                options: flutePage.pageState.octaveNames
                value: flutePage.pageState.octave
                onChosen: index => flutePage.pageState.tune(-1, -1, index)
            }
        }

        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "flute-scale-done"
                text: "Done"
                flat: true
                onClicked: scaleDialog.close()
            }
        }
    }

    FluteDialog {
        id: chartDialog
        objectName: "flute-fingering-dialog"
        owner: flutePage
        title: "Fingering"
        dialogWidth: 580 + 48
        closeLabel: "Close fingering"

        FluteChart {
            width: chartDialog.availableWidth
            fingerings: flutePage.pageState.fingerings
        }
    }
}
