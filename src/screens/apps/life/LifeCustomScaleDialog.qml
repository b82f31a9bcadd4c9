pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// "Custom scale": the root and the eleven semitones above it as chips on a working copy of the
// degrees; Apply hands the copy over, Cancel drops it.
LifeDialog {
    id: root

    required property LifePageState pageState

    title: "Custom scale"
    visible: pageState.customDialogOpen
    contentWidth: 310
    onDismissed: pageState.cancelCustomScale()
    Keys.onEscapePressed: pageState.cancelCustomScale()
    onVisibleChanged: {
        if (visible)
            forceActiveFocus();
    }

    Column {
        width: parent.width
        spacing: 12

        ThemeText {
            text: "Semitones above the root"
            textStyle: Theme.bodyMedium
        }
        Flow {
            width: parent.width
            spacing: 6

            Rectangle {
                objectName: "life-degree-0"
                width: rootLabel.implicitWidth + 24
                height: 32
                radius: 8
                color: TrackColors.blend(Theme.primary, 0.18, Theme.dialogSurface)
                ThemeText {
                    id: rootLabel
                    anchors.centerIn: parent
                    text: "0 \u00b7 Root"
                    textStyle: Theme.labelLarge
                }
            }

            Repeater {
                model: 11

                Rectangle {
                    id: chip
                    required property int index
                    readonly property int degree: index + 1
                    readonly property bool selected: (root.pageState.customDegrees >> degree) & 1
                    objectName: "life-degree-" + degree
                    width: 44
                    height: 32
                    radius: 16
                    color: selected ? TrackColors.blend(Theme.primary, 0.3, Theme.dialogSurface)
                                    : Theme.dialogSurface
                    border.width: 1
                    border.color: selected ? Theme.primary : Theme.outline
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "+" + degree
                    Accessible.checkable: true
                    Accessible.checked: selected
                    Accessible.onToggleAction: root.pageState.toggleCustomDegree(chip.degree)

                    ThemeText {
                        anchors.centerIn: parent
                        text: "+" + chip.degree
                        textStyle: Theme.labelLarge
                    }
                    TapHandler {
                        onTapped: root.pageState.toggleCustomDegree(chip.degree)
                    }
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "life-custom-cancel"
            text: "Cancel"
            flat: true
            onClicked: root.pageState.cancelCustomScale()
        },
        Button {
            objectName: "life-custom-apply"
            text: "Apply"
            flat: true
            onClicked: root.pageState.applyCustomScale()
        }
    ]
}
