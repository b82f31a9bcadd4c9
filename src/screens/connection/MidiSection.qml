import QtQuick
import QtQuick.Layouts
import Vesk

// The MIDI section: a switch per input and per output, the port of a USB device attached to the
// module, and the signal-flow help.
ColumnLayout {
    id: midiRoot

    required property ConnectionPageState pageState
    readonly property MidiSectionModel model: pageState.midiSection

    spacing: 16

    SettingsBlock {
        objectName: "midiInputs"
        Layout.fillWidth: true
        title: "MIDI INPUTS"
        trailing: PanelIconButton {
            objectName: "midi-signal-flow-help"
            visible: midiRoot.model.signalFlowShown
            iconName: "help_outline"
            tooltip: "Show MIDI Signal Flow"
            onClicked: midiRoot.pageState.openSignalFlow()
        }

        ThemeText {
            objectName: "midi-inputs-old-firmware"
            Layout.fillWidth: true
            visible: midiRoot.model.oldFirmware
            text: "Update firmware to configure multiple inputs."
            wrapMode: Text.Wrap
        }
        SwitchRow {
            label: midiRoot.model.inputRows[0].label
            key: midiRoot.model.inputRows[0].key
            value: midiRoot.model.inputRows[0].checked
            switchEnabled: midiRoot.model.inputRows[0].enabled
            onToggleRequested: on => midiRoot.model.setInput(midiRoot.model.inputRows[0].bit, on)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.minimumHeight: 48
            visible: midiRoot.model.usbPortShown
            spacing: 12
            ThemeText {
                text: "MIDI port"
                textStyle: Theme.bodyLarge
            }
            SnapshotComboBox {
                objectName: "usb-midi-port"
                Layout.fillWidth: true
                model: midiRoot.model.usbPortNames
                snapshotIndex: midiRoot.model.usbPortIndex
                shownText: midiRoot.model.usbPortText
                enabled: midiRoot.model.usbPortEnabled
                onPicked: index => midiRoot.model.chooseUsbPort(index)
            }
        }
        SwitchRow {
            label: midiRoot.model.inputRows[1].label
            key: midiRoot.model.inputRows[1].key
            value: midiRoot.model.inputRows[1].checked
            switchEnabled: midiRoot.model.inputRows[1].enabled
            onToggleRequested: on => midiRoot.model.setInput(midiRoot.model.inputRows[1].bit, on)
        }
        SwitchRow {
            label: midiRoot.model.inputRows[2].label
            key: midiRoot.model.inputRows[2].key
            value: midiRoot.model.inputRows[2].checked
            switchEnabled: midiRoot.model.inputRows[2].enabled
            onToggleRequested: on => midiRoot.model.setInput(midiRoot.model.inputRows[2].bit, on)
        }
    }

    SettingsBlock {
        objectName: "midiOutputs"
        Layout.fillWidth: true
        title: "MIDI OUTPUTS"

        SwitchRow {
            visible: midiRoot.model.outputRows[0].shown
            label: midiRoot.model.outputRows[0].label
            subtitle: midiRoot.model.outputRows[0].subtitle
            key: midiRoot.model.outputRows[0].key
            value: midiRoot.model.outputRows[0].checked
            switchEnabled: midiRoot.model.outputRows[0].enabled
            onToggleRequested: on => midiRoot.model.setOutput(midiRoot.model.outputRows[0].bit, on)
        }
        SwitchRow {
            visible: midiRoot.model.outputRows[1].shown
            label: midiRoot.model.outputRows[1].label
            subtitle: midiRoot.model.outputRows[1].subtitle
            key: midiRoot.model.outputRows[1].key
            value: midiRoot.model.outputRows[1].checked
            switchEnabled: midiRoot.model.outputRows[1].enabled
            onToggleRequested: on => midiRoot.model.setOutput(midiRoot.model.outputRows[1].bit, on)
        }
        SwitchRow {
            visible: midiRoot.model.outputRows[2].shown
            label: midiRoot.model.outputRows[2].label
            subtitle: midiRoot.model.outputRows[2].subtitle
            key: midiRoot.model.outputRows[2].key
            value: midiRoot.model.outputRows[2].checked
            switchEnabled: midiRoot.model.outputRows[2].enabled
            onToggleRequested: on => midiRoot.model.setOutput(midiRoot.model.outputRows[2].bit, on)
        }
    }
}
