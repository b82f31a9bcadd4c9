import QtQuick
import QtQuick.Controls
import Vesk

// A text field whose label sits in it while it is empty and unfocused, and floats above the
// text once the field has the focus or holds text, so that what it asks for stays in view.
TextField {
    id: control

    property string label: ""
    readonly property bool floated: activeFocus || length > 0 || preeditText.length > 0

    // Room above the text for the floated label.
    topPadding: floatingLabel.y + floatingLabel.implicitHeight + 2
    placeholderText: floated ? "" : label
    Accessible.name: label

    ThemeText {
        id: floatingLabel
        objectName: control.objectName + "-label"
        x: control.leftPadding
        y: 2
        width: control.width - control.leftPadding - control.rightPadding
        visible: control.floated
        text: control.label
        textStyle: Theme.bodySmall
        color: control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        elide: Text.ElideRight
    }
}
