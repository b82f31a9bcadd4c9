import QtQuick
import QtQuick.Controls

// A tool tip drawn at the interface's scale: popups live in the window's overlay, outside the
// responsive scale, so they take its factor themselves.
ToolTip {
    id: tip

    readonly property real interfaceScale: {
        let factor = 1;
        for (let item = tip.parent; item; item = item.parent)
            factor *= item.scale;
        return factor;
    }

    delay: 500
    scale: interfaceScale
    transformOrigin: Popup.TopLeft
}
