pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The clock and sync menu: an in-window panel 6 below the clock button, in the page's layer
// above the frame, shown while its controller is open. It has no state: every row shows the
// snapshot and asks the view model for changes. Presses outside it close it (the controller).
Item {
    id: menuLayer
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
            const button = menuLayer.anchorItem;
            if (!button || !menuLayer.menu.open)
                return Qt.point(0, 0);
            void [button.x, button.width, button.height, menuLayer.width, menuLayer.height];
            return button.mapToItem(menuLayer, 0, button.height);
        }
        width: menuLayer.menu.menuWidth(menuLayer.width)
        height: Math.min(content.implicitHeight + 24,
                         menuLayer.menu.menuMaxHeight(menuLayer.height, menuLayer.tall))
        x: Math.max(0, Math.min(below.x, menuLayer.width - width - 16))
        y: below.y + 6
        radius: 8
        color: Theme.dialogSurface
        border.color: Theme.outline
        clip: true

        Component.onCompleted: menuLayer.menu.menu = panel
        Component.onDestruction: {
            if (menuLayer.menu.menu === panel)
                menuLayer.menu.menu = null;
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
                    model: menuLayer.model.sourceNames
                    snapshotIndex: menuLayer.model.sourceIndex
                    shownText: menuLayer.model.sourceText
                    enabled: menuLayer.model.writable
                    onPicked: index => menuLayer.model.chooseSource(index)
                }

                RowLayout {
                    objectName: "clock-tempo-row"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.topMargin: 8
                    visible: menuLayer.model.internal
                    spacing: 12
                    ThemeText {
                        Layout.fillWidth: true
                        text: "Tempo"
                        textStyle: Theme.bodyLarge
                    }
                    TempoWheel {
                        bpm: menuLayer.model.bpm
                        editable: menuLayer.model.writable
                        onChangeRequested: bpm => menuLayer.model.setInternalBpm(bpm)
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.minimumHeight: 48
                    visible: menuLayer.model.link
                    spacing: 8
                    ThemeText {
                        objectName: "link-status"
                        Layout.fillWidth: true
                        text: menuLayer.model.linkText
                        textStyle: Theme.bodyMedium
                        wrapMode: Text.Wrap
                    }
                    PanelIconButton {
                        objectName: "link-refresh"
                        iconName: "refresh"
                        tooltip: "Refresh Link status"
                        enabled: !menuLayer.model.busy
                        onClicked: menuLayer.model.refreshLinkStatus()
                    }
                }
                IconTextButton {
                    objectName: "link-wifi-settings"
                    Layout.alignment: Qt.AlignLeft
                    Layout.leftMargin: 8
                    visible: menuLayer.model.link
                    iconName: "wifi"
                    text: "Wi-Fi Settings"
                    enabled: !menuLayer.model.busy
                    onClicked: menuLayer.model.openWifiSettings()
                }
                SwitchRow {
                    Layout.leftMargin: 16
                    visible: menuLayer.model.link && menuLayer.model.linkSnapShown
                    label: "Snap to 1 bar"
                    subtitle: "Align Link Start/Stop to the four-beat grid."
                    key: "link-snap"
                    value: menuLayer.model.linkSnap
                    switchEnabled: !menuLayer.model.busy
                    onToggleRequested: on => menuLayer.model.setLinkSnap(on)
                }

                SwitchRow {
                    Layout.topMargin: 16
                    label: "Clock OUT"
                    key: "midi-output-8"
                    value: menuLayer.model.clockOut
                    switchEnabled: menuLayer.model.writable
                    onToggleRequested: on => menuLayer.model.setClockOut(on)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.minimumHeight: 48
                    visible: menuLayer.model.ratioShown
                    spacing: 12
                    ThemeText {
                        Layout.fillWidth: true
                        text: "Clock OUT ratio"
                        textStyle: Theme.bodyLarge
                    }
                    SnapshotComboBox {
                        objectName: "clock-out-ratio"
                        Layout.preferredWidth: 120
                        model: menuLayer.model.ratioLabels
                        snapshotIndex: menuLayer.model.ratioIndex
                        shownText: menuLayer.model.ratioHint
                        enabled: !menuLayer.model.busy
                        onPicked: index => menuLayer.model.chooseRatio(index)
                    }
                }

                SwitchRow {
                    Layout.topMargin: 16
                    label: "Send clock to MIDI outputs"
                    subtitle: menuLayer.model.midiClockOutSubtitle
                    key: "midi-clock-out"
                    value: menuLayer.model.midiClockOut
                    switchEnabled: menuLayer.model.midiClockOutEnabled
                    onToggleRequested: on => menuLayer.model.setMidiClockOut(on)
                }
            }
        }
    }
}
