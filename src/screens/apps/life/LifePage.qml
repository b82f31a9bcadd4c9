pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// The Life app: the two-group toolbar with its menus and dialogs, the status line, the CV legend,
// the board with its piano (a new grid for each player) and the five-lesson guide.
FocusScope {
    id: page
    objectName: "lifePage"

    required property LifePageState pageState
    readonly property int lesson: pageState.lesson

    focus: true
    // Without a lesson shown, Escape goes on to the page's back.
    Keys.onEscapePressed: event => {
        event.accepted = page.pageState.lesson >= 0;
        if (event.accepted)
            page.pageState.closeGuide();
    }

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: true
        title: "Life"
        tutorialKey: "life-tutorial-help"
        onBack: page.pageState.back()
        onTutorialRequested: page.pageState._openGuide()

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 12

            Flickable {
                id: controls
                objectName: "life-controls"
                width: parent.width
                height: Math.min(contentHeight, 0.54 * page.height)
                contentWidth: width
                contentHeight: toolbar.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                CompactAppControls {
                    id: toolbar
                    width: controls.width

                    Column {
                        width: toolbar.width

                        // Both groups on one line when they fit, else the second below at the end.
                        Item {
                            id: bar
                            readonly property bool wraps: left.implicitWidth + 12
                                                          + right.implicitWidth > width
                            width: parent.width
                            height: wraps ? left.implicitHeight + right.implicitHeight
                                          : Math.max(left.implicitHeight, right.implicitHeight)

                            Row {
                                id: left
                                spacing: 14

                                WithPortGlow {
                                    active: page.lesson === 4

                                    CompactButton {
                                        objectName: "life-play"
                                        text: page.pageState.playing ? "Stop" : "Play"
                                        enabled: page.pageState.playEnabled
                                        onClicked: page.pageState.pressPlay()
                                        contentItem: Row {
                                            spacing: 4
                                            MaterialIcon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                width: 20
                                                height: 20
                                                name: page.pageState.playing ? "stop" : "play_arrow"
                                                color: page.pageState.playEnabled ? Theme.primary
                                                                                  : Theme.disabledLabel
                                            }
                                            ThemeText {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: page.pageState.playing ? "Stop" : "Play"
                                                textStyle: Theme.labelLarge
                                                color: page.pageState.playEnabled ? Theme.primary
                                                                                  : Theme.disabledLabel
                                            }
                                        }
                                    }
                                }

                                WithPortGlow {
                                    active: page.lesson === 2

                                    LifeDropDown {
                                        id: speedButton
                                        objectName: "life-speed"
                                        text: page.pageState.speedText
                                        onClicked: speedMenu.opened ? speedMenu.close()
                                                                    : speedMenu.openUnder(speedButton, false)
                                    }
                                }

                                WithPortGlow {
                                    active: page.lesson === 2

                                    LifeDropDown {
                                        id: evolutionButton
                                        objectName: "life-evolution"
                                        text: page.pageState.evolutionText
                                        onClicked: evolutionMenu.opened ? evolutionMenu.close()
                                                                        : evolutionMenu.openUnder(evolutionButton, false)
                                    }
                                }
                            }

                            Row {
                                id: right
                                spacing: 6
                                x: bar.width - implicitWidth
                                y: bar.wraps ? left.implicitHeight : 0

                                WithPortGlow {
                                    active: page.lesson === 1

                                    CompactIconButton {
                                        id: brushButton
                                        objectName: "life-brush"
                                        iconName: "brush"
                                        label: "Brush"
                                        onClicked: brushMenu.openUnder(brushButton, true)
                                    }
                                }
                                WithPortGlow {
                                    active: page.lesson === 1

                                    CompactIconButton {
                                        id: randomButton
                                        objectName: "life-random"
                                        iconName: "casino"
                                        label: "Random"
                                        onClicked: randomMenu.openUnder(randomButton, true)
                                    }
                                }
                                WithPortGlow {
                                    active: page.lesson === 3

                                    CompactIconButton {
                                        id: scaleButton
                                        objectName: "life-scale"
                                        iconName: ""
                                        label: "Scale"
                                        onClicked: scaleMenu.openUnder(scaleButton, true)

                                        TrebleClefIcon {
                                            anchors.centerIn: parent
                                            width: 18
                                            height: 20
                                            color: Theme.primary
                                        }
                                    }
                                }
                                DeleteIconButton {
                                    objectName: "life-clear-all"
                                    label: "Clear All"
                                    actionable: true
                                    onPressed: page.pageState.clearAll()
                                }
                            }
                        }

                        ThemeText {
                            objectName: "life-status"
                            width: parent.width
                            visible: text.length > 0
                            text: page.pageState.statusText
                            textStyle: Theme.bodySmall
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            Item {
                id: stage
                anchors.top: controls.bottom
                anchors.topMargin: 4
                anchors.bottom: card.visible ? card.top : parent.bottom
                anchors.bottomMargin: card.visible ? 12 : 0
                width: parent.width

                CvStrip {
                    id: strip
                    height: parent.height
                }

                // A new player gets a new grid.
                Repeater {
                    model: [page.pageState.player]

                    LifeGrid {
                        required property QtObject modelData
                        x: strip.width + 12
                        width: stage.width - x
                        height: stage.height
                        player: modelData
                        brush: page.pageState.brush
                        glow: page.lesson === 1
                        onEdited: page.pageState.edited()
                        onTuningEdited: page.pageState.tuningEdited()
                    }
                }
            }

            TutorialPrompt {
                id: card
                objectName: "life-lesson"
                anchors.bottom: parent.bottom
                width: parent.width
                height: Math.min(implicitHeight, 0.36 * page.height)
                visible: page.pageState.cardShown
                anchored: true
                title: page.pageState.lessonTitle
                message: page.pageState.lessonText
                hasBack: page.pageState.lessonHasBack
                hasNext: true
                actionDone: page.pageState.lessonDone
                isLast: page.pageState.lessonIsLast
                onSkip: page.pageState.closeGuide()
                onBack: page.pageState.previousLesson()
                onNext: page.pageState.nextLesson()
            }
        }
    }

    // The intro above the whole page, faded in and out over the panel duration; it stays on
    // screen, unreachable, until it has gone.
    Item {
        id: introLayer
        objectName: "life-intro-layer"
        anchors.fill: parent
        z: 10
        opacity: page.pageState.introShown ? 1 : 0
        visible: opacity > 0
        enabled: page.pageState.introShown
        Behavior on opacity {
            NumberAnimation {
                duration: OverlayStyle.panelTransitionDuration
                easing.type: Easing.OutCubic
            }
        }
        onEnabledChanged: {
            if (!enabled)
                page.forceActiveFocus();
        }

        TutorialPrompt {
            objectName: "life-intro"
            anchors.fill: parent
            visible: introLayer.enabled || introLayer.visible
            anchored: false
            title: page.pageState.introTitle
            message: page.pageState.introText
            hasNext: true
            nextLabel: "Start"
            onSkip: page.pageState.closeGuide()
            onNext: page.pageState.nextLesson()
        }
    }

    LifeMenu {
        id: speedMenu
        objectName: "life-speed-menu"
        anchors.fill: parent
        items: page.pageState.speedItems
        menuWidth: 120
        onChosen: index => page.pageState.chooseSpeed(index)
    }
    LifeMenu {
        id: evolutionMenu
        objectName: "life-evolution-menu"
        anchors.fill: parent
        items: page.pageState.evolutionItems
        menuWidth: 120
        onChosen: index => page.pageState.chooseEvolution(index)
    }
    LifeMenu {
        id: brushMenu
        objectName: "life-brush-menu"
        anchors.fill: parent
        items: page.pageState.brushItems
        checkedIndex: page.pageState.brush
        itemHeight: 48
        menuWidth: 180
        onChosen: index => page.pageState.chooseBrush(index)
    }
    LifeMenu {
        id: randomMenu
        objectName: "life-random-menu"
        anchors.fill: parent
        items: ["Randomize"]
        menuWidth: 150
        onChosen: page.pageState._randomize()
    }
    LifeMenu {
        id: scaleMenu
        objectName: "life-scale-menu"
        anchors.fill: parent
        items: page.pageState.scaleItems
        checkedIndex: page.pageState.scale
        itemHeight: 48
        menuWidth: 180
        onChosen: index => page.pageState._selectScale(index)
    }

    LifeSpeedDialog {
        objectName: "life-speed-dialog"
        anchors.fill: parent
        pageState: page.pageState
    }
    LifeCustomScaleDialog {
        objectName: "life-custom-dialog"
        anchors.fill: parent
        pageState: page.pageState
    }

    Component.onCompleted: forceActiveFocus()
}
