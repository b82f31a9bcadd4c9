import QtQuick
import QtQuick.Controls
import Vesk

// A full-screen three-page tutorial: a prompt page, then two artwork pages. The owner keeps
// the page and rebuilds with the index showPage asks for; 3 means the tutorial is done.
FocusScope {
    id: root

    property Component artwork: null
    property string artworkLabel: ""
    property string body: ""
    property var closeAction: null
    property var showPage: null
    property int page: 0
    property string title: ""
    // Insets of the screen's safe area; the top one is not respected.
    property real safeLeft: 0
    property real safeRight: 0
    property real safeBottom: 0

    focus: true
    Component.onCompleted: forceActiveFocus()
    onVisibleChanged: if (visible) forceActiveFocus()

    function requestPage(index) {
        if (root.showPage)
            root.showPage(index);
    }

    Keys.onPressed: event => {
        if (GuidePrompts.isDismissKey(event.key, event.modifiers)) {
            event.accepted = true;
            if (root.closeAction)
                root.closeAction();
        } else if (event.key === Qt.Key_Left) {
            event.accepted = true;
            requestPage(GuidePrompts.pagerPreviousPage(root.page));
        } else if (event.key === Qt.Key_Right) {
            event.accepted = true;
            requestPage(GuidePrompts.pagerNextPage(root.page));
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
        Accessible.onPressAction: root.requestPage(GuidePrompts.pagerNextPage(root.page))

        MouseArea {
            objectName: "tutorialPagerBarrierArea"
            anchors.fill: parent
            onClicked: root.requestPage(GuidePrompts.pagerNextPage(root.page))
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
            dismissAction: root.closeAction
            content: Component {
                ThemeText {
                    objectName: "tutorialPagerBody"
                    text: root.body
                    wrapMode: Text.Wrap
                }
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
