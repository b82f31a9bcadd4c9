import QtQuick
import Vesk

// The list of BLE MIDI devices the module found; its rows reach the panel through it.
ListView {
    required property BleMidiSettingsModel panelModel
}
