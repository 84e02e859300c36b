import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Workspace

// The signed-in window's content: the sidebar, the detail area of the
// destination, and the palette and shortcuts sheets over them.
// A control of its own, so the controls in it find the locale and hover
// setting they inherit here instead of asking every item up to the window
// (each control asks as it is made, parented and shown in the window).
T.Control {
    id: root
    objectName: "workspaceView"
    required property var workspace
    // The view of the chat destinations (the chat page and the start view)
    // and its model; the window supplies both. Without them the detail
    // area shows the destination's heading.
    property url chatSource: ""
    property var chatScreens: null
    // Shown at the top edge of the detail column, above the destination's
    // screen without covering it (the window's update card).
    property Component detailInset: null
    readonly property bool showsChatScreen: chatSource.toString().length > 0 && chatScreens !== null
                                            && (workspace.destination === "chat" || workspace.destination === "start")
    readonly property bool showsAssistants: workspace.destination === "assistants" && !workspace.waitsForClosedMode
    readonly property bool showsFiles: workspace.destination === "files" && !workspace.waitsForClosedMode
    // The file of the destination's own screen among those the one screen
    // loader below makes (each from its own area), or "" while the
    // destination shows none of them; the sections closed mode gates have
    // none while they wait.
    function screenFile() {
        switch (workspace.destination) {
        case "admin": return "qrc:/Corvane/Admin/AdminView.qml"
        case "account": return "qrc:/Corvane/Account/AccountHost.qml"
        case "history": return "qrc:/Corvane/History/HistoryHost.qml"
        case "projects": return "qrc:/Corvane/Projects/ProjectsHost.qml"
        case "news": return "qrc:/Corvane/News/NewsHost.qml"
        case "support": return "qrc:/Corvane/Support/SupportHost.qml"
        case "groups": return "qrc:/Corvane/Groups/GroupsHost.qml"
        case "groupChats": return "qrc:/Corvane/GroupChats/GroupChatsScreen.qml"
        case "aiAlerts": return "qrc:/Corvane/Monitoring/AiAlertsScreen.qml"
        case "weeklyReports": return "qrc:/Corvane/Monitoring/WeeklyReportsScreen.qml"
        case "knowledge": return workspace.waitsForClosedMode ? "" : "qrc:/Corvane/Knowledge/KnowledgeHost.qml"
        case "transcription": return workspace.waitsForClosedMode ? "" : "qrc:/Corvane/Recording/RecordingHost.qml"
        }
        return ""
    }
    // The screen is made anew when its file changes, and the weekly reports
    // also for another group; "" while there is none.
    readonly property string screenKey: {
        const file = screenFile()
        return file.length > 0 && workspace.destination === "weeklyReports" ? file + "#" + workspace.destinationPayload : file
    }
    // Makes the destination's screen, or lets it go; the screens whose
    // file declares the window's workspace get it as they are made.
    function showScreen() {
        const file = screenFile()
        const destination = workspace.destination
        if (file.length === 0)
            screenLoader.source = ""
        else if (destination === "groups" || destination === "groupChats" || destination === "aiAlerts" || destination === "weeklyReports")
            screenLoader.setSource(file, { "workspace": workspace })
        else
            screenLoader.setSource(file)
    }
    onScreenKeyChanged: showScreen()

    // Makes a loader's screen while it is active, with the properties it is
    // made with (`leaves`: lets it go when not).
    function follow(loader, url, properties, leaves) {
        if (loader.active)
            loader.setSource(url, properties)
        else if (leaves)
            loader.source = ""
    }
    // The file manager follows the window's chat screens.
    onChatScreensChanged: {
        if (!filesLoader.item) return
        filesLoader.item.storedFiles = chatScreens !== null ? chatScreens.storedFiles : null
        filesLoader.item.screens = chatScreens
    }

    // The sidebar column: 272 points wide at first, 220 to 380 by dragging
    // its divider (see its handle); a double click on the divider restores
    // the default.
    property real sidebarWidth: 272

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            objectName: "sidebar"
            workspace: root.workspace
            Layout.preferredWidth: root.sidebarWidth
            Layout.fillHeight: true
        }

        // The split's divider: dragging it sizes the sidebar column
        // between its narrowest and widest width.
        Rectangle {
            objectName: "sidebarDivider"
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.separator

            MouseArea {
                objectName: "sidebarDividerHandle"
                anchors.fill: parent
                anchors.leftMargin: -3
                anchors.rightMargin: -3
                cursorShape: Qt.SplitHCursor
                preventStealing: true
                onPositionChanged: mouse => {
                    if (!pressed)
                        return
                    const x = mapToItem(root, mouse.x, 0).x
                    root.sidebarWidth = Math.max(220, Math.min(380, x))
                }
                onDoubleClicked: root.sidebarWidth = 272
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Loader {
                objectName: "detailInset"
                Layout.fillWidth: true
                active: root.detailInset !== null
                sourceComponent: root.detailInset
            }

            Item {
                objectName: "detail"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Loader {
                    id: chatScreenLoader
                    objectName: "chatScreenLoader"
                    anchors.fill: parent
                    active: root.showsChatScreen
                    Component.onCompleted: root.follow(chatScreenLoader, root.chatSource, { "workspace": root.workspace, "screens": root.chatScreens }, false)
                    onActiveChanged: root.follow(chatScreenLoader, root.chatSource, { "workspace": root.workspace, "screens": root.chatScreens }, false)
                }

                // The assistants library, from its own area's file.
                Loader {
                    objectName: "assistantsLoader"
                    anchors.fill: parent
                    active: root.showsAssistants
                    source: active ? "qrc:/Corvane/Assistants/AssistantLibraryView.qml" : ""
                }

                // The file manager, from its own area's file. The screen
                // reads the workspace's offline flag, the window's stored
                // files (thumbnails) and its chat screens (the toolbar
                // without a chat).
                Loader {
                    id: filesLoader
                    objectName: "filesLoader"
                    anchors.fill: parent
                    active: root.showsFiles
                    Component.onCompleted: root.follow(filesLoader, "qrc:/Corvane/Files/FilesHost.qml", { "workspace": root.workspace, "storedFiles": root.chatScreens !== null ? root.chatScreens.storedFiles : null, "screens": root.chatScreens }, true)
                    onActiveChanged: root.follow(filesLoader, "qrc:/Corvane/Files/FilesHost.qml", { "workspace": root.workspace, "storedFiles": root.chatScreens !== null ? root.chatScreens.storedFiles : null, "screens": root.chatScreens }, true)
                }

                // The other destinations' screens (the administration, the
                // account, history, projects, news, support, groups, group
                // chats, the AI alerts, the weekly reports, the knowledge
                // base, the recorder), each from its own area's file (see
                // screenFile()); a screen that makes a model makes it when it
                // appears.
                Loader {
                    id: screenLoader
                    objectName: "screenLoader"
                    anchors.fill: parent
                    Component.onCompleted: if (root.screenKey.length > 0 && status === Loader.Null) root.showScreen()
                    onLoaded: if (root.workspace.destination === "admin") item.workspace = root.workspace
                }

                // A section closed mode gates waits while it is checked or not
                // allowed; the indicator is made (its file read) while it waits.
                Loader {
                    anchors.centerIn: parent
                    active: root.workspace.waitsForClosedMode
                    source: "qrc:/Corvane/Workspace/ClosedModeWaiting.qml"
                }

                // The heading of a destination without its own view yet; made
                // only while it shows.
                Loader {
                    active: !root.showsChatScreen && !root.showsAssistants && !root.showsFiles && root.screenKey.length === 0 && !root.workspace.waitsForClosedMode
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 80, 520)
                    sourceComponent: Column {
                        spacing: Theme.spacing * 2

                        T.Label {
                            objectName: "destinationTitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: root.workspace.destinationTitle
                            color: Theme.text
                            font.pixelSize: Theme.titleSize + 4
                            font.bold: true
                            wrapMode: Text.Wrap
                        }
                        T.Label {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: root.workspace.text("DESKTOP_WORKSPACE.WORKS_IN", { "folder": root.workspace.placeLabel })
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize
                        }
                        T.Label {
                            objectName: "localModelsNote"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            visible: root.workspace.destination === "start" && text.length > 0
                            text: root.workspace.localModelsNote
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 1
                            wrapMode: Text.Wrap
                        }
                        T.Label {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: root.workspace.text("DESKTOP_WORKSPACE.PALETTE_HINT")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 1
                        }
                    }
                }
            }
        }
    }

    // The sheets dim the window behind them.
    Rectangle {
        anchors.fill: parent
        visible: root.workspace.showsCommandPalette || root.workspace.showsShortcuts || root.workspace.showsLogbook
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.workspace.showsCommandPalette = false
                root.workspace.showsShortcuts = false
                root.workspace.showsLogbook = false
            }
        }
    }

    // The sheets are made when they open, from their own files: the window
    // does not load them (nor the controls only they use) before then.
    Loader {
        id: paletteLoader
        objectName: "paletteLoader"
        anchors.centerIn: parent
        active: root.workspace.showsCommandPalette
        Component.onCompleted: root.follow(paletteLoader, "CommandPalette.qml", { "workspace": root.workspace }, false)
        onActiveChanged: root.follow(paletteLoader, "CommandPalette.qml", { "workspace": root.workspace }, false)
    }

    Loader {
        id: shortcutsLoader
        objectName: "shortcutsLoader"
        anchors.centerIn: parent
        active: root.workspace.showsShortcuts && !root.workspace.showsCommandPalette
        Component.onCompleted: root.follow(shortcutsLoader, "ShortcutsOverview.qml", { "workspace": root.workspace }, false)
        onActiveChanged: root.follow(shortcutsLoader, "ShortcutsOverview.qml", { "workspace": root.workspace }, false)
    }

    // The logbook sheet of the help menu, from the sidebar's area; made
    // for each showing, so it starts over, and its live query ends with it.
    Loader {
        id: logbookLoader
        objectName: "logbookLoader"
        anchors.centerIn: parent
        active: root.workspace.showsLogbook && !root.workspace.showsCommandPalette
        Component.onCompleted: root.follow(logbookLoader, "qrc:/Corvane/Sidebar/LogbookSheet.qml", { "workspace": root.workspace }, false)
        onActiveChanged: root.follow(logbookLoader, "qrc:/Corvane/Sidebar/LogbookSheet.qml", { "workspace": root.workspace }, false)
        onLoaded: item.forceActiveFocus()
    }
}
