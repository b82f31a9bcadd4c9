import QtQuick
import Vesk

// Text in one of the theme's styles, with its line height, as plain text unless told otherwise.
// The style's line height is a multiple of the font size in use, so a text that changes its
// font's size keeps lines apart.
Text {
    property var textStyle: Theme.bodyMedium

    font: textStyle.font
    lineHeightMode: textStyle.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: textStyle.lineHeight > 0 ? textStyle.lineHeight * font.pixelSize : 1
    color: Theme.onSurface
    textFormat: Text.PlainText
}
