import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vesk

// A tool tip of outside text (preset names): plain text, never markup.
InterfaceToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: tip.Material.foreground
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
