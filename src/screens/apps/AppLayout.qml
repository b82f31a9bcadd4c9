import QtQuick
import Vesk

// The frame of an app page: a top bar with the back button, the title (with an optional status
// line under it) and the tutorial button, the body below, and an optional overlay above it.
FocusScope {
    id: root

    property string title: ""
    // The page content, in the area under the bar (its items fill their parent).
    default property alias body: bodyHolder.data
    // Shown under the title when given.
    property alias statusView: statusHolder.data
    // Above the body, over its whole area.
    property alias overlay: overlayHolder.data
    readonly property bool hasStatus: statusHolder.children.length > 0
    // Object name of the tutorial button; empty for none given.
    property string tutorialKey: ""
    // Unset (undefined): the title stands at the start.
    property var centerTitle: undefined
    property bool transparentBar: false
    // The desktop has no user text scale.
    readonly property real textScale: 1
    readonly property real barHeight: hasStatus ? Math.max(35, 35 * textScale) : 35

    signal back()
    signal tutorialRequested()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: bar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: root.barHeight
        z: 2

        Rectangle {
            anchors.fill: parent
            visible: !root.transparentBar
            color: Theme.appBarBackground
        }

        AppIconButton {
            id: backButton
            objectName: "app-back"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            height: root.barHeight
            width: root.barHeight + 4
            iconName: "arrow_back"
            label: "Back"
            onClicked: root.back()
        }

        Column {
            id: titleColumn
            readonly property bool centred: root.centerTitle === true
            readonly property real sideRoom: Math.max(backButton.width + 8, tutorialButton.width + 12)
            anchors.verticalCenter: parent.verticalCenter
            x: centred ? (bar.width - width) / 2 : backButton.x + backButton.width + 8
            width: Math.max(0, centred ? bar.width - 2 * sideRoom
                                       : bar.width - x - tutorialButton.width - 12)

            ThemeText {
                objectName: "appTitle"
                width: parent.width
                horizontalAlignment: titleColumn.centred ? Text.AlignHCenter : Text.AlignLeft
                text: root.title
                textStyle: Theme.titleMedium
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.0
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Item {
                id: statusHolder
                objectName: "appStatus"
                readonly property Item child: children.length > 0 ? children[0] : null
                width: parent.width
                height: child && child.visible ? child.implicitHeight : 0
                visible: height > 0
            }
        }

        AppIconButton {
            id: tutorialButton
            objectName: root.tutorialKey.length > 0 ? root.tutorialKey : "app-tutorial"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: root.barHeight
            width: root.barHeight
            iconName: "menu_book"
            label: root.title + " tutorial"
            onClicked: root.tutorialRequested()
        }
    }

    FocusScope {
        id: bodyHolder
        objectName: "appBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        focus: true
    }

    Item {
        id: overlayHolder
        objectName: "appOverlay"
        anchors.fill: bodyHolder
        z: 1
    }
}
