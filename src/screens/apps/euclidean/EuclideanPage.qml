pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// The Euclidean app: eight rings, one per CV output, edited by dragging, tapping and keys; the
// transport button; the six-card tutorial. Everything it shows comes from its state.
FocusScope {
    id: page
    objectName: "euclideanPage"

    required property EuclideanPageState pageState
    readonly property int selected: pageState.selectedTrack
    readonly property string dragHint:
        "Drag sideways for steps, up or down for pulses, or along this ring for rotation"

    focus: true
    Keys.onPressed: event => event.accepted = page.pageState.handleKey(event.key, event.text)

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: true
        title: "Euclidean"
        tutorialKey: "euclidean-tutorial-help"
        centerTitle: true
        transparentBar: true
        onBack: page.pageState.back()
        onTutorialRequested: page.pageState.openGuide()

        statusView: ThemeText {
            objectName: "euclidean-status"
            text: page.pageState.statusText
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        overlay: Item {
            anchors.fill: parent
            WithPortGlow {
                objectName: "euclidean-transport-glow"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                width: 56
                height: 56
                active: page.pageState.transportGlows
                visible: !page.pageState.introShown

                AppIconButton {
                    objectName: "euclidean-transport"
                    anchors.fill: parent
                    iconName: page.pageState.transportIcon
                    label: page.pageState.transportLabel
                    tooltip: page.pageState.transportTooltip
                    enabled: page.pageState.transportEnabled
                    tint: Theme.onPrimary
                    iconSize: 28
                    focusPolicy: Qt.NoFocus
                    onClicked: page.pageState.togglePlayback()
                    background: Rectangle {
                        radius: width / 2
                        color: Theme.primary
                        opacity: parent.enabled ? 1 : 0.38
                    }
                }
            }
            }

        Item {
            id: body
            anchors.fill: parent
            readonly property bool inlineCard: page.pageState.tutorialShown
                                               && !page.pageState.introShown
            readonly property rect ring: page.pageState.ringRect(width, height, inlineCard)
            readonly property rect card: page.pageState.cardRect(width, height, inlineCard)

            PlaybackWave {
                objectName: "euclidean-playback-wave"
                anchors.fill: parent
                enabled: false
                pageState: page.pageState
                centre: Qt.point(body.ring.x + body.ring.width / 2,
                                 body.ring.y + body.ring.height / 2)
                outerRadius: page.pageState.ringOuterRadius(Qt.size(body.ring.width,
                                                                    body.ring.height))
                color: Theme.onSurfaceVariant
                reducedMotion: ReducedMotion.reduced
                visible: page.pageState.animating
            }

            Item {
                id: ringArea
                objectName: "euclidean-geometry"
                x: body.ring.x
                y: body.ring.y
                width: body.ring.width
                height: body.ring.height

                Binding {
                    target: page.pageState
                    property: "ringSize"
                    value: Qt.size(ringArea.width, ringArea.height)
                }

                // Empty space: a tap clears the selection, a drag near the selected ring
                // rotates it.
                MouseArea {
                    objectName: "euclidean-clear-selection"
                    anchors.fill: parent
                    Accessible.role: Accessible.Button
                    Accessible.name: "Clear track selection"
                    Accessible.ignored: page.selected < 0
                    Accessible.onPressAction: page.pageState.clearSelection()
                    onPressed: mouse => page.pageState.press(Qt.point(mouse.x, mouse.y))
                    onPositionChanged: mouse => page.pageState.move(Qt.point(mouse.x, mouse.y))
                    onReleased: mouse => page.pageState.release(Qt.point(mouse.x, mouse.y))
                }

                RhythmGeometry {
                    objectName: "euclidean-rings"
                    anchors.fill: parent
                    pageState: page.pageState
                    selectedIndex: page.selected
                    color: Theme.outline
                }

                RhythmGeometry {
                    objectName: "euclidean-selected-ring"
                    anchors.fill: parent
                    visible: page.selected >= 0
                    overlay: true
                    pageState: page.pageState
                    selectedIndex: page.selected
                    revision: page.pageState.revision
                    color: Theme.outline
                }

                RhythmPlayhead {
                    objectName: "euclidean-playhead"
                    anchors.fill: parent
                    pageState: page.pageState
                    selectedIndex: page.selected
                    reducedMotion: ReducedMotion.reduced
                    surfaceColor: Theme.surface
                }

                Repeater {
                    model: 8

                    MouseArea {
                        id: label
                        required property int index
                        readonly property point centre: page.pageState.labelCentre(
                            index, Qt.size(ringArea.width, ringArea.height))
                        readonly property color chipColor: page.pageState.labelColor(
                            index, page.selected)

                        objectName: "euclidean-output-" + (index + 1)
                        x: centre.x - 18
                        y: centre.y - 16
                        width: 36
                        height: 32
                        visible: page.pageState.ringOuterRadius(Qt.size(ringArea.width,
                                                                        ringArea.height)) > 0
                        containmentMask: chip
                        hoverEnabled: true
                        Accessible.role: Accessible.Button
                        Accessible.name: page.pageState.outputName(index)
                        Accessible.description: page.dragHint
                        Accessible.selectable: true
                        Accessible.selected: page.selected === index
                        Accessible.onPressAction: page.pageState.selectTrack(index)
                        InterfaceToolTip {
                            hovered: label.containsMouse
                            pressed: label.pressed
                            text: page.pageState.outputName(label.index)
                        }
                        onPressed: mouse => page.pageState.press(mapToItem(ringArea, mouse.x,
                                                                           mouse.y))
                        onPositionChanged: mouse => page.pageState.move(
                                               mapToItem(ringArea, mouse.x, mouse.y))
                        onReleased: mouse => page.pageState.release(mapToItem(ringArea,
                                                                              mouse.x, mouse.y))

                        TrackArcChip {
                            id: chip
                            x: -label.x
                            y: -label.y
                            width: ringArea.width
                            height: ringArea.height
                            track: label.index
                            color: label.chipColor
                        }

                        PortGlow {
                            objectName: "euclidean-output-glow-" + (label.index + 1)
                            anchors.fill: parent
                            anchors.margins: -6
                            visible: page.pageState.glowingTrack === label.index
                            radius: 12
                        }

                        Text {
                            anchors.centerIn: parent
                            text: label.index + 1
                            font.family: Theme.fontFamily
                            font.pixelSize: 20
                            font.weight: 600
                            color: page.pageState.labelTextColor(label.index, page.selected)
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                    }
                }

                Rectangle {
                    id: readout
                    objectName: "euclidean-readout"
                    readonly property real size: Math.max(0, Math.min(
                        96, 2 * (page.pageState.ringInnerRadius(
                                     Qt.size(ringArea.width, ringArea.height)) - 10)))
                    anchors.centerIn: parent
                    width: size
                    height: size
                    radius: size / 2
                    visible: page.pageState.readoutShown && page.selected >= 0 && size > 0
                    color: TrackColors.blend(Theme.surface, 0.45,
                                             TrackColors.track(Math.max(0, page.selected)))
                    Accessible.role: Accessible.StaticText
                    Accessible.name: page.pageState.readoutAccessibleName(
                                         page.pageState.readoutLabel,
                                         page.pageState.readoutValue)


                    Column {
                        anchors.centerIn: parent

                        Text {
                            objectName: "euclidean-readout-value"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: page.pageState.readoutValue
                            font.family: Theme.fontFamily
                            font.pixelSize: Math.max(1, readout.size * 0.36)
                            font.weight: Font.Light
                            lineHeight: 0.95
                            color: TrackColors.labelText(readout.color)
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "euclidean-readout-label"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: page.pageState.readoutLabel
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            color: TrackColors.labelText(readout.color)
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                    }
                }
            }

            TutorialPrompt {
                objectName: "euclidean-lesson"
                x: body.card.x
                y: body.card.y
                width: body.card.width
                height: Math.min(implicitHeight, body.card.height)
                visible: body.inlineCard
                anchored: true
                title: page.pageState.lessonTitle
                message: page.pageState.lessonText
                hasBack: page.pageState.lessonHasBack
                hasNext: true
                actionDone: page.pageState.lessonDone
                isLast: page.pageState.lastLesson
                onSkip: page.pageState.closeTutorial()
                onBack: page.pageState.previousLesson()
                onNext: page.pageState.nextLesson()
            }
        }
    }

    // The intro card over its barrier; it takes the keyboard focus and hands it back.
    TutorialPrompt {
        objectName: "euclidean-intro"
        anchors.fill: parent
        visible: page.pageState.introShown
        // Hidden, it neither holds the focus nor hears Escape.
        enabled: visible
        anchored: false
        title: page.pageState.lessonTitle
        message: page.pageState.lessonText
        nextLabel: page.pageState.lessonActionLabel
        hasBack: false
        hasNext: true
        actionDone: page.pageState.lessonDone
        isLast: false
        onSkip: page.pageState.closeTutorial()
        onNext: page.pageState.nextLesson()
        onVisibleChanged: {
            if (!visible)
                page.forceActiveFocus();
        }
    }

    StatusSnackBarView {
        snackBar: page.pageState.snackBar
        footerClearance: 0
    }

    Component.onCompleted: {
        if (!pageState.introShown)
            forceActiveFocus();
    }

    FrameAnimation {
        running: page.pageState.animating
        onTriggered: page.pageState._updatePosition()
    }
}
