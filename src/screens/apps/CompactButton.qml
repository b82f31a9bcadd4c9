import QtQuick
import QtQuick.Controls
import Vesk

// A flat text button of a compact toolbar: the compact padding and minimum size, its own size
// as tap target; the rest as the theme's text buttons.
Button {
    flat: true
    font: Theme.labelLarge.font
    leftPadding: CompactAppStyle.horizontalPadding
    rightPadding: CompactAppStyle.horizontalPadding
    topPadding: CompactAppStyle.verticalPadding
    bottomPadding: CompactAppStyle.verticalPadding
    topInset: 0
    bottomInset: 0
    implicitWidth: Math.max(CompactAppStyle.minimumWidth,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(CompactAppStyle.minimumHeight,
                             implicitContentHeight + topPadding + bottomPadding)
    Accessible.name: text
}
