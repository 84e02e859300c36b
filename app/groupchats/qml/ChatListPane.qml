import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The chats of one segment (active or archived), the failure row, the empty
// message and the segment control. Choosing a row moves the destination;
// the screen then opens that chat.
Item {
    id: root
    objectName: "groupChatList"
    required property var model
    required property var workspace
    required property string chatId

    Rectangle { anchors.fill: parent; color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "groupChatRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.model.visibleChats
            header: Column {
                width: list.width
                spacing: 0
                Column {
                    objectName: "groupChatListError"
                    visible: root.model.listFailed
                    width: parent.width
                    padding: 10
                    spacing: 6
                    Label { text: root.model.text("GROUP_CHAT.ERROR"); color: Theme.danger; wrapMode: Text.Wrap; width: parent.width - 20 }
                    Button {
                        objectName: "groupChatListRetry"
                        text: root.model.text("GROUP_CHAT.RETRY")
                        onClicked: root.model.loadChats()
                    }
                }
                Label {
                    objectName: "groupChatListSection"
                    leftPadding: 12
                    topPadding: 10
                    bottomPadding: 4
                    text: root.model.text(root.model.showArchived ? "GROUP_CHAT.ARCHIVED" : "GROUP_CHAT.ACTIVE")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    font.bold: true
                }
            }
            footer: Column {
                objectName: "groupChatListEmpty"
                visible: root.model.emptyTitle.length > 0
                width: list.width
                padding: 12
                spacing: 3
                Label { width: parent.width - 24; wrapMode: Text.Wrap; text: root.model.emptyTitle; color: Theme.secondaryText }
                Label {
                    visible: text.length > 0
                    width: parent.width - 24
                    wrapMode: Text.Wrap
                    text: root.model.emptyDescription
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "groupChatRow-" + modelData.id
                width: list.width
                highlighted: modelData.id === root.chatId
                Accessible.name: modelData.accessibleName
                onClicked: if (modelData.id !== root.chatId) root.workspace.navigate("groupChats", modelData.id)
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        if (root.model.archiveMenuText(row.modelData.id).length > 0)
                            rowMenu.popup()
                    }
                }
                Menu {
                    id: rowMenu
                    MenuItem {
                        objectName: "groupChatRowArchive"
                        text: root.model.archiveMenuText(row.modelData.id)
                        onTriggered: root.model.toggleArchived()
                    }
                }
                contentItem: RowLayout {
                    spacing: 8
                    Icon {
                        name: row.modelData.archived ? "archivebox" : "bubble.left.and.bubble.right"
                        size: 16
                        color: Theme.secondaryText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font.weight: row.modelData.unread ? Font.DemiBold : Font.Normal
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Rectangle {
                        objectName: "groupChatUnread-" + row.modelData.id
                        visible: row.modelData.unread
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: Theme.accent
                        ToolTip.text: root.model.text("GROUP_CHAT.NEW_MESSAGES")
                        ToolTip.visible: unreadHover.hovered
                        HoverHandler { id: unreadHover }
                    }
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                visible: !root.model.listLoaded
                running: visible
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            objectName: "groupChatListFilter"
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 0
            Accessible.name: root.model.text("GROUP_CHAT.PANEL_TITLE")
            Button {
                objectName: "groupChatActiveSegment"
                Layout.fillWidth: true
                highlighted: !root.model.showArchived
                text: root.model.text("GROUP_CHAT.ACTIVE")
                onClicked: root.model.showArchived = false
            }
            Button {
                objectName: "groupChatArchivedSegment"
                Layout.fillWidth: true
                highlighted: root.model.showArchived
                text: root.model.text("GROUP_CHAT.ARCHIVED")
                onClicked: root.model.showArchived = true
            }
        }
    }
}
