import QtQuick
import QtQuick.Controls
import Vesk

// A dialog of the Flute page in the window's overlay, drawn at the interface's factor of its
// owner and centred by its drawn size. With a close label its title row has a close button.
Dialog {
    id: dialog

    required property Item owner
    property real dialogWidth: 400
    property string closeLabel: ""

    // The overlay is outside the interface's scale.
    readonly property real interfaceScale: {
        let factor = 1;
        for (let item = owner; item; item = item.parent)
            factor *= item.scale;
        return factor;
    }

    parent: Overlay.overlay
    x: parent ? (parent.width - width * interfaceScale) / 2 : 0
    y: parent ? (parent.height - height * interfaceScale) / 2 : 0
    scale: interfaceScale
    transformOrigin: Popup.TopLeft
    width: Math.min(dialogWidth, (parent ? parent.width / interfaceScale : dialogWidth) - 48)
    modal: true
    focus: true
    padding: 24
    topPadding: 8
    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0.0
            to: 1.0
            duration: ReducedMotion.reduced ? 0 : 150
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1.0
            to: 0.0
            duration: ReducedMotion.reduced ? 0 : 150
        }
    }

    background: Rectangle {
        color: Theme.dialogSurface
        radius: 16
    }

    header: Item {
        implicitHeight: titleText.implicitHeight + 24

        ThemeText {
            id: titleText
            anchors.left: parent.left
            anchors.right: closeButton.visible ? closeButton.left : parent.right
            anchors.bottom: parent.bottom
            leftPadding: 24
            rightPadding: 24
            text: dialog.title
            textStyle: Theme.titleLarge
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        AppIconButton {
            id: closeButton
            objectName: dialog.objectName + "-close"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: titleText.verticalCenter
            visible: dialog.closeLabel.length > 0
            iconName: "close"
            label: dialog.closeLabel
            onClicked: dialog.close()
        }
    }
}
