import QtQuick
import Vesk

// A panel transition of a modal layer: a dark barrier that cannot be dismissed, with the child
// centred above it.
Item {
    id: root

    property Component child: null
    property int duration: OverlayStyle.panelTransitionDuration
    // The child being shown, kept while the layer fades out.
    property Component shownChild: null

    onChildChanged: if (child) shownChild = child
    Component.onCompleted: if (child) shownChild = child

    PanelTransition {
        id: transition
        objectName: "modalPanelTransition"
        anchors.fill: parent
        duration: root.duration
        child: root.child ? modalLayer : null
    }

    // The layer is loaded by the transition, outside this file's scope: it is handed its child.
    Binding {
        target: transition.contentItem
        property: "shownChild"
        value: root.shownChild
        when: transition.contentItem !== null
    }

    Component {
        id: modalLayer

        Item {
            id: layer

            property Component shownChild: null

            Rectangle {
                objectName: "modalBarrier"
                anchors.fill: parent
                color: OverlayStyle.modalBarrierColor

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    onWheel: wheel => wheel.accepted = true
                }
            }

            Loader {
                objectName: "modalChild"
                anchors.centerIn: parent
                sourceComponent: layer.shownChild
            }
        }
    }
}
