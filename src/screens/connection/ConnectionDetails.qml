import QtQuick
import Vesk

// The device list of the selected method: refresh or scan, then one row per device. It
// unfolds while its method is selected.
Item {
    id: details

    required property ConnectionPageState pageState
    required property ConnectionViewModel viewModel
    required property bool shown

    clip: true
    height: shown ? column.implicitHeight : 0
    visible: height > 0
    Behavior on height {
        NumberAnimation {
            duration: Theme.shortDuration
            easing.type: Easing.OutCubic
        }
    }

    Column {
        id: column
        width: parent.width

        leftPadding: 52
        topPadding: 4
        rightPadding: 12
        bottomPadding: 10
        spacing: 0

        IconTextButton {
            objectName: details.objectName + "-action"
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
            objectName: details.objectName + "-empty"
            visible: details.viewModel.deviceIds.length === 0
            text: details.pageState.noDeviceText
            color: Theme.onSurfaceVariant
        }

        Repeater {
            // Each row gets what it needs through its model entry: a delegate cannot reach
            // this file's ids.
            model: details.pageState.deviceRows

            DeviceRow {}
        }
    }
}
