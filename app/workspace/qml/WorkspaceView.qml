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
    readonly property bool showsAdmin: workspace.destination === "admin"
    readonly property bool showsAssistants: workspace.destination === "assistants" && !workspace.waitsForClosedMode
    readonly property bool showsFiles: workspace.destination === "files" && !workspace.waitsForClosedMode
    readonly property bool showsAccount: workspace.destination === "account"
    readonly property bool showsKnowledge: workspace.destination === "knowledge" && !workspace.waitsForClosedMode
    readonly property bool showsHistory: workspace.destination === "history"
    readonly property bool showsProjects: workspace.destination === "projects"
    readonly property bool showsNews: workspace.destination === "news"
    readonly property bool showsSupport: workspace.destination === "support"
    readonly property bool showsGroups: workspace.destination === "groups"
    readonly property bool showsGroupChats: workspace.destination === "groupChats"
    readonly property bool showsAiAlerts: workspace.destination === "aiAlerts"
    readonly property bool showsWeeklyReports: workspace.destination === "weeklyReports"

    // The sidebar column: 272 points wide at first, 220 to 380 by dragging
    // its divider; a double click on the divider restores the default.
    readonly property real sidebarMinimumWidth: 220
    readonly property real sidebarDefaultWidth: 272
    readonly property real sidebarMaximumWidth: 380
    property real sidebarWidth: sidebarDefaultWidth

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
                    root.sidebarWidth = Math.max(root.sidebarMinimumWidth, Math.min(root.sidebarMaximumWidth, x))
                }
                onDoubleClicked: root.sidebarWidth = root.sidebarDefaultWidth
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
                    objectName: "chatScreenLoader"
                    anchors.fill: parent
                    active: root.showsChatScreen
                    Component.onCompleted: reload()
                    onActiveChanged: reload()
                    function reload() {
                        if (active)
                            setSource(root.chatSource, { "workspace": root.workspace, "screens": root.chatScreens })
                    }
                }

                // The assistants library, from its own area's file.
                Loader {
                    objectName: "assistantsLoader"
                    anchors.fill: parent
                    active: root.showsAssistants
                    source: active ? "qrc:/Corvane/Assistants/AssistantLibraryView.qml" : ""
                }

                // The file manager, from its own area's file.
                Loader {
                    id: filesLoader
                    objectName: "filesLoader"
                    anchors.fill: parent
                    active: root.showsFiles
                    Component.onCompleted: reload()
                    onActiveChanged: reload()
                    Connections {
                        target: root
                        function onChatScreensChanged() {
                            if (!filesLoader.item) return
                            filesLoader.item.storedFiles = root.chatScreens !== null ? root.chatScreens.storedFiles : null
                            filesLoader.item.screens = root.chatScreens
                        }
                    }
                    // The screen reads the workspace's offline flag, the
                    // window's stored files (thumbnails) and its chat screens
                    // (the toolbar without a chat).
                    function reload() {
                        if (active)
                            setSource("qrc:/Corvane/Files/FilesHost.qml", { "workspace": root.workspace, "storedFiles": root.chatScreens !== null ? root.chatScreens.storedFiles : null, "screens": root.chatScreens })
                        else
                            source = ""
                    }
                }

                // The groups dashboard, from its own area's file; the screen
                // makes its model when it appears.
                Loader {
                    objectName: "groupsLoader"
                    anchors.fill: parent
                    active: root.showsGroups
                    Component.onCompleted: reload()
                    onActiveChanged: reload()
                    function reload() {
                        if (active)
                            setSource("qrc:/Corvane/Groups/GroupsHost.qml", { "workspace": root.workspace })
                        else
                            source = ""
                    }
                }

                // The chat history, from its own area's file.
                Loader {
                    objectName: "historyLoader"
                    anchors.fill: parent
                    active: root.showsHistory
                    source: active ? "qrc:/Corvane/History/HistoryHost.qml" : ""
                }

                // The projects screens, from their own area's file.
                Loader {
                    objectName: "projectsLoader"
                    anchors.fill: parent
                    active: root.showsProjects
                    source: active ? "qrc:/Corvane/Projects/ProjectsHost.qml" : ""
                }

                // The account screen, from its own area's file.
                Loader {
                    objectName: "accountLoader"
                    anchors.fill: parent
                    active: root.showsAccount
                    source: active ? "qrc:/Corvane/Account/AccountHost.qml" : ""
                }

                // The group chats, from their own area's file; the screen
                // makes its model when it appears.
                Loader {
                    objectName: "groupChatsLoader"
                    anchors.fill: parent
                    active: root.showsGroupChats
                    Component.onCompleted: reload()
                    onActiveChanged: reload()
                    function reload() {
                        if (active)
                            setSource("qrc:/Corvane/GroupChats/GroupChatsScreen.qml", { "workspace": root.workspace })
                        else
                            source = ""
                    }
                }

                // The AI alerts, from the monitoring area's file; the screen
                // makes its model when it appears.
                Loader {
                    objectName: "aiAlertsLoader"
                    anchors.fill: parent
                    active: root.showsAiAlerts
                    Component.onCompleted: reload()
                    onActiveChanged: reload()
                    function reload() {
                        if (active)
                            setSource("qrc:/Corvane/Monitoring/AiAlertsScreen.qml", { "workspace": root.workspace })
                        else
                            source = ""
                    }
                }

                // The weekly reports of the destination's group (or of all the
                // user's groups); a new group makes the screen anew.
                Loader {
                    objectName: "weeklyReportsLoader"
                    anchors.fill: parent
                    active: root.showsWeeklyReports
                    readonly property string group: root.workspace.destinationPayload
                    Component.onCompleted: reload()
                    onActiveChanged: reload()
                    onGroupChanged: if (active) reload()
                    function reload() {
                        if (active)
                            setSource("qrc:/Corvane/Monitoring/WeeklyReportsScreen.qml", { "workspace": root.workspace })
                        else
                            source = ""
                    }
                }

                // The news feed and the support page, from their own areas'
                // files; each makes its model when it appears.
                Loader {
                    objectName: "newsLoader"
                    anchors.fill: parent
                    active: root.showsNews
                    source: active ? "qrc:/Corvane/News/NewsHost.qml" : ""
                }
                Loader {
                    objectName: "supportLoader"
                    anchors.fill: parent
                    active: root.showsSupport
                    source: active ? "qrc:/Corvane/Support/SupportHost.qml" : ""
                }

                // The knowledge base, from its own area's file; over the
                // destination's heading.
                Loader {
                    objectName: "knowledgeLoader"
                    anchors.fill: parent
                    z: 1
                    active: root.showsKnowledge
                    source: active ? "qrc:/Corvane/Knowledge/KnowledgeHost.qml" : ""
                }

                // The recorder panel, from its own area's file; over the
                // destination's heading.
                Loader {
                    objectName: "recordingLoader"
                    anchors.fill: parent
                    z: 1
                    active: root.workspace.destination === "transcription" && !root.workspace.waitsForClosedMode
                    source: active ? "qrc:/Corvane/Recording/RecordingHost.qml" : ""
                }

                // The administration area, from its own area's file.
                Loader {
                    objectName: "adminLoader"
                    anchors.fill: parent
                    active: root.showsAdmin
                    source: active ? "qrc:/Corvane/Admin/AdminView.qml" : ""
                    onLoaded: item.workspace = root.workspace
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
                    active: !root.showsChatScreen && !root.showsAdmin && !root.showsAssistants && !root.showsFiles && !root.showsAccount && !root.showsHistory && !root.showsProjects && !root.showsNews && !root.showsSupport && !root.showsGroups && !root.showsGroupChats && !root.showsAiAlerts && !root.showsWeeklyReports && !root.showsKnowledge && root.workspace.destination !== "transcription" && !root.workspace.waitsForClosedMode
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
        objectName: "paletteLoader"
        anchors.centerIn: parent
        active: root.workspace.showsCommandPalette
        Component.onCompleted: follow()
        onActiveChanged: follow()
        function follow() {
            if (active) setSource("CommandPalette.qml", { "workspace": root.workspace })
        }
    }

    Loader {
        objectName: "shortcutsLoader"
        anchors.centerIn: parent
        active: root.workspace.showsShortcuts && !root.workspace.showsCommandPalette
        Component.onCompleted: follow()
        onActiveChanged: follow()
        function follow() {
            if (active) setSource("ShortcutsOverview.qml", { "workspace": root.workspace })
        }
    }

    // The logbook sheet of the help menu, from the sidebar's area; made
    // for each showing, so it starts over, and its live query ends with it.
    Loader {
        objectName: "logbookLoader"
        anchors.centerIn: parent
        active: root.workspace.showsLogbook && !root.workspace.showsCommandPalette
        Component.onCompleted: follow()
        onActiveChanged: follow()
        function follow() {
            if (active) setSource("qrc:/Corvane/Sidebar/LogbookSheet.qml", { "workspace": root.workspace })
        }
        onLoaded: item.forceActiveFocus()
    }
}
