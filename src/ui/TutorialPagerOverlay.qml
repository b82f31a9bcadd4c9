import QtQuick
import Vesk

// A full-screen three-page tutorial: a prompt page, then two artwork pages. The owner keeps
// the page and sets the index that `showPage` asks for; 3 means the tutorial is done.
FocusScope {
    id: root

    property Component artwork: null
    property string artworkLabel: ""
    property string body: ""
    property int page: 0
    property string title: ""
    // Insets of the screen's safe area; the top one is not respected.
    property real safeLeft: 0
    property real safeRight: 0
    property real safeBottom: 0

    // Escape closes the tutorial.
    signal close()
    // Asks the owner to show page `index`.
    signal showPage(int index)

    focus: true
    Component.onCompleted: forceActiveFocus()
    onVisibleChanged: if (visible) forceActiveFocus()

    Keys.onPressed: event => {
        if (GuidePrompts.isDismissKey(event.key, event.modifiers)) {
            event.accepted = true;
            root.close();
        } else if (event.key === Qt.Key_Left) {
            event.accepted = true;
            root.showPage(GuidePrompts.pagerPreviousPage(root.page));
        } else if (event.key === Qt.Key_Right) {
            event.accepted = true;
            root.showPage(GuidePrompts.pagerNextPage(root.page));
        }
    }

    Rectangle {
        id: barrier
        objectName: "tutorialPagerBarrier"
        anchors.fill: parent
        color: GuidePrompts.pagerBarrierOpaque(root.page)
               ? OverlayStyle.opaqueBarrierOver(Theme.background) : OverlayStyle.modalBarrierColor

        Accessible.role: Accessible.Button
        Accessible.name: GuidePrompts.pagerBarrierLabel(root.page)
        Accessible.description: GuidePrompts.pagerBarrierHint(root.page)
        Accessible.onPressAction: root.showPage(GuidePrompts.pagerNextPage(root.page))

        MouseArea {
            objectName: "tutorialPagerBarrierArea"
            anchors.fill: parent
            // It takes the hover too: no tool tip of the page shows through it.
            hoverEnabled: true
            onClicked: root.showPage(GuidePrompts.pagerNextPage(root.page))
        }
    }

    Item {
        id: safeArea
        anchors.fill: parent
        anchors.leftMargin: root.safeLeft + GuidePrompts.pagerMargin
        anchors.rightMargin: root.safeRight + GuidePrompts.pagerMargin
        anchors.bottomMargin: root.safeBottom + GuidePrompts.pagerMargin
        anchors.topMargin: GuidePrompts.pagerMargin

        GuidePrompt {
            id: prompt
            objectName: "tutorialPagerPrompt"
            visible: root.page === 0
            compact: true
            width: Math.min(GuidePrompts.pagerCardWidth, safeArea.width)
            height: Math.min(implicitHeight, safeArea.height)
            anchors.centerIn: parent
            title: root.title
            dismissible: true
            onDismiss: root.close()
            content: Component {
                ThemeText {
                    objectName: "tutorialPagerBody"
                    wrapMode: Text.Wrap
                }
            }

            Binding {
                target: prompt.contentItem
                property: "text"
                value: root.body
                when: prompt.contentItem !== null
            }
        }

        Item {
            id: artworkFrame
            objectName: "tutorialPagerArtwork"
            visible: root.page > 0
            anchors.centerIn: parent
            width: Math.min(artworkLoader.implicitWidth, safeArea.width)
            height: Math.min(artworkLoader.implicitHeight, safeArea.height)

            Accessible.role: Accessible.Graphic
            Accessible.name: root.artworkLabel

            // Taps on the artwork stay here instead of paging.
            MouseArea {
                anchors.fill: parent
            }

            Loader {
                id: artworkLoader
                anchors.fill: parent
                active: root.page > 0 && root.artwork !== null
                sourceComponent: root.artwork
            }
        }
    }
}
