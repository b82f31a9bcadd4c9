import QtQuick
import QtQuick.Layouts
import Vesk

// The Device section: what the module is, its Wi-Fi, BLE MIDI and USB role, calibration, the
// tutorial and the firmware update, in this order.
ColumnLayout {
    id: deviceRoot

    required property ConnectionPageState pageState
    required property ConnectionViewModel viewModel
    readonly property DeviceSectionModel model: pageState.deviceSection

    spacing: 16

    SettingsBlock {
        objectName: "deviceInfo"
        Layout.fillWidth: true
        title: "INFORMATION"
        InfoRow {
            objectName: "info-model"
            label: "Model"
            value: deviceRoot.model.model
        }
        InfoRow {
            objectName: "info-control"
            label: "Control"
            value: deviceRoot.model.controlVersion
        }
        InfoRow {
            objectName: "info-firmware"
            label: "Firmware"
            value: deviceRoot.model.firmwareVersion
        }
    }

    SettingsBlock {
        objectName: "wifi"
        Layout.fillWidth: true
        visible: deviceRoot.model.wifiShown
        title: "WI-FI"
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ThemeText {
                objectName: "wifi-status"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: deviceRoot.model.wifiStatus
                textStyle: Theme.bodyLarge
            }
            Row {
                id: wifiButtons
                spacing: 8
                PanelIconButton {
                    objectName: "wifi-refresh"
                    iconName: "refresh"
                    tooltip: "Refresh Wi-Fi status"
                    enabled: deviceRoot.model.wifiRefreshEnabled
                    onClicked: deviceRoot.model.refreshWifi()
                }
                PanelIconButton {
                    objectName: "wifi-disconnect"
                    visible: deviceRoot.model.wifiOnline
                    iconName: "link_off"
                    tint: Theme.deleteRed
                    tooltip: "Disconnect Wi-Fi"
                    enabled: deviceRoot.model.wifiDisconnectEnabled
                    onClicked: deviceRoot.model.disconnectWifi()
                }
                PanelIconButton {
                    objectName: "wifi-setup"
                    visible: !deviceRoot.model.wifiOnline
                    iconName: "settings"
                    tint: "#183353"
                    tooltip: "Set up Wi-Fi"
                    enabled: deviceRoot.model.wifiRefreshEnabled
                    onClicked: deviceRoot.pageState.wifi()
                }
            }
        }
    }

    BleMidiBlock {
        Layout.fillWidth: true
        model: deviceRoot.pageState.bleMidiSettings
    }

    SettingsBlock {
        objectName: "usbRole"
        Layout.fillWidth: true
        title: "USB ROLE"
        ThemeText {
            objectName: "usb-role-old-firmware"
            Layout.fillWidth: true
            visible: !deviceRoot.model.usbRoleChoice
            text: deviceRoot.model.usbRoleText
            wrapMode: Text.Wrap
        }
        SnapshotComboBox {
            objectName: "usb-role"
            Layout.fillWidth: true
            visible: deviceRoot.model.usbRoleChoice
            model: deviceRoot.model.usbRoleLabels
            snapshotIndex: deviceRoot.model.usbRoleIndex
            shownText: deviceRoot.model.usbRoleText
            enabled: deviceRoot.model.usbRoleEnabled
            Accessible.name: "Select USB role"
            onPicked: index => deviceRoot.pageState.confirmUsbRole(deviceRoot.model.usbRoleValue(index))
        }
        ThemeText {
            objectName: "usb-device-line"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: text.length > 0
            text: deviceRoot.model.usbDeviceLine
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
    }

    SettingsChevronRow {
        objectName: "cv-calibration"
        title: "Calibration"
        enabled: deviceRoot.model.calibrationEnabled
        onClicked: deviceRoot.pageState.openCvCalibration()
    }

    SettingsChevronRow {
        objectName: "tutorial-row"
        title: "Tutorial"
        onClicked: deviceRoot.pageState.showTutorial()
    }

    SettingsBlock {
        objectName: "firmware"
        Layout.fillWidth: true
        title: "Firmware Update"
        ThemeText {
            objectName: "firmware-status"
            Layout.fillWidth: true
            visible: text.length > 0
            text: deviceRoot.model.firmwareStatus
            wrapMode: Text.Wrap
        }
        ActionButton {
            objectName: "check-for-update"
            Layout.topMargin: 16
            visible: !deviceRoot.model.firmwareInProgress
            text: "Check for Update"
            enabled: deviceRoot.model.checkEnabled
            onClicked: deviceRoot.pageState.checkRelease()
        }
    }
}
