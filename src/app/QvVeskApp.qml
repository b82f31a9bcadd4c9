import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vesk

// The application's root view: its one window, in the theme, showing the connection page
// scaled to the window, with app pages pushed over it.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    required property QvVeskAppState appState

    width: 1000
    height: 700
    visible: true
    title: appState.title
    color: Theme.background
    font: Theme.applicationFont
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    // No window-wide foreground: it would reach the tooltips, which are dark with light text.

    ResponsiveScale {
        objectName: "responsiveScale"
        anchors.fill: parent

        // App pages cover the connection page, which stays alive under them. The scale sizes
        // the stack to its layout size: anchors here would put the window size back and pages
        // pushed after a resize would miss the window's right and bottom edges.
        StackView {
            id: appStack
            objectName: "appStack"
            // Pages cover the window at once; a running transition would hold input back.
            pushEnter: Transition {}
            pushExit: Transition {}
            popEnter: Transition {}
            popExit: Transition {}
            // Escape that the app page on top did not take goes back, as its back arrow.
            Keys.onEscapePressed: event => {
                event.accepted = connectionPage.pageState.appNavigator.backFromTop();
            }
            initialItem: ConnectionPage {
                id: connectionPage
                viewModel: window.appState.viewModel
                Component.onCompleted: window.appState.wireApps(connectionPage.pageState.appNavigator)
            }
        }
    }

    Connections {
        target: connectionPage.pageState.appNavigator
        // The page on top holds the keys; what it shows over itself takes them from it.
        function onPushRequested(page: url, state: AppPageState) {
            const view = appStack.push(page, {pageState: state});
            connectionPage.pageState.appNavigator.adopt(view, state);
            if (view)
                view.forceActiveFocus();
        }
        function onPopRequested() {
            appStack.pop();
            appStack.currentItem.forceActiveFocus();
        }
    }
}
