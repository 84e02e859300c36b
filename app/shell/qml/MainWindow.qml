import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The signed-in main window: the sidebar, and beside it the update card
// over the detail screen, the notice banner over the bottom edge and the
// first-run onboarding sheet.
Rectangle {
    id: mainWindow
    objectName: "signedInMainWindow"
    property QtObject app
    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        UpdateCard {
            Layout.fillWidth: true
            updater: mainWindow.app ? mainWindow.app.updater : null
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
            onWorkspaceChanged: reload()
            Component.onCompleted: reload()
            function reload() {
                if (workspace)
                    setSource("qrc:/Corvane/Workspace/WorkspaceView.qml", {
                        "workspace": workspace,
                        "chatScreens": mainWindow.app.chatScreens,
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

    NoticeBanner {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        notice: mainWindow.app ? mainWindow.app.notice : null
    }

    // Made only while it shows (the first run), with its folder dialog.
    Loader {
        objectName: "onboardingLoader"
        anchors.fill: parent
        active: mainWindow.app !== null && mainWindow.app.onboarding !== null && mainWindow.app.onboarding.visible
        sourceComponent: Item {
            OnboardingSheet {
                objectName: "onboardingSheet"
                model: mainWindow.app.onboarding
            }
        }
    }
}
