import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The row above the group chats: back to the groups for a teacher; create;
// with no chat open, refresh; with a chat open, its activity, its pins,
// the students' AI access, asking the AI and the options menu.
Rectangle {
    id: root
    objectName: "groupChatToolbar"
    required property var model
    required property var workspace
    signal createChat()
    signal askAI()
    signal manage()
    readonly property var conversation: model.conversation
    readonly property bool open: model.hasConversation

    implicitHeight: 44
    color: Theme.window

    component ToolbarButton: ToolButton {
        id: button
        property string symbol
        property string label
        implicitHeight: 32
        contentItem: RowLayout {
            spacing: 4
            Icon { name: button.symbol; size: 16; color: button.enabled ? Theme.text : Theme.secondaryText }
            Label { text: button.label; color: button.enabled ? Theme.text : Theme.secondaryText; font.pixelSize: Theme.bodySize - 1 }
        }
        ToolTip.text: label
        ToolTip.visible: hovered
        Accessible.name: label
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 4

        ToolbarButton {
            objectName: "groupChatBackToGroups"
            visible: root.model.showsGroupsButton
            symbol: "chevron.backward"
            label: root.model.text("SHARED.NAVIGATION.GROEPEN")
            onClicked: root.workspace.navigate("groups")
        }
        Label {
            objectName: "groupChatTitle"
            Layout.fillWidth: true
            text: root.model.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.bodySize + 1
            font.bold: true
        }
        ToolbarButton {
            objectName: "groupChatCreateButton"
            visible: root.model.canCreate
            enabled: root.model.availableGroups.length > 0
            symbol: "plus"
            label: root.model.text("GROUP_CHAT.CREATE")
            onClicked: root.createChat()
        }
        ToolbarButton {
            objectName: "groupChatRefreshButton"
            visible: !root.open
            symbol: "arrow.clockwise"
            label: root.model.text("COMMON.REFRESH")
            onClicked: root.model.loadChats()
        }
        ToolbarButton {
            id: activityButton
            objectName: "groupChatActivityButton"
            visible: root.open
            symbol: "graduationcap"
            label: root.model.text("GROUP_CHAT.ACTIVITY")
            onClicked: activityPopover.visible ? activityPopover.close() : activityPopover.open()
            ActivityPopover {
                id: activityPopover
                y: activityButton.height
                model: root.model
                activity: root.conversation.activity || ""
            }
        }
        ToolbarButton {
            id: pinsButton
            objectName: "groupChatPinsButton"
            visible: root.open
            symbol: "pin"
            label: root.model.text("GROUP_CHAT.PINNED") + " (" + (root.conversation.pinCount || 0) + ")"
            ToolTip.text: root.model.text("GROUP_CHAT.PINNED")
            onClicked: pinsPopover.visible ? pinsPopover.close() : pinsPopover.open()
            PinsPopover {
                id: pinsPopover
                y: pinsButton.height
                model: root.model
            }
        }
        ToolbarButton {
            objectName: "groupChatManageButton"
            visible: root.open && root.conversation.isManager === true
            symbol: "person.badge.key"
            label: root.model.text("GROUP_CHAT.MANAGE")
            onClicked: root.manage()
        }
        ToolbarButton {
            objectName: "groupChatAskAiButton"
            visible: root.open && root.conversation.canRequestAI === true
            enabled: root.model.canRequestAI
            symbol: "sparkles"
            label: root.model.text("GROUP_CHAT.ASK_AI")
            onClicked: root.askAI()
        }
        ToolbarButton {
            id: optionsButton
            objectName: "groupChatOptionsButton"
            visible: root.open
            symbol: "ellipsis.circle"
            label: root.model.text("GROUP_CHAT.OPTIONS")
            onClicked: optionsMenu.popup(optionsButton, 0, optionsButton.height)
            Menu {
                id: optionsMenu
                objectName: "groupChatOptionsMenu"
                MenuItem {
                    objectName: "groupChatOlderItem"
                    visible: root.conversation.hasOlder === true
                    height: visible ? implicitHeight : 0
                    enabled: !root.model.loadingOlder
                    text: root.model.text("GROUP_CHAT.OLDER")
                    onTriggered: root.model.loadOlder()
                }
                MenuItem {
                    objectName: "groupChatArchiveItem"
                    visible: root.conversation.isManager === true
                    height: visible ? implicitHeight : 0
                    enabled: !root.model.managing
                    text: root.model.text(root.conversation.archived === true ? "GROUP_CHAT.REOPEN" : "GROUP_CHAT.ARCHIVE")
                    onTriggered: root.model.toggleArchived()
                }
                MenuItem {
                    objectName: "groupChatRefreshItem"
                    text: root.model.text("COMMON.REFRESH")
                    onTriggered: root.model.refresh()
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.open ? root.model.refresh() : root.model.loadChats()
    }
    Shortcut {
        sequence: "Ctrl+J"
        enabled: root.open && root.conversation.canRequestAI === true && root.model.canRequestAI
        onActivated: root.askAI()
    }
}
