pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// "Speed" with the multiplier menu, or the typed multiplier while editing. A tap opens the menu
// once the double-click interval has passed without a second tap; a double tap edits.
Row {
    id: root

    required property SketchSpeedControl control
    readonly property Item field: input

    spacing: 8

    // Ends typing as a tap outside the field does.
    function leave() {
        root.control.finish(input.text, true);
    }

    ThemeText {
        anchors.verticalCenter: parent.verticalCenter
        text: "Speed"
        textStyle: Theme.labelLarge
    }

    Button {
        id: menuButton
        objectName: "sketch-speed"
        visible: !root.control.editing
        flat: true
        leftPadding: 6
        rightPadding: 6
        topPadding: 4
        bottomPadding: 4
        topInset: 0
        bottomInset: 0
        implicitHeight: Math.max(36, implicitContentHeight + topPadding + bottomPadding)
        Accessible.name: "Speed " + root.control.buttonText
        contentItem: Row {
            spacing: 2
            ThemeText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.control.buttonText
                textStyle: Theme.labelLarge
            }
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: "arrow_drop_down"
                color: Theme.onSurface
            }
        }

        // Qt 6.4's TapHandler cannot tell a single tap from the first of two.
        Timer {
            id: singleTap
            interval: root.control.doubleTapInterval
            onTriggered: root.control.toggleMenu()
        }
        onClicked: {
            if (singleTap.running) {
                singleTap.stop();
                root.control.edit();
                input.forceActiveFocus();
            } else {
                singleTap.start();
            }
        }

        // A press outside it only closes it: the tracks under it never see it.
        PopupDismissal {
            popup: menu
        }
        Popup {
            id: menu
            objectName: "sketch-speed-menu"
            y: menuButton.height
            padding: 4
            // It takes the keys, so that Escape closes it.
            focus: true
            // The window's overlay is outside the interface's scale: the menu takes it itself.
            readonly property real interfaceScale: {
                let factor = 1;
                for (let item = menuButton; item; item = item.parent)
                    factor *= item.scale;
                return factor;
            }
            scale: interfaceScale
            transformOrigin: Popup.TopLeft
            // The style's grow and shrink, about the interface's factor instead of 1.
            enter: Transition {
                NumberAnimation {
                    property: "scale"
                    from: 0.9 * menu.interfaceScale
                    easing.type: Easing.OutQuint
                    duration: 220
                }
                NumberAnimation {
                    property: "opacity"
                    from: 0.0
                    to: 1.0
                    easing.type: Easing.OutCubic
                    duration: 150
                }
            }
            exit: Transition {
                NumberAnimation {
                    property: "scale"
                    to: 0.9 * menu.interfaceScale
                    easing.type: Easing.OutQuint
                    duration: 220
                }
                NumberAnimation {
                    property: "opacity"
                    from: 1.0
                    to: 0.0
                    easing.type: Easing.OutCubic
                    duration: 150
                }
            }
            visible: root.control.menuOpen
            onClosed: root.control.closeMenu()

            contentItem: Column {
                Repeater {
                    model: root.control.presetCount()

                    ItemDelegate {
                        required property int index
                        objectName: "sketch-speed-item-" + index
                        width: 96
                        text: root.control.presetText(index)
                        font: Theme.labelLarge.font
                        onClicked: root.control.choosePreset(index)
                    }
                }
            }
        }
    }

    TextField {
        id: input
        objectName: "sketch-speed-input"
        visible: root.control.editing
        width: 64
        font: Theme.bodyMedium.font
        inputMethodHints: Qt.ImhNoPredictiveText
        EnterKey.type: Qt.EnterKeyDone
        Accessible.name: "Speed"
        onAccepted: root.control.finish(text, false)
        Keys.onEscapePressed: event => {
            event.accepted = true;
            root.control.cancel();
        }
        onVisibleChanged: {
            if (visible) {
                text = root.control.fieldText;
                selectAll();
                forceActiveFocus();
            }
        }
    }

    ThemeText {
        objectName: "sketch-speed-error"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.control.editing && root.control.invalid
        text: "Invalid speed"
        textStyle: Theme.bodySmall
        color: Theme.errorText
    }
}
