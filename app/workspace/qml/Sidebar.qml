import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The window's left column: a new chat, the destinations the user's role
// and closed mode allow, and the chats grouped by project and work folder.
Rectangle {
    id: root
    required property var workspace
    color: Theme.surface

    // A chat's menu, made when it is asked for (a list of hundreds of chats
    // would otherwise carry a menu per row) and gone once it closes.
    // Removing takes the chat out of the user's list; the texts never
    // promise that it is erased.
    Component {
        id: chatMenu
        Menu {
            id: menu
            required property var chat
            objectName: "chatMenu-" + chat.id
            onClosed: destroy()
            MenuItem {
                text: menu.chat.pinned ? root.workspace.text("DESKTOP_SIDEBAR.UNPIN")
                                       : root.workspace.text("DESKTOP_SIDEBAR.PIN")
                onTriggered: root.workspace.chats.setChatPinned(menu.chat.id, !menu.chat.pinned)
            }
            MenuItem {
                text: root.workspace.text("DESKTOP_SIDEBAR.ARCHIVE")
                onTriggered: root.workspace.chats.setChatArchived(menu.chat.id, true)
            }
            MenuItem {
                objectName: "removeChat-" + menu.chat.id
                text: root.workspace.text("DESKTOP_SIDEBAR.REMOVE_CHAT")
                onTriggered: root.workspace.chats.deleteChat(menu.chat.id)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: Theme.spacing / 2

        Button {
            objectName: "newChatButton"
            Layout.fillWidth: true
            text: root.workspace.text("DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT")
            highlighted: root.workspace.destination === "start"
            onClicked: root.workspace.navigate("start", "")
        }

        Repeater {
            objectName: "navigationEntries"
            model: root.workspace.navigation
            delegate: ItemDelegate {
                required property var modelData
                objectName: "nav-" + modelData.destination
                Layout.fillWidth: true
                text: modelData.title
                highlighted: root.workspace.destination === modelData.destination
                onClicked: root.workspace.navigate(modelData.destination, modelData.payload)
            }
        }

        ItemDelegate {
            objectName: "nav-history"
            Layout.fillWidth: true
            text: root.workspace.text("DESKTOP_COMMAND_PALETTE.ACTION.HISTORY")
            highlighted: root.workspace.destination === "history"
            onClicked: root.workspace.navigate("history", "")
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }

        // One list of group headings and chat rows: only the rows in sight
        // are made.
        ListView {
            id: groups
            objectName: "chatGroups"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.workspace.chatRows
            delegate: ItemDelegate {
                id: chatRow
                required property var modelData
                readonly property bool heading: modelData.heading === true
                objectName: (heading ? "group-" : "chat-") + modelData.id
                width: groups.width
                height: heading ? implicitHeight : 32
                // A heading is text only: never shown pressed, hovered or
                // highlighted, no focus, no menu.
                down: heading ? false : undefined
                hoverEnabled: !heading
                focusPolicy: heading ? Qt.NoFocus : Qt.StrongFocus
                leftPadding: heading ? Theme.spacing : undefined
                topPadding: heading ? (modelData.first ? 0 : Theme.spacing) + Theme.spacing / 2 : undefined
                bottomPadding: heading ? Theme.spacing / 2 : undefined
                highlighted: !heading && root.workspace.destination === "chat"
                             && root.workspace.destinationPayload === modelData.id
                onClicked: if (!heading) root.workspace.openChat(modelData.id)

                TapHandler {
                    enabled: !chatRow.heading
                    acceptedButtons: Qt.RightButton
                    onTapped: (eventPoint) => {
                        const menu = chatMenu.createObject(chatRow, { chat: chatRow.modelData })
                        menu.popup(chatRow, eventPoint.position.x, eventPoint.position.y)
                    }
                }
                // The title, then a pinned chat's dot and a running chat's
                // light; those two are made only in the rows that show them.
                contentItem: Item {
                    implicitHeight: title.implicitHeight
                    Label {
                        id: title
                        anchors.left: parent.left
                        anchors.right: marks.left
                        anchors.rightMargin: marks.width > 0 ? Theme.spacing / 2 : 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: chatRow.heading ? chatRow.modelData.label : chatRow.modelData.title
                        color: chatRow.heading ? Theme.secondaryText : Theme.text
                        elide: Text.ElideRight
                        font.pixelSize: chatRow.heading ? Theme.bodySize - 2 : Theme.bodySize
                        font.bold: chatRow.heading
                    }
                    Row {
                        id: marks
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.spacing / 2
                        Loader {
                            objectName: "pinnedMark"
                            active: !chatRow.heading && chatRow.modelData.pinned
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Label {
                                text: "\u2022"
                                color: Theme.accent
                            }
                        }
                        Loader {
                            objectName: "runMark"
                            active: !chatRow.heading && chatRow.modelData.runState.length > 0
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Rectangle {
                                width: 8
                                height: 8
                                radius: 4
                                color: chatRow.modelData.runState === "error" ? Theme.danger : Theme.accent
                            }
                        }
                    }
                }
            }
        }

        Label {
            objectName: "chatListEmpty"
            Layout.fillWidth: true
            visible: groups.count === 0
            text: root.workspace.chats.loaded ? root.workspace.text("DESKTOP_COMMAND_PALETTE.NO_CHATS")
                                              : root.workspace.text("DESKTOP_COMMAND_PALETTE.LOADING_CHATS")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
