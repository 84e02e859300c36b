import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Projects

// The projects screen: the list of the user's projects, or the page of one
// project with its folders, instructions and chats; the editor, the link
// sheet and the delete confirmation over them.
Item {
    id: root
    objectName: "projectsScreen"
    required property QtObject model
    readonly property var project: model.current
    readonly property bool showsProject: model.currentId.length > 0
    property string deletingId: ""
    property string deletingName: ""

    function t(key, params) { return root.model.text(key, params === undefined ? {} : params) }
    function askDelete(id, name) {
        root.deletingId = id
        root.deletingName = name === undefined ? "" : name
        deleteDialog.open()
    }

    Rectangle { anchors.fill: parent; color: Theme.window }

    // The list of projects.
    ColumnLayout {
        objectName: "projectsList"
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        visible: !root.showsProject
        spacing: Theme.spacing
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: root.t("DESKTOP_PROJECTS.TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
                Layout.fillWidth: true
            }
            TextField {
                objectName: "projectsSearch"
                Layout.preferredWidth: 220
                placeholderText: root.t("DESKTOP_PROJECTS.SEARCH")
                text: root.model.search
                onTextEdited: root.model.search = text
            }
            Button {
                objectName: "projectsNew"
                text: root.t("DESKTOP_PROJECTS.NEW_PROJECT")
                icon.source: Icons.source("plus", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: root.t("DESKTOP_PROJECTS.NEW_PROJECT") + " (Ctrl+Alt+N)"
                onClicked: editor.begin("")
            }
        }
        Shortcut {
            sequence: "Ctrl+Alt+N"
            enabled: !root.showsProject
            onActivated: editor.begin("")
        }
        Label {
            objectName: "projectsIntro"
            Layout.fillWidth: true
            visible: root.model.projects.length > 0
            text: root.t("DESKTOP_PROJECTS.INTRO")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "projectsNoResults"
            visible: root.model.projects.length === 0 && root.model.search.length > 0
            text: root.t("NATIVE.HISTORY.NO_RESULTS")
            color: Theme.secondaryText
        }
        // No projects at all: what a project is, and the way to make one.
        Column {
            objectName: "projectsEmpty"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 60
            Layout.preferredWidth: Math.min(root.width - 80, 420)
            visible: root.model.projects.length === 0 && root.model.search.length === 0
            spacing: Theme.spacing
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "shippingbox"; color: Theme.secondaryText; size: 36 }
            Label {
                objectName: "projectsEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.t("DESKTOP_PROJECTS.EMPTY_TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.t("DESKTOP_PROJECTS.EMPTY_MESSAGE")
                color: Theme.secondaryText
            }
            Button {
                objectName: "projectsEmptyNew"
                anchors.horizontalCenter: parent.horizontalCenter
                highlighted: true
                text: root.t("DESKTOP_PROJECTS.NEW_PROJECT")
                onClicked: editor.begin("")
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: root.model.projects
            delegate: ItemDelegate {
                id: projectRow
                required property var modelData
                objectName: "project-" + modelData.id
                width: ListView.view.width
                height: 52
                onClicked: root.model.openProject(modelData.id)
                // A right click opens the menu and nothing else.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: projectMenu.popup()
                }
                Menu {
                    id: projectMenu
                    objectName: "projectRowMenu-" + projectRow.modelData.id
                    MenuItem { text: root.t("COMMON.OPEN"); onTriggered: root.model.openProject(projectRow.modelData.id) }
                    MenuItem {
                        objectName: "projectRowNewChat"
                        text: root.t("DESKTOP_PROJECTS.NEW_CHAT")
                        onTriggered: root.model.newChatInProject(projectRow.modelData.id)
                    }
                    MenuItem {
                        text: root.t("DESKTOP_PROJECTS.EDIT") + "\u2026"
                        onTriggered: editor.begin(projectRow.modelData.id)
                    }
                    MenuItem {
                        objectName: "projectRowReveal"
                        text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                        onTriggered: root.model.revealProject(projectRow.modelData.id)
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "projectRowDelete"
                        text: root.t("DESKTOP_PROJECTS.DELETE") + "\u2026"
                        onTriggered: root.askDelete(projectRow.modelData.id, projectRow.modelData.name)
                    }
                }
                contentItem: RowLayout {
                    spacing: Theme.spacing
                    Icon { name: "shippingbox"; color: Theme.accent; size: 20 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label { text: modelData.name; color: Theme.text; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label {
                            text: modelData.primaryName + "  \u00B7  " + root.t("DESKTOP_PROJECTS.CHAT_COUNT", { "count": String(modelData.chatCount) }) + "  \u00B7  " + modelData.updated
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }

    // A page whose project is gone (deleted or reloaded away).
    ColumnLayout {
        objectName: "projectNotFound"
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        visible: root.showsProject && root.project.id === undefined
        spacing: Theme.spacing
        RowLayout {
            Button { objectName: "projectNotFoundBack"; flat: true; text: "\u2039 " + root.t("DESKTOP_PROJECTS.TITLE"); onClicked: root.model.back() }
            Label { text: root.t("DESKTOP_PROJECTS.TITLE"); color: Theme.text; font.pixelSize: Theme.titleSize; font.bold: true }
            Item { Layout.fillWidth: true }
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 40 }
        Icon { Layout.alignment: Qt.AlignHCenter; name: "shippingbox"; color: Theme.secondaryText; size: 36 }
        Label {
            objectName: "projectNotFoundTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.t("DESKTOP_PROJECTS.NOT_FOUND")
            color: Theme.text
            font.pixelSize: Theme.titleSize
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 200 }
    }

    // The page of the open project.
    Flickable {
        objectName: "projectPage"
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        visible: root.showsProject && root.project.id !== undefined
        contentHeight: page.implicitHeight
        clip: true
        ColumnLayout {
            id: page
            width: parent.width
            spacing: Theme.spacing
            RowLayout {
                Layout.fillWidth: true
                Button { objectName: "projectBack"; flat: true; text: "\u2039 " + root.t("DESKTOP_PROJECTS.TITLE"); onClicked: root.model.back() }
                Label {
                    objectName: "projectTitle"
                    text: root.project.name !== undefined ? root.project.name : root.t("DESKTOP_PROJECTS.NOT_FOUND")
                    color: Theme.text
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "projectEdit"
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_PROJECTS.EDIT")
                    onClicked: editor.begin(root.model.currentId)
                }
                Button {
                    objectName: "projectDelete"
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_PROJECTS.DELETE")
                    palette.buttonText: Theme.danger
                    onClicked: root.askDelete(root.model.currentId, root.project.name)
                }
                Button {
                    objectName: "projectRevealAll"
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: root.model.revealProject(root.model.currentId)
                }
                Button {
                    objectName: "projectNewChat"
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_PROJECTS.NEW_CHAT")
                    onClicked: root.model.newChat()
                }
            }

            Label { text: root.t("DESKTOP_PROJECTS.DIALOG.FOLDERS"); color: Theme.secondaryText; font.bold: true }
            ColumnRepeater {
                spacing: Theme.spacing
                objectName: "projectFolders"
                model: root.project.folders !== undefined ? root.project.folders : []
                RowLayout {
                    id: folderLine
                    required property var modelData
                    objectName: "projectFolder-" + modelData.name
                    Layout.fillWidth: true
                    spacing: Theme.spacing
                    ToolTip.visible: folderHover.hovered
                    ToolTip.text: modelData.path
                    HoverHandler { id: folderHover }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: folderMenu.popup()
                    }
                    Menu {
                        id: folderMenu
                        MenuItem {
                            text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                            onTriggered: root.model.revealFolder(folderLine.modelData.path)
                        }
                        MenuItem {
                            objectName: "projectFolderNewChat-" + folderLine.modelData.name
                            text: root.t("DESKTOP_SIDEBAR.NEW_CHAT_IN", { "name": folderLine.modelData.name })
                            onTriggered: root.model.newChatInFolder(folderLine.modelData.path)
                        }
                    }
                    Icon { name: parent.modelData.primary ? "star" : "folder"; color: parent.modelData.primary ? Theme.accent : Theme.secondaryText; size: 16 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label {
                            text: parent.parent.modelData.name + (parent.parent.modelData.primary ? " \u00B7 " + root.t("DESKTOP_PROJECTS.DIALOG.PRIMARY") : "")
                            color: Theme.text
                        }
                        Label {
                            text: parent.parent.modelData.path
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: !parent.parent.modelData.approved
                            text: root.t("NATIVE.PROJECTS.FOLDER_NOT_APPROVED")
                            color: "#d97706"
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Button {
                        visible: !parent.modelData.approved
                        text: root.t("NATIVE.PROJECTS.APPROVE_FOLDER")
                        onClicked: root.model.approveFolder(parent.modelData.path)
                    }
                    Button {
                        flat: true
                        text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                        onClicked: root.model.revealFolder(parent.modelData.path)
                    }
                    Button {
                        flat: true
                        text: root.t("DESKTOP_PROJECTS.NEW_CHAT")
                        onClicked: root.model.newChatInFolder(parent.modelData.path)
                    }
                }
            }

            Label {
                visible: instructionsText.text.length > 0
                text: root.t("DESKTOP_PROJECTS.DIALOG.INSTRUCTIONS")
                color: Theme.secondaryText
                font.bold: true
            }
            TextEdit {
                id: instructionsText
                objectName: "projectInstructions"
                Layout.fillWidth: true
                visible: text.length > 0
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                text: root.project.instructions !== undefined ? root.project.instructions : ""
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing
                Label { text: root.t("DESKTOP_PROJECTS.CHATS"); color: Theme.secondaryText; font.bold: true; Layout.fillWidth: true }
                CheckBox {
                    objectName: "projectShowArchived"
                    text: root.t("DESKTOP_PROJECTS.HISTORY.ARCHIVED")
                    checked: root.model.showArchived
                    onToggled: root.model.showArchived = checked
                }
                Button {
                    objectName: "projectLinkChats"
                    text: root.t("NATIVE.HISTORY.LINK_CHATS") + "\u2026"
                    onClicked: linkSheet.open()
                }
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: root.model.chats.length === 0 && root.model.loading
                running: visible
            }
            Label {
                objectName: "projectNoChats"
                visible: root.model.chats.length === 0 && !root.model.loading
                text: root.t(root.model.showArchived ? "DESKTOP_PROJECTS.HISTORY.NO_ARCHIVED" : "DESKTOP_PROJECTS.NO_CHATS")
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: Theme.spacing
                objectName: "projectChats"
                model: root.model.chats
                ItemDelegate {
                    id: chatRow
                    required property var modelData
                    objectName: "projectChat-" + modelData.id
                    Layout.fillWidth: true
                    height: 38
                    onDoubleClicked: root.model.openChat(modelData.id)
                    contentItem: RowLayout {
                        spacing: Theme.spacing
                        Item {
                            Layout.preferredWidth: 18
                            implicitHeight: kindIcon.implicitHeight
                            Icon {
                                id: kindIcon
                                objectName: "projectChatKind"
                                anchors.centerIn: parent
                                name: chatRow.modelData.pinned ? "pin.fill" : "bubble.left.and.bubble.right"
                                color: Theme.secondaryText
                                size: 14
                            }
                        }
                        Label { text: chatRow.modelData.title; color: Theme.text; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true }
                        Icon {
                            objectName: "projectChatOffline"
                            visible: chatRow.modelData.offline
                            name: "icloud.slash"
                            color: Theme.secondaryText
                            size: 12
                            Accessible.name: root.t("OFFLINE_MODE.CHAT_BADGE")
                            HoverHandler { id: offlineHover }
                            ToolTip.visible: offlineHover.hovered
                            ToolTip.text: root.t("OFFLINE_MODE.CHAT_BADGE")
                        }
                        Loader {
                            objectName: "projectChatRun"
                            active: chatRow.modelData.running.length > 0
                            visible: active
                            source: "qrc:/Corvane/Sidebar/RunStatusBadge.qml"
                            onLoaded: {
                                item.state = Qt.binding(() => chatRow.modelData.running)
                                item.tip = Qt.binding(() => chatRow.modelData.runTip)
                            }
                        }
                        Label { text: chatRow.modelData.modified; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: chatMenu.popup()
                    }
                    Menu {
                        id: chatMenu
                        MenuItem { text: root.t("HISTORY.CARD.LABELS.OPEN"); onTriggered: root.model.openChat(chatRow.modelData.id) }
                        MenuItem {
                            text: root.t(chatRow.modelData.archived ? "DESKTOP_PROJECTS.HISTORY.RESTORE" : "DESKTOP_PROJECTS.HISTORY.ARCHIVE")
                            onTriggered: root.model.toggleArchived(chatRow.modelData.id)
                        }
                        MenuSeparator {}
                        MenuItem {
                            objectName: "projectChatUnlink"
                            text: root.t("NATIVE.HISTORY.UNLINK")
                            onTriggered: root.model.unlink(chatRow.modelData.id)
                        }
                    }
                }
            }
        }
    }

    ProjectEditorSheet {
        id: editor
        model: root.model
        anchors.centerIn: parent
    }

    LinkChatsSheet {
        id: linkSheet
        model: root.model
        anchors.centerIn: parent
    }

    Dialog {
        id: deleteDialog
        objectName: "projectDeleteDialog"
        anchors.centerIn: parent
        modal: true
        width: 440
        title: root.t("DESKTOP_PROJECTS.DELETE_CONFIRM_TITLE")
        Label {
            objectName: "projectDeleteMessage"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.t("DESKTOP_PROJECTS.DELETE_CONFIRM_MESSAGE", { "name": root.deletingName })
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "projectDeleteConfirm"
                text: root.t("DESKTOP_PROJECTS.DELETE")
                palette.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        // A dialog closes before it reports its answer: the project is let
        // go of once the answer has used it.
        onAccepted: {
            root.model.deleteProject(root.deletingId)
            root.deletingId = ""
        }
        onRejected: root.deletingId = ""
    }

    // A refused deletion: the save-error text, closed with "Close".
    Dialog {
        id: errorDialog
        objectName: "projectsErrorDialog"
        anchors.centerIn: parent
        modal: true
        width: 400
        visible: root.model.error.length > 0
        title: root.t("COMMON.ERROR")
        Label {
            objectName: "projectsErrorText"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.model.error
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "projectsErrorClose"
                text: root.t("COMMON.CLOSE")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onClosed: root.model.clearError()
    }
}
