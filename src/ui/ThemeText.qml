import QtQuick
import Vesk

// Text in one of the theme's styles, with its line height, as plain text unless told otherwise.
Text {
    property var textStyle: Theme.bodyMedium

    font: textStyle.font
    lineHeightMode: textStyle.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: textStyle.lineHeight > 0 ? textStyle.lineSpacing : 1
    color: Theme.onSurface
    textFormat: Text.PlainText
}
