import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Sidebar
import Corvane.Lessons

// The window's left column: a new chat, projects and history, the
// destinations the user's role and closed mode allow, and the chats grouped
// by project and work folder (each group foldable, six chats until the user
// asks for more); under it the offline switch and the profile and help
// menus. Its state (folded groups, the dialogs) lives in its SidebarModel,
// as long as the column does.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
// A control of its own, so its entries and menus find the locale and hover
// setting they inherit here, not up the window's items.
T.Control {
    id: root
    required property var workspace
    readonly property alias sidebar: sidebar

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return sidebar.textsRevision >= 0 ? sidebar.text(key, params === undefined ? {} : params) : ""
    }

    // An entry of the first two sections; the models come in through its
    // properties (an inline component does not see this file's ids). It is
    // the item delegate's template with the look of the window's style
    // written out here: the style's own delegate brought a second layer of
    // bindings to each of the window's first entries.
    component Entry: T.ItemDelegate {
        id: entry
        required property var sidebarModel
        required property var workspaceModel
        property string destination
        property string payload: ""
        property string symbol
        Layout.fillWidth: true
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: 32
        padding: 12
        spacing: 8
        highlighted: workspaceModel.destination === destination
                     && (payload.length === 0 || workspaceModel.destinationPayload === payload)
        // Reached with Tab as the chat rows are (an item delegate takes no
        // focus of its own); Space chooses it.
        focusPolicy: Qt.StrongFocus
        onClicked: sidebarModel.select(destination, payload)
        background: Rectangle {
            implicitWidth: 100
            implicitHeight: 40
            visible: entry.down || entry.highlighted || entry.visualFocus
            color: Theme.blend(entry.down ? entry.palette.midlight : entry.palette.light,
                               entry.palette.highlight, entry.visualFocus ? 0.15 : 0.0)
        }
        contentItem: RowLayout {
            spacing: Theme.spacing
            Icon {
                name: entry.sidebarModel.icon(entry.symbol)
                size: 16
                color: Theme.secondaryText
            }
            T.Label {
                Layout.fillWidth: true
                text: entry.text
                color: Theme.text
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            spacing: 2

            Entry {
                sidebarModel: sidebar
                workspaceModel: root.workspace
                objectName: "newChatButton"
                destination: "start"
                symbol: "square.and.pencil"
                text: root.say("SHARED.NAVIGATION.NEW_CHAT")
            }
            Entry {
                sidebarModel: sidebar
                workspaceModel: root.workspace
                objectName: "nav-projects"
                destination: "projects"
                symbol: "shippingbox"
                text: root.say("DESKTOP_PROJECTS.TITLE")
            }
            Entry {
                sidebarModel: sidebar
                workspaceModel: root.workspace
                objectName: "nav-history"
                destination: "history"
                symbol: "clock.arrow.circlepath"
                text: root.say("SHARED.NAVIGATION.HISTORY")
            }

            // The edition's product name, never translated.
            T.Label {
                objectName: "productHeader"
                Layout.topMargin: Theme.spacing
                Layout.leftMargin: Theme.spacing
                text: sidebar.productName
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                font.bold: true
            }
            ColumnRepeater {
                spacing: 2
                objectName: "navigationEntries"
                model: sidebar.navigation
                delegate: Entry {
                    required property var modelData
                    sidebarModel: sidebar
                    workspaceModel: root.workspace
                    objectName: "nav-" + modelData.destination
                    destination: modelData.destination
                    payload: modelData.payload
                    symbol: modelData.icon
                    text: modelData.title
                }
            }

            // A student's lessons, shared with the student's groups.
            Loader {
                objectName: "studentLessonsLoader"
                Layout.fillWidth: true
                active: Lessons.studentLessons !== null
                visible: active
                // Its file is read for a student only.
                source: "qrc:/Corvane/Lessons/StudentLessonsSection.qml"
                onLoaded: item.model = Qt.binding(() => Lessons.studentLessons)
            }

            T.Label {
                objectName: "chatsHeader"
                Layout.topMargin: Theme.spacing
                Layout.leftMargin: Theme.spacing
                text: root.say("DESKTOP_SIDEBAR.TITLE")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                font.bold: true
            }
        }

        // One list of group headings and chat rows: only the rows in sight
        // are made. The list itself is made with its first rows, which come
        // from the chat list's listener after the window's first frame (an
        // empty list draws nothing); it is kept after that.
        Loader {
            id: chatGroupsLoader
            objectName: "chatGroupsLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Only the room the rest leaves: the footer stays in sight.
            Layout.preferredHeight: 0
            Layout.leftMargin: Theme.spacing
            Layout.rightMargin: Theme.spacing
            // Turned on by the model's first rows (see the model below).
            active: false
            Component.onCompleted: if (sidebar.rowCount > 0) active = true
            sourceComponent: ListView {
                id: groups
                objectName: "chatGroups"
                clip: true
                model: sidebar.rows
                // The item delegate's template with the style's sizes written
                // out (the row draws its own background and content).
                delegate: T.ItemDelegate {
                    id: chatRow
                    required property var modelData
                    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                            implicitContentWidth + leftPadding + rightPadding)
                    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                             implicitContentHeight + topPadding + bottomPadding,
                                             implicitIndicatorHeight + topPadding + bottomPadding)
                    padding: 12
                    spacing: 8
                    readonly property string kind: modelData.row === undefined ? "chat" : modelData.row
                    readonly property bool heading: kind === "heading"
                    readonly property bool isChat: kind === "chat"
                    objectName: (isChat ? "chat-" : kind === "heading" ? "group-" : kind + "-") + modelData.id
                    width: groups.width
                    height: isChat ? 32 : implicitHeight
                    // Only chat rows are chosen: the others are never shown
                    // pressed or highlighted and take no focus.
                    down: isChat ? undefined : false
                    hoverEnabled: true
                    focusPolicy: isChat ? Qt.StrongFocus : Qt.NoFocus
                    topPadding: heading ? (modelData.first ? 2 : Theme.spacing) + 2 : undefined
                    highlighted: isChat && root.workspace.destination === "chat"
                                 && root.workspace.destinationPayload === modelData.id
                    T.ToolTip.visible: heading && hovered && modelData.tooltip.length > 0
                    T.ToolTip.delay: 600
                    T.ToolTip.text: heading ? modelData.tooltip : ""
                    background: Rectangle {
                        visible: chatRow.isChat && (chatRow.highlighted || chatRow.down || chatRow.visualFocus)
                        radius: Theme.radius / 2
                        color: Theme.dark ? "#33ffffff" : "#14000000"
                    }
                    onClicked: {
                        if (isChat) sidebar.select("chat", modelData.id)
                        else if (heading) sidebar.toggleFolded(modelData.id)
                        else if (kind === "more") sidebar.toggleExpanded(modelData.id)
                    }

                    // The row's menu: the right button, or the menu key (or
                    // Shift+F10) on a focused row. Made when it is asked for
                    // (a list of hundreds of chats would otherwise carry a
                    // menu per row).
                    function openMenu(x, y) {
                        const menu = Qt.createComponent("qrc:/Corvane/Workspace/SidebarChatMenu.qml")
                            .createObject(chatRow, { chat: chatRow.modelData, sidebar: sidebar, view: root })
                        menu.popup(chatRow, x, y)
                    }
                    TapHandler {
                        enabled: chatRow.isChat
                        acceptedButtons: Qt.RightButton
                        onTapped: (eventPoint) => chatRow.openMenu(eventPoint.position.x, eventPoint.position.y)
                    }
                    Keys.onPressed: (event) => {
                        if (chatRow.isChat && MenuKeys.opensMenu(event)) {
                            chatRow.openMenu(chatRow.width / 2, chatRow.height)
                            event.accepted = true
                        }
                    }
                    contentItem: Loader {
                        sourceComponent: chatRow.isChat ? chatContent : chatRow.heading ? headingContent : noteContent
                    }

                    Component {
                        id: headingContent
                        RowLayout {
                            spacing: 6
                            Icon {
                                name: sidebar.icon(chatRow.modelData.folded ? "chevron.right" : chatRow.modelData.symbol)
                                size: 14
                                color: Theme.secondaryText
                            }
                            T.Label {
                                Layout.fillWidth: true
                                text: chatRow.modelData.label
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.bodySize - 1
                                font.bold: true
                            }
                            StyleToolButton {
                                objectName: "newChatIn-" + chatRow.modelData.id
                                visible: chatRow.modelData.hasNewChat
                                // Shown while the pointer rests on the header;
                                // it keeps its place either way.
                                opacity: chatRow.hovered ? 1 : 0
                                implicitWidth: 22
                                implicitHeight: 22
                                padding: 3
                                flat: true
                                Accessible.name: chatRow.modelData.newChatTip
                                T.ToolTip.visible: hovered
                                T.ToolTip.text: chatRow.modelData.newChatTip
                                contentItem: Icon {
                                    name: sidebar.icon("plus")
                                    size: 14
                                    color: Theme.secondaryText
                                }
                                onClicked: sidebar.startChatInGroup(chatRow.modelData.id)
                            }
                        }
                    }
                    Component {
                        id: noteContent
                        T.Label {
                            text: chatRow.modelData.text
                            color: chatRow.kind === "more" ? Theme.accent : Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 1
                            leftPadding: Theme.spacing
                        }
                    }
                    // The pin and offline marks, the title, and the run's badge
                    // at the trailing edge; the marks are made only in the rows
                    // that show them.
                    Component {
                        id: chatContent
                        RowLayout {
                            spacing: 6
                            Loader {
                                objectName: "pinnedMark"
                                active: chatRow.modelData.pinned === true
                                visible: active
                                sourceComponent: Icon {
                                    name: sidebar.icon("pin.fill")
                                    size: 11
                                    color: Theme.secondaryText
                                }
                            }
                            Loader {
                                objectName: "offlineMark"
                                active: chatRow.modelData.offline === true
                                visible: active
                                sourceComponent: Icon {
                                    name: sidebar.icon("icloud.slash")
                                    size: 11
                                    color: Theme.secondaryText
                                    HoverHandler { id: offlineHover }
                                    T.ToolTip.visible: offlineHover.hovered
                                    T.ToolTip.text: root.say("OFFLINE_MODE.CHAT_BADGE")
                                }
                            }
                            T.Label {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 4
                                text: chatRow.modelData.title
                                textFormat: Text.PlainText
                                color: Theme.text
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Loader {
                                objectName: "runMark"
                                active: chatRow.modelData.runState.length > 0
                                visible: active
                                // Its file is read when a run first shows.
                                source: "qrc:/Corvane/Sidebar/RunStatusBadge.qml"
                                onLoaded: {
                                    item.errorIcon = Qt.binding(() => sidebar.icon("exclamationmark.circle.fill"))
                                    item.state = Qt.binding(() => chatRow.modelData.runState)
                                    item.tip = Qt.binding(() => chatRow.modelData.runTip)
                                }
                            }
                        }
                    }
                }
            }
        }

        T.Label {
            objectName: "chatListEmpty"
            Layout.fillWidth: true
            Layout.margins: Theme.spacing * 2
            visible: sidebar.showsEmpty
            text: root.say("DESKTOP_SIDEBAR.EMPTY")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
            wrapMode: Text.Wrap
        }

        // The footer: the offline switch, then the profile and help menus.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }
        OfflineModeToggle {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            workspace: root.workspace
            sidebar: sidebar
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8
            ProfileMenu {
                Layout.fillWidth: true
                sidebar: sidebar
            }
            HelpMenu {
                sidebar: sidebar
            }
        }
    }

    // The rename alert and the delete confirmation the row menu opens; each
    // is open while the model holds its chat, and closing it in any way
    // lets the chat go. Each is made the first time it opens, then kept.
    property var renameDialog: null
    property var deleteDialog: null
    function makeDialog(url) {
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("the dialog could not be made: " + component.errorString())
            return null
        }
        return component.createObject(root, { sidebar: sidebar, view: root })
    }
    function followDialogs() {
        if (sidebar.renaming && !root.renameDialog)
            root.renameDialog = root.makeDialog("qrc:/Corvane/Workspace/SidebarRenameDialog.qml")
        if (root.renameDialog) {
            if (sidebar.renaming) root.renameDialog.open()
            else root.renameDialog.close()
        }
        if (sidebar.deleting && !root.deleteDialog)
            root.deleteDialog = root.makeDialog("qrc:/Corvane/Workspace/SidebarDeleteDialog.qml")
        if (root.deleteDialog) {
            if (sidebar.deleting) root.deleteDialog.open()
            else root.deleteDialog.close()
        }
    }

    // Last in the file, so its workspace is given before the bindings that
    // read it are first worked out (the last binding made is the first
    // evaluated): given first, every binding on the model's properties was
    // worked out twice, once without the workspace.
    SidebarModel {
        id: sidebar
        objectName: "sidebarModel"
        workspace: root.workspace
        onDialogsChanged: root.followDialogs()
        onRowsChanged: if (sidebar.rowCount > 0) chatGroupsLoader.active = true
    }
}
