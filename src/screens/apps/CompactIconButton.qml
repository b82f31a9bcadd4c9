import QtQuick
import Vesk

// An icon button of a compact toolbar: the compact padding and minimum size, its own size as
// tap target.
AppIconButton {
    leftPadding: CompactAppStyle.horizontalPadding
    rightPadding: CompactAppStyle.horizontalPadding
    topPadding: CompactAppStyle.verticalPadding
    bottomPadding: CompactAppStyle.verticalPadding
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    implicitWidth: Math.max(CompactAppStyle.minimumWidth,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(CompactAppStyle.minimumHeight,
                             implicitContentHeight + topPadding + bottomPadding)
}
