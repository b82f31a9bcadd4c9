import QtQuick
import QtQuick.Controls
import Vesk

// A tool tip drawn at the interface's scale: popups live in the window's overlay, outside the
// responsive scale, so they take its factor themselves. The owner tells whether the pointer
// rests on its control and whether the control is pressed; the tip shows below the control
// (above it when there is no room), clear of what the control sits beside, and goes at once.
ToolTip {
    id: tip

    property bool hovered: false
    property bool pressed: false

    readonly property real interfaceScale: {
        let factor = 1;
        for (let item = tip.parent; item; item = item.parent)
            factor *= item.scale;
        return factor;
    }

    readonly property ToolTipTrigger trigger: ToolTipTrigger {
        hovered: tip.hovered
        pressed: tip.pressed
    }

    visible: trigger.shown && text.length > 0
    delay: 500
    scale: interfaceScale
    transformOrigin: Popup.TopLeft
    y: parent ? parent.height + 8 : 0
    exit: null
}
