import QtQuick
import QtQuick.Controls
import Vesk

// What the page shows while no module is connected: the title, the last error and the three
// ways to connect; the selected method unfolds into its device list.
Flickable {
    id: chooser
    objectName: "connection-view"

    required property ConnectionPageState pageState
    required property ConnectionViewModel viewModel
    property bool wide: false

    readonly property real leftInset: wide ? 60 : 28
    readonly property real rightInset: wide ? 28 : 20

    clip: true
    contentWidth: width
    contentHeight: content.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: content
        x: chooser.leftInset
        y: Math.max(20, (chooser.height - implicitHeight) / 2)
        width: chooser.width - chooser.leftInset - chooser.rightInset

        ThemeText {
            objectName: "chooserTitle"
            width: parent.width
            text: "Connect your module via..."
            textStyle: Theme.titleLarge.resized(30)
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 20
        }

        ThemeText {
            objectName: "connectionMessage"
            width: parent.width
            visible: chooser.viewModel.message !== ""
            text: chooser.viewModel.message
            color: Theme.errorText
            wrapMode: Text.Wrap
            topPadding: 12
            bottomPadding: 12
            leftPadding: 12
            rightPadding: 12
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        ConnectionOption {
            objectName: "connection-option-" + chooser.pageState.optionKey(ConnectionPageState.Usb)
            width: parent.width
            iconName: "usb"
            title: "USB"
            subtitle: "Direct connection"
            selected: chooser.viewModel.method === "usb"
            enabled: !chooser.viewModel.busy
            onTapped: chooser.pageState.tapOption(ConnectionPageState.Usb)
        }

        ConnectionDetails {
            objectName: "connection-details-" + chooser.pageState.optionKey(ConnectionPageState.Usb)
            width: parent.width
            pageState: chooser.pageState
            viewModel: chooser.viewModel
            shown: chooser.viewModel.method === "usb"
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.outline
            opacity: 0.4
        }

        ConnectionOption {
            objectName: "connection-option-" + chooser.pageState.optionKey(ConnectionPageState.Bluetooth)
            width: parent.width
            iconName: "bluetooth"
            title: "Bluetooth"
            subtitle: "Wireless discovery"
            selected: chooser.viewModel.method === "bluetooth"
            enabled: !chooser.viewModel.busy
            onTapped: chooser.pageState.tapOption(ConnectionPageState.Bluetooth)
        }

        ConnectionDetails {
            objectName: "connection-details-" + chooser.pageState.optionKey(ConnectionPageState.Bluetooth)
            width: parent.width
            pageState: chooser.pageState
            viewModel: chooser.viewModel
            shown: chooser.viewModel.method === "bluetooth"
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.outline
            opacity: 0.4
        }

        ConnectionOption {
            objectName: "connection-option-demo"
            width: parent.width
            iconName: "science"
            title: "Don’t have a Vesk? Try it out…"
            subtitle: "Explore with a demo device"
            expandable: false
            enabled: !chooser.viewModel.busy
            onTapped: chooser.pageState.tapOption(ConnectionPageState.Demo)
        }
    }
}
