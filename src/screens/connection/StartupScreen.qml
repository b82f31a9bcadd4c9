import QtQuick
import QtQuick.Controls
import Vesk

// Covers the page until the 3D model has loaded: the loading dots, or the failure with a retry.
Rectangle {
    id: root
    objectName: "startup-screen"

    required property ConnectionPageState pageState

    color: Theme.background
    Behavior on color {
        ColorAnimation { duration: Theme.colorChangeDuration }
    }

    // Nothing behind it takes input while it shows.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    RefreshIndicatorDots {
        objectName: "startupDots"
        anchors.centerIn: parent
        visible: !root.pageState.loadFailed
        loading: true
    }

    Column {
        objectName: "startupFailure"
        anchors.centerIn: parent
        spacing: 8
        visible: root.pageState.loadFailed

        ThemeText {
            objectName: "startupFailureText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Could not load the 3D model."
            textStyle: Theme.bodyLarge
        }

        Button {
            objectName: "startupRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: "Try again"
            font: Theme.labelLarge.font
            onClicked: root.pageState.retryModelLoad()
        }
    }
}
