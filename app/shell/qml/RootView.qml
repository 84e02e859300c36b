import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui

// The window's content by session phase: a progress indicator while
// launching, the sign-in screen in the sign-in phases, the signed-in main
// window otherwise. The signed-in content is built anew when its identity
// (user, tenant, role view, school) changes.
Item {
    id: rootView
    required property QtObject app
    readonly property QtObject root: app.root

    Component.onCompleted: {
        root.viewShown()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The notice that nothing is kept (no keyring) shows only then: it
        // is made when it has a text, not with every window.
        Loader {
            Layout.fillWidth: true
            active: rootView.root.volatileNotice.length > 0
            sourceComponent: Rectangle {
                objectName: "volatileNotice"
                implicitHeight: noticeText.implicitHeight + 16
                color: Theme.dark ? "#4a3b12" : "#fff4d6"
                T.Label {
                    id: noticeText
                    anchors.fill: parent
                    anchors.margins: 8
                    text: rootView.root.volatileNotice
                    wrapMode: Text.WordWrap
                    color: Theme.text
                    font.pixelSize: Theme.bodySize
                }
            }
        }

        Loader {
            id: phaseContent
            objectName: "phaseContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: {
                switch (rootView.root.phase) {
                case "launching": return launching
                case "signedIn": return signedIn
                default: return signIn
                }
            }
        }
    }

    readonly property string identity: root.identity
    onIdentityChanged: {
        if (rootView.root.phase === "signedIn") {
            phaseContent.active = false
            phaseContent.active = true
        }
    }

    // The session stored at the last run is usually restored within the
    // window's first frames: the indicator (and its file) comes only when
    // the launch lasts, off the GUI thread's way, and never when the
    // restore ends first.
    Component {
        id: launching
        Loader {
            id: launchingContent
            objectName: "launchingContent"
            asynchronous: true
            active: false
            source: "qrc:/Corvane/Shell/LaunchingView.qml"
            Timer {
                interval: 150
                running: true
                onTriggered: launchingContent.active = true
            }
        }
    }

    Component {
        id: signIn
        Loader {
            objectName: "signInContent"
            // The sign-in screen takes its model as a required property.
            Component.onCompleted: {
                if (rootView.root.signInSource.toString().length > 0 && rootView.app.login)
                    setSource(rootView.root.signInSource, { login: rootView.app.login })
                else
                    setSource("qrc:/Corvane/Shell/SignedOutPlaceholder.qml")
            }
        }
    }

    Component {
        id: signedIn
        Loader {
            objectName: "signedInContent"
            readonly property url custom: rootView.root.mainSource
            onCustomChanged: load()
            Component.onCompleted: load()
            // The window gets the app model as it is made, so its parts
            // see the workspace when they complete; set after the making,
            // they first made the start screen and then replaced it.
            function load() {
                if (custom.toString().length > 0)
                    source = custom
                else if (status === Loader.Null)
                    setSource("qrc:/Corvane/Shell/MainWindow.qml", { app: rootView.app })
            }
            onLoaded: if (item && item.hasOwnProperty("app") && item.app !== rootView.app) item.app = rootView.app
        }
    }
}
