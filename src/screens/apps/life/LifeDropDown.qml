import QtQuick
import Vesk

// A one-line text button with a trailing drop-down arrow; the page opens its menu.
CompactButton {
    id: root

    contentItem: Row {
        spacing: 2
        ThemeText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 220)
            text: root.text
            textStyle: Theme.labelLarge
            color: Theme.primary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "arrow_drop_down"
            color: Theme.primary
        }
    }
}
