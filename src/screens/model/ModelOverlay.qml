import QtQuick
import Vesk

// One item of the 3D module view's overlay plan (a row of DeviceModelViewState.overlays),
// placed over the model area and drawn by its kind. It takes no pointer input.
Item {
    id: overlay

    property string key
    property int kind: -1
    property real itemX
    property real itemY
    property real itemWidth
    property real itemHeight
    property string text
    property string accessibleName
    property int control: -1
    property var points: []
    property int value: -1
    property bool active
    property real jackOpacity: 1

    // OverlayKind in its C++ order.
    readonly property bool isMarker: kind === 1 || kind === 5
    readonly property bool isInstruction: kind === 2
    // The bubble sizes itself within its slot and sits on the slot's line by its
    // CalloutPlacement (left, right, above, below).
    readonly property real contentWidth: isInstruction ? Math.min(bubble.implicitWidth, itemWidth)
                                                       : itemWidth
    readonly property real contentHeight: isInstruction ? bubble.implicitHeight : itemHeight

    objectName: key
    x: !isInstruction ? itemX
                      : value === 0 ? itemX + itemWidth - contentWidth
                      : value === 1 ? itemX : itemX + (itemWidth - contentWidth) / 2
    y: !isInstruction ? itemY
                      : value === 2 ? itemY - contentHeight
                      : value === 3 ? itemY : itemY - contentHeight / 2
    width: contentWidth
    height: contentHeight

    // Focus markers in the accent colour; learn markers pulse in the highlight blue.
    PortGlow {
        objectName: "overlayGlow"
        anchors.fill: parent
        visible: overlay.isMarker
        color: overlay.kind === 1 ? Theme.primary : "#2186BF"
        opacity: overlay.kind === 5 ? overlay.jackOpacity : 1
    }

    Rectangle {
        id: bubble
        anchors.fill: parent
        visible: overlay.isInstruction
        implicitWidth: instruction.implicitWidth + 8
        implicitHeight: instruction.implicitHeight + 8
        color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.94)
        Accessible.role: Accessible.StaticText
        Accessible.name: overlay.accessibleName
        Accessible.ignored: !visible

        ThemeText {
            id: instruction
            x: 4
            y: 4
            width: Math.min(implicitWidth, overlay.itemWidth - 8)
            wrapMode: Text.WordWrap
            text: overlay.isInstruction ? overlay.text : ""
            textStyle: Theme.bodyMedium
            color: "#17689A"
        }
    }

    MaterialIcon {
        anchors.fill: parent
        visible: overlay.kind === 3
        // ArrowDirection left, right, up, down; up is down turned over.
        name: overlay.value === 0 ? "arrow_back"
                                  : overlay.value === 1 ? "arrow_forward" : "arrow_downward"
        rotation: overlay.value === 2 ? 180 : 0
        color: "#17689A"
    }
}
