import QtQuick
import Vesk

// Shows its child with a fade (or a vertical fold with `resize`) and hides it when the child
// becomes null, keeping the outgoing content on screen until it has gone.
Item {
    id: root

    property Component child: null
    property int duration: OverlayStyle.panelTransitionDuration
    property bool resize: false
    readonly property Item contentItem: loader.item as Item
    readonly property alias transitionState: panelState

    implicitWidth: loader.item ? loader.implicitWidth : 0
    implicitHeight: loader.item ? loader.implicitHeight * (resize ? panelState.progress : 1) : 0
    clip: resize

    PanelTransitionState {
        id: panelState
        child: root.child
        duration: root.duration
    }

    Loader {
        id: loader
        objectName: "panelTransitionContent"
        active: panelState.content !== null
        sourceComponent: panelState.content
        anchors.fill: root.resize ? undefined : parent
        anchors.top: root.resize ? parent.top : undefined
        anchors.horizontalCenter: root.resize ? parent.horizontalCenter : undefined
        width: root.resize ? root.width : undefined
        opacity: root.resize ? 1 : panelState.progress
        // An outgoing panel can neither be hit, focused nor read while it goes.
        enabled: panelState.shown
        Accessible.ignored: !panelState.shown
    }
}
