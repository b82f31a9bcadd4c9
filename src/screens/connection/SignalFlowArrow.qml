import QtQuick
import QtQuick.Layouts
import Vesk

// The arrow between two columns of the signal-flow dialog: forward across, down when stacked.
MaterialIcon {
    property bool across: true

    Layout.alignment: Qt.AlignCenter
    implicitWidth: 24
    implicitHeight: 24
    name: across ? "arrow_forward" : "arrow_downward"
    color: Theme.onSurfaceVariant
}
