import QtQuick
import Vesk

// One found module: "Vesk USB" or "Vesk BLE" (its own name is not shown) and its Connect button.
Item {
    id: row

    // deviceId, pageState and viewModel.
    required property var modelData

    objectName: modelData.deviceId
    // Inside the details' padding of 52 left and 12 right.
    width: parent ? parent.width - 64 : 0
    height: 48

    ThemeText {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.modelData.pageState.deviceTitle
        textStyle: Theme.titleSmall
    }

    ActionButton {
        objectName: "connect-" + row.modelData.deviceId
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.modelData.pageState.connectText
        enabled: !row.modelData.viewModel.busy
        onClicked: row.modelData.pageState.connectDevice(row.modelData.deviceId)
    }
}
