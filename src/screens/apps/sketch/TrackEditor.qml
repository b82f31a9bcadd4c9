import QtQuick
import QtQuick.Controls
import Vesk

// The dialog in which one output's curve is drawn: its chip, Clear and Close, the voltage
// labels beside the canvas, and with the tutorial the "Draw a curve" prompt. Every way out but
// Continue closes it without a result.
FocusScope {
    id: root

    required property SketchPageState pageState
    required property int track
    property bool tutorial: false
    readonly property int output: track + 1
    readonly property bool hasLane: ((pageState.laneMask >> track) & 1) === 1

    focus: true
    Keys.onEscapePressed: event => {
        event.accepted = true;
        root.pageState.closeEditor(false);
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.dialogSurface
        // Taps inside the dialog stay with it.
        MouseArea {
            anchors.fill: parent
        }
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 8
        anchors.rightMargin: 16
        anchors.bottomMargin: 16

        Item {
            id: header
            width: parent.width
            height: 44

            TrackLabel {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                output: root.output
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter

                DeleteIconButton {
                    objectName: "sketch-clear-track"
                    label: "Clear CV " + root.output
                    actionable: root.hasLane
                    onPressed: root.pageState.clearEditorTrack()
                }
                AppIconButton {
                    objectName: "sketch-editor-close"
                    iconName: "close"
                    label: "Return to Sketch tracks"
                    onClicked: root.pageState.closeEditor(false)
                }
            }
        }

        Item {
            id: drawing
            anchors.top: header.bottom
            anchors.bottom: prompt.visible ? prompt.top : parent.bottom
            anchors.bottomMargin: prompt.visible ? 8 : 0
            width: parent.width

            Item {
                id: labels
                width: 48
                height: parent.height
                ThemeText {
                    anchors.top: parent.top
                    text: "+5 V"
                    textStyle: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
                ThemeText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "0 V"
                    textStyle: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
                ThemeText {
                    anchors.bottom: parent.bottom
                    text: "\u22125 V"
                    textStyle: Theme.labelSmall
                    color: Theme.onSurfaceVariant
                }
            }

            WithPortGlow {
                anchors.left: labels.right
                anchors.right: parent.right
                height: parent.height
                active: root.tutorial

                Rectangle {
                    id: canvas
                    objectName: "sketch-canvas"
                    anchors.fill: parent
                    color: Theme.surface
                    clip: true
                    Accessible.role: Accessible.Canvas
                    Accessible.name: "Draw voltage for CV " + root.output

                    SketchGraph {
                        anchors.fill: parent
                        pageState: root.pageState
                        track: root.track
                        gridColor: Theme.outline
                        trackColor: TrackColors.output(root.output)
                    }

                    MouseArea {
                        anchors.fill: parent
                        preventStealing: true
                        onPressed: mouse => root.pageState.canvasDown(
                                       Qt.point(mouse.x, mouse.y),
                                       Qt.size(canvas.width, canvas.height))
                        onPositionChanged: mouse => root.pageState.canvasMove(
                                               Qt.point(mouse.x, mouse.y),
                                               Qt.size(canvas.width, canvas.height))
                    }
                }
            }
        }

        GuidePrompt {
            id: prompt
            objectName: "sketch-editor-prompt"
            visible: root.tutorial
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.min(implicitHeight, 0.29 * (root.Window.height > 0 ? root.Window.height
                                                                              : 600))
            compact: true
            title: "Draw a curve"
            content: Component {
                ThemeText {
                    text: "Drag across the canvas. Height sets the voltage."
                    wrapMode: Text.Wrap
                }
            }
            actions: [backButton, continueButton]

            Button {
                id: backButton
                objectName: "sketch-editor-back"
                text: "Back"
                flat: true
                font: Theme.labelLarge.font
                onClicked: root.pageState.closeEditor(false)
            }
            TutorialActionButton {
                id: continueButton
                objectName: "sketch-editor-continue"
                label: "Continue"
                actionable: root.hasLane
                onClicked: root.pageState.closeEditor(true)
            }
        }
    }
}
