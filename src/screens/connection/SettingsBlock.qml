import QtQuick
import QtQuick.Layouts
import Vesk

// A titled block of a settings section: the title (a header), an optional trailing item at the
// end of its line, and the children below it. A block that carries an anchor has the anchor's
// name as objectName, so a section switch can bring it into view.
ColumnLayout {
    id: block

    property string title: ""
    property alias trailing: trailingHolder.data
    default property alias content: body.data

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.minimumHeight: trailingHolder.implicitHeight
        ThemeText {
            objectName: block.objectName + "-title"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: block.title
            textStyle: Theme.titleSmall
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item {
            id: trailingHolder
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            visible: children.length > 0
        }
    }

    ColumnLayout {
        id: body
        Layout.fillWidth: true
        Layout.topMargin: visibleChildren.length > 0 ? 8 : 0
        spacing: 0
    }
}
