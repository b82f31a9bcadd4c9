pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// The Sketch app: the toolbar, the eight CV tracks with their curves and the playhead, the
// track editor over its scrim and the six-step tutorial. Everything it shows comes from its
// state.
FocusScope {
    id: page
    objectName: "sketchPage"

    required property SketchPageState pageState
    readonly property int shownLesson: pageState.lesson

    focus: true
    // Without a lesson shown, Escape goes on to the page's back.
    Keys.onEscapePressed: event => {
        event.accepted = page.pageState.tutorialShown;
        if (event.accepted)
            page.pageState._finishTutorial();
    }

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: true
        title: "Sketch"
        onBack: page.pageState.back()
        onTutorialRequested: page.pageState._showTutorial()

        Item {
            id: body
            anchors.fill: parent

            Item {
                id: content
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 1120)
                height: parent.height

                CompactAppControls {
                    id: toolbar
                    width: parent.width
                    leftPadding: 16
                    topPadding: 4
                    rightPadding: 16
                    bottomPadding: 2

                    // 10 between groups, 4 between lines: each group carries the rest of its gap.
                    Flow {
                        width: toolbar.width - 32
                        spacing: 4

                        Row {
                            rightPadding: 6

                            WithPortGlow {
                                active: page.pageState.playGlows

                                CompactButton {
                                    objectName: "sketch-play"
                                    text: page.pageState.playbackActive ? "Stop" : "Play"
                                    enabled: page.pageState.playEnabled
                                    onClicked: page.pageState.pressPlay()
                                    contentItem: Row {
                                        spacing: 4
                                        MaterialIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 20
                                            height: 20
                                            name: page.pageState.playbackActive ? "stop"
                                                                                 : "play_arrow"
                                            color: page.pageState.playEnabled ? Theme.primary
                                                                              : Theme.disabledLabel
                                        }
                                        ThemeText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: page.pageState.playbackActive ? "Stop" : "Play"
                                            textStyle: Theme.labelLarge
                                            color: page.pageState.playEnabled ? Theme.primary
                                                                              : Theme.disabledLabel
                                        }
                                    }
                                }
                            }

                            WithPortGlow {
                                active: page.pageState.followGlows

                                CompactButton {
                                    objectName: "sketch-follow-sync"
                                    text: "Follow Sync Start/Stop"
                                    enabled: page.pageState.available
                                    Accessible.checkable: true
                                    Accessible.checked: page.pageState.followSync
                                    onClicked: page.pageState._toggleFollowSync()
                                    contentItem: Row {
                                        spacing: 4
                                        MaterialIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 18
                                            height: 18
                                            name: page.pageState.followSync
                                                  ? "check_box" : "check_box_outline_blank"
                                            color: Theme.onSurface
                                            opacity: page.pageState.available ? 1 : 0.38
                                        }
                                        ThemeText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "Follow Sync Start/Stop"
                                            textStyle: Theme.labelLarge
                                            opacity: page.pageState.available ? 1 : 0.38
                                        }
                                    }
                                }
                            }
                        }

                        Item {
                            implicitWidth: speed.implicitWidth + 6
                            implicitHeight: speed.implicitHeight
                            width: implicitWidth
                            height: implicitHeight

                            SpeedControl {
                                id: speed
                                control: page.pageState.speed
                            }
                            PortGlow {
                                objectName: "sketch-speed-glow"
                                x: -8
                                width: speed.width + 8
                                height: speed.height
                                enabled: false
                                radius: 8
                                visible: page.shownLesson === 2
                            }
                        }

                        Row {
                            spacing: 4

                            DeleteIconButton {
                                objectName: "sketch-clear-all"
                                label: "Clear All"
                                actionable: page.pageState.hasContent
                                onPressed: page.pageState.clearAll()
                            }
                            ThemeText {
                                objectName: "sketch-status"
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.pageState.statusText
                                visible: text.length > 0
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }

                Flickable {
                    id: list
                    objectName: "sketch-tracks"
                    readonly property real rowHeight: Math.max((height - 12) / 8, 44)
                    anchors.top: toolbar.bottom
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: hint.visible ? hint.height + 16 : 0
                    width: parent.width
                    clip: true
                    contentHeight: 8 * rowHeight + 12
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        x: 16
                        width: list.width - 32

                        Repeater {
                            model: 8

                            Item {
                                id: row
                                required property int index
                                objectName: "sketch-track-" + (index + 1)
                                width: parent.width
                                height: list.rowHeight
                                Accessible.role: Accessible.Button
                                Accessible.name: "Edit CV " + (index + 1)
                                Accessible.onPressAction: page.pageState.openEditor(index)

                                Rectangle {
                                    width: parent.width
                                    height: 1
                                    color: Theme.outline
                                    opacity: 0.4
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: page.pageState.openEditor(row.index)
                                }
                                Item {
                                    id: slot
                                    width: 68
                                    height: parent.height
                                    TrackLabel {
                                        anchors.verticalCenter: parent.verticalCenter
                                        output: row.index + 1
                                    }
                                }
                                Rectangle {
                                    objectName: "sketch-graph-" + (row.index + 1)
                                    x: slot.width
                                    y: 7
                                    width: Math.max(0, row.width - slot.width - 8 - 18)
                                    height: Math.max(0, row.height - 14)
                                    color: Theme.surface
                                    clip: true
                                    SketchGraph {
                                        anchors.fill: parent
                                        pageState: page.pageState
                                        track: row.index
                                        gridColor: Theme.outline
                                        trackColor: TrackColors.output(row.index + 1)
                                    }
                                }
                                MaterialIcon {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    name: "chevron_right"
                                    color: Theme.onSurfaceVariant
                                }
                            }
                        }
                    }
                }

                SketchPlayhead {
                    objectName: "sketch-playhead"
                    x: 84
                    y: list.y
                    width: Math.max(0, list.width - 84 - 42)
                    height: Math.min(8 * list.rowHeight, list.height)
                    enabled: false
                    pageState: page.pageState
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b,
                                   page.pageState.playbackActive ? 1 : 0.48)
                }

                PortGlow {
                    objectName: "sketch-tracks-glow"
                    x: 12
                    y: list.y
                    width: Math.max(0, list.width - 24)
                    height: Math.min(8 * list.rowHeight, list.height)
                    enabled: false
                    radius: 8
                    visible: page.shownLesson === 1 && page.pageState.editorTrack < 0
                }

                SketchTutorialHint {
                    id: hint
                    objectName: "sketch-lesson"
                    x: 12
                    width: parent.width - 24
                    height: Math.min(implicitHeight, 0.36 * page.height)
                    y: parent.height - height - 12
                    visible: page.pageState.tutorialShown && !page.pageState.introShown
                    anchored: true
                    pageState: page.pageState
                    isLast: page.shownLesson === 5
                }
            }

            // A tap outside the speed field ends typing and goes on to what it hit.
            MouseArea {
                anchors.fill: parent
                visible: page.pageState.speed.editing
                z: 5
                onPressed: mouse => {
                    const field = speed.field;
                    const p = mapToItem(field, mouse.x, mouse.y);
                    if (p.x < 0 || p.y < 0 || p.x > field.width || p.y > field.height)
                        speed.leave();
                    mouse.accepted = false;
                }
            }
        }
    }

    // The intro over the page.
    SketchTutorialHint {
        objectName: "sketch-intro"
        anchors.fill: parent
        visible: page.pageState.introShown
        enabled: visible
        anchored: false
        pageState: page.pageState
        isLast: false
        onVisibleChanged: {
            if (!visible)
                page.forceActiveFocus();
        }
    }

    // The track editor's route: the scrim (a tap returns to the tracks) and the dialog.
    Item {
        id: editorRoute
        objectName: "sketch-editor-route"
        anchors.fill: parent
        // Fades in; it goes at once, so that nothing of it takes the next tap.
        visible: page.pageState.editorTrack >= 0
        opacity: visible ? 1 : 0
        Behavior on opacity {
            enabled: editorRoute.visible
            NumberAnimation {
                duration: OverlayStyle.panelTransitionDuration
                easing.type: Easing.OutCubic
            }
        }

        Rectangle {
            objectName: "sketch-editor-scrim"
            anchors.fill: parent
            color: OverlayStyle.modalScrimColor
            Accessible.role: Accessible.Button
            Accessible.name: "Return to Sketch tracks"
            Accessible.onPressAction: page.pageState.closeEditor(false)
            MouseArea {
                anchors.fill: parent
                // It takes the hover too: no tool tip of the page shows through it.
                hoverEnabled: true
                onClicked: page.pageState.closeEditor(false)
            }
        }

        TrackEditor {
            objectName: "sketch-editor"
            readonly property bool open: page.pageState.editorTrack >= 0
            anchors.centerIn: parent
            width: Math.max(0, Math.min(page.width - 36, 980))
            height: Math.max(0, Math.min(0.73 * page.height, 580))
            enabled: open
            pageState: page.pageState
            track: Math.max(0, page.pageState.editorTrack)
            tutorial: page.shownLesson === 1
            onOpenChanged: {
                if (open)
                    forceActiveFocus();
                else
                    page.forceActiveFocus();
            }
        }
    }

    Component.onCompleted: {
        if (!pageState.introShown)
            forceActiveFocus();
    }

    FrameAnimation {
        running: page.pageState.ticking
        onTriggered: page.pageState._updatePlayhead()
    }
}
