import QtQuick
import QtQuick.Controls
import Vesk

// The device list of the selected method: refresh or scan, then one row per device.
Column {
    id: details

    required property ConnectionPageState pageState
    required property ConnectionViewModel viewModel

    leftPadding: 52
    topPadding: 4
    rightPadding: 12
    bottomPadding: 10
    spacing: 0

    IconTextButton {
        objectName: "detailsAction"
        iconName: "refresh"
        enabled: details.pageState.detailsActionEnabled
        text: details.pageState.detailsActionText
        onClicked: details.pageState.runDetailsAction()
    }

    Item {
        width: 1
        height: 12
    }

    ThemeText {
        objectName: "noDeviceText"
        visible: details.viewModel.deviceIds.length === 0
        text: details.pageState.noDeviceText
        color: Theme.onSurfaceVariant
    }

    Repeater {
        model: details.viewModel.deviceIds

        Item {
            id: row
            required property string modelData

            objectName: modelData
            width: details.width - details.leftPadding - details.rightPadding
            height: 48

            ThemeText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: details.pageState.deviceTitle
                textStyle: Theme.titleSmall
            }

            ActionButton {
                objectName: "connect-" + row.modelData
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: details.pageState.connectText
                enabled: !details.viewModel.busy
                onClicked: details.pageState.connectDevice(row.modelData)
            }
        }
    }
}
