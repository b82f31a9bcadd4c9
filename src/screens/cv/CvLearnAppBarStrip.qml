import QtQuick
import Vesk

// The barrier over the app bar while a learn guide shows: its actions are out of reach. Its
// component is declared here for the same reason as the overlay's (CvLearnOverlayLayer).
PanelTransition {
    id: strip

    property bool blocking: false

    child: blocking ? barrierComponent : null

    Component {
        id: barrierComponent
        Rectangle {
            objectName: "cv-learn-app-bar-barrier"
            color: OverlayStyle.modalBarrierColor
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
            }
        }
    }
}
