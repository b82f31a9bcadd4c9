pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The clock and sync menu: an in-window panel 6 below the clock button, in the page's layer
// above the frame, shown while its controller is open. It has no state: every row shows the
// snapshot and asks the view model for changes. Presses outside it close it (the controller).
Item {
    id: layer
    objectName: "clock-menu-layer"

    required property ClockMenuController menu
    required property ClockMenuModel model
    // The button it opens under, and whether the tutorial's sync lessons make it tall.
    required property Item anchorItem
    property bool tall: false

    visible: menu.open && model.connected

    Rectangle {
        id: panel
        objectName: "syncMenu"
        // Mapped again whenever the menu opens or the button or window moves; mapToItem alone
        // does not follow them.
        readonly property point below: {
            const button = layer.anchorItem;
            if (!button || !layer.menu.open)
                return Qt.point(0, 0);
            void [button.x, button.width, button.height, layer.width, layer.height];
            return button.mapToItem(layer, 0, button.height);
        }
        width: layer.menu.menuWidth(layer.width)
        height: Math.min(content.implicitHeight + 24,
                         layer.menu.menuMaxHeight(layer.height, layer.tall))
        x: Math.max(0, Math.min(below.x, layer.width - width - 16))
        y: below.y + 6
        radius: 8
        color: Theme.dialogSurface
        border.color: Theme.outline
        clip: true

        Component.onCompleted: layer.menu.menu = panel
        Component.onDestruction: {
            if (layer.menu.menu === panel)
                layer.menu.menu = null;
        }

        Flickable {
            id: scroll
            objectName: "clock-menu-scroll"
            anchors.fill: parent
            anchors.margins: 12
            contentWidth: width
            contentHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            SettingsBlock {
                id: content
                objectName: "clock-menu-content"
                width: scroll.width
                title: "SYNC"

                SnapshotComboBox {
                    objectName: "clock-source"
                    Layout.fillWidth: true
                    model: layer.model.sourceNames
                    snapshotIndex: layer.model.sourceIndex
                    shownText: layer.model.sourceText
                    enabled: layer.model.writable
                    onPicked: index => layer.model.chooseSource(index)
                }

                RowLayout {
                    objectName: "clock-tempo-row"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.topMargin: 8
                    visible: layer.model.internal
                    spacing: 12
                    ThemeText {
                        Layout.fillWidth: true
                        text: "Tempo"
                        textStyle: Theme.bodyLarge
                    }
                    TempoWheel {
                        bpm: layer.model.bpm
                        editable: layer.model.writable
                        onChangeRequested: bpm => layer.model.setInternalBpm(bpm)
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.minimumHeight: 48
                    visible: layer.model.link
                    spacing: 8
                    ThemeText {
                        objectName: "link-status"
                        Layout.fillWidth: true
                        text: layer.model.linkText
                        textStyle: Theme.bodyMedium
                        wrapMode: Text.Wrap
                    }
                    PanelIconButton {
                        objectName: "link-refresh"
                        iconName: "refresh"
                        tooltip: "Refresh Link status"
                        enabled: !layer.model.busy
                        onClicked: layer.model.refreshLinkStatus()
                    }
                }
                IconTextButton {
                    objectName: "link-wifi-settings"
                    Layout.alignment: Qt.AlignLeft
                    Layout.leftMargin: 8
                    visible: layer.model.link
                    iconName: "wifi"
                    text: "Wi-Fi Settings"
                    enabled: !layer.model.busy
                    onClicked: layer.model.openWifiSettings()
                }
                SwitchRow {
                    Layout.leftMargin: 16
                    visible: layer.model.link && layer.model.linkSnapShown
                    label: "Snap to 1 bar"
                    subtitle: "Align Link Start/Stop to the four-beat grid."
                    key: "link-snap"
                    value: layer.model.linkSnap
                    switchEnabled: !layer.model.busy
                    onToggleRequested: on => layer.model.setLinkSnap(on)
                }

                SwitchRow {
                    Layout.topMargin: 16
                    label: "Clock OUT"
                    key: "midi-output-8"
                    value: layer.model.clockOut
                    switchEnabled: layer.model.writable
                    onToggleRequested: on => layer.model.setClockOut(on)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.minimumHeight: 48
                    visible: layer.model.ratioShown
                    spacing: 12
                    ThemeText {
                        Layout.fillWidth: true
                        text: "Clock OUT ratio"
                        textStyle: Theme.bodyLarge
                    }
                    SnapshotComboBox {
                        objectName: "clock-out-ratio"
                        Layout.preferredWidth: 120
                        model: layer.model.ratioLabels
                        snapshotIndex: layer.model.ratioIndex
                        shownText: layer.model.ratioHint
                        enabled: !layer.model.busy
                        onPicked: index => layer.model.chooseRatio(index)
                    }
                }

                SwitchRow {
                    Layout.topMargin: 16
                    label: "Send clock to MIDI outputs"
                    subtitle: layer.model.midiClockOutSubtitle
                    key: "midi-clock-out"
                    value: layer.model.midiClockOut
                    switchEnabled: layer.model.midiClockOutEnabled
                    onToggleRequested: on => layer.model.setMidiClockOut(on)
                }
            }
        }
    }
}
