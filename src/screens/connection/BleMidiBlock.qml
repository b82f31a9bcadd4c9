import QtQuick
import QtQuick.Layouts
import Vesk

// The BLE MIDI block of the Device section: the role panel once the module's BLE MIDI state is
// known, and the latency choice while BLE MIDI is an input or the clock source.
SettingsBlock {
    id: block
    objectName: "ble-midi-block"

    required property BleMidiSettingsModel model

    visible: model.blockShown
    title: model.title

    BleMidiSettings {
        Layout.fillWidth: true
        visible: block.model.panelShown
        model: block.model
    }
    ThemeText {
        objectName: "ble-midi-sends-only"
        Layout.fillWidth: true
        visible: block.model.onlySendsShown
        text: "This device only sends MIDI."
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.minimumHeight: 48
        visible: block.model.latencyShown
        spacing: 12
        ThemeText {
            text: "Latency"
            textStyle: Theme.bodyLarge
        }
        SnapshotComboBox {
            objectName: "ble-midi-latency"
            Layout.fillWidth: true
            model: block.model.latencyLabels
            snapshotIndex: block.model.latencyIndex
            shownText: block.model.latencyText
            enabled: block.model.latencyEnabled
            onPicked: index => block.model.chooseLatency(index)
        }
    }
}
