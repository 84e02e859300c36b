import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// The signed-in main window: the sidebar, and beside it the update card
// at the top of the detail column over the destination's screen, the
// notice banner over the bottom edge and the first-run onboarding sheet.
Rectangle {
    id: mainWindow
    objectName: "signedInMainWindow"
    property QtObject app
    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The update card over the start screen; in the workspace it sits
        // at the top of the detail column instead.
        Loader {
            objectName: "updateCardOverStart"
            Layout.fillWidth: true
            active: workspaceLoader.workspace === null
            sourceComponent: updateCardSlot
        }

        // The workspace of the signed-in user: sidebar with the chat list,
        // destinations and the detail screen. Until it exists (or without
        // a session) the start screen shows.
        Loader {
            id: workspaceLoader
            objectName: "workspaceLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            property QtObject workspace: mainWindow.app ? mainWindow.app.workspace : null
            // The first workspace is made at the completion, once the
            // column has given the loader its size: made from the binding's
            // first value, the views were made at no size and all laid out
            // again at the window's. A later one is made at once.
            property bool completed: false
            onWorkspaceChanged: if (completed) reload()
            Component.onCompleted: {
                completed = true
                reload()
            }
            function reload() {
                // Made once per workspace.
                if (workspace && item && item.workspace === workspace)
                    return
                if (workspace)
                    setSource("qrc:/Corvane/Workspace/WorkspaceView.qml", {
                        "workspace": workspace,
                        "chatScreens": mainWindow.app.chatScreens,
                        "detailInset": updateCardSlot,
                        "chatSource": mainWindow.app.chatScreens ? "qrc:/Corvane/ChatScreen/ChatScreenView.qml" : ""
                    })
                else
                    sourceComponent = startScreen
            }
        }
    }

    Component {
        id: startScreen
        DetailView {}
    }

    // Made (with its file) when there is first an update to offer; kept
    // after it (hidden, taking no room, while there is none).
    Component {
        id: updateCardSlot
        Loader {
            objectName: "updateCardLoader"
            readonly property QtObject updater: mainWindow.app ? mainWindow.app.updater : null
            readonly property bool wanted: updater !== null && updater.shouldShowCard
            onWantedChanged: load()
            Component.onCompleted: load()
            function load() {
                if (wanted && status === Loader.Null)
                    setSource("qrc:/Corvane/Shell/UpdateCard.qml", { updater: updater })
            }
        }
    }

    // Made (with its file) when the first notice shows; kept after it.
    Loader {
        id: noticeBanner
        objectName: "noticeBannerLoader"
        // Above the shown composer, whose buttons it would cover, and in the
        // middle of its column.
        anchors.bottom: parent.bottom
        anchors.bottomMargin: clearance
        x: Math.max(0, columnLeft + (columnWidth - width) / 2)
        property real clearance: 0
        property real columnLeft: 0
        property real columnWidth: mainWindow.width
        readonly property QtObject notice: mainWindow.app ? mainWindow.app.notice : null
        readonly property bool wanted: notice !== null && notice.shown
        onWantedChanged: load()
        Component.onCompleted: load()
        function load() {
            if (wanted && status === Loader.Null)
                setSource("qrc:/Corvane/Shell/NoticeBanner.qml", { notice: notice })
            if (wanted) place()
        }
        function place() {
            const spot = NoticeClearance.placement(mainWindow.Window.window)
            clearance = spot.clearance
            columnLeft = spot.left - mainWindow.mapToItem(null, 0, 0).x
            columnWidth = spot.width
        }
        Connections {
            target: noticeBanner.notice
            function onChanged() { if (noticeBanner.wanted) noticeBanner.place() }
        }
        // The composer it keeps clear of may move, grow or give way to
        // another (a chat opened from the start view) while it shows.
        Timer {
            interval: 200
            repeat: true
            running: noticeBanner.wanted
            onTriggered: noticeBanner.place()
        }
    }

    // Made (with its file and its folder dialog) only while it shows: the
    // first run.
    Loader {
        id: onboarding
        objectName: "onboardingLoader"
        anchors.fill: parent
        readonly property QtObject model: mainWindow.app ? mainWindow.app.onboarding : null
        readonly property bool wanted: model !== null && model.visible
        onWantedChanged: load()
        Component.onCompleted: load()
        function load() {
            if (wanted) {
                if (status === Loader.Null)
                    setSource("qrc:/Corvane/Shell/OnboardingLayer.qml", { model: model, menus: mainWindow.app.menus })
            } else
                source = ""
        }
    }
}
