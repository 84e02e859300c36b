import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The group chats this group takes part in, active or archived; a chat
// opens on the group chats screen, and a teacher the backend allows can
// start a new one for the group.
Item {
    id: tab
    objectName: "groupChatsTab"
    required property QtObject model
    required property var workspace
    property bool archived: false
    property bool creating: false
    property string activity: "discussion"

    Connections {
        target: tab.model
        function onChatCreated(chatId) {
            tab.creating = false
            chatName.text = ""
            tab.workspace.navigate("groupChats", chatId)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: tab.model.chats.filter(chat => chat.archived === tab.archived)
            header: Label {
                width: list.width
                padding: 12
                visible: tab.model.chatsFailed || list.count === 0
                height: visible ? implicitHeight : 0
                text: L10n.t(tab.model.chatsFailed ? "GROUP_CHAT.ERROR" : "GROUP_CHAT.NO_GROUPS")
                color: tab.model.chatsFailed ? Theme.danger : Theme.secondaryText
            }
            delegate: ItemDelegate {
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "chatRow-" + modelData.id
                width: list.width
                onClicked: tab.workspace.navigate("groupChats", modelData.id)
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { objectName: "chatRowName-" + modelData.id; Layout.fillWidth: true; text: modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; color: Theme.text }
                        Label {
                            objectName: "chatRowActivity-" + modelData.id
                            visible: modelData.activity.length > 0
                            text: modelData.activity
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Icon { name: "chevron.forward"; size: 14; color: Theme.secondaryText }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            TabBar {
                TabButton { text: L10n.t("GROUP_CHAT.ACTIVE"); width: implicitWidth; checked: !tab.archived; onClicked: tab.archived = false }
                TabButton { text: L10n.t("GROUP_CHAT.ARCHIVED"); width: implicitWidth; checked: tab.archived; onClicked: tab.archived = true }
            }
            Item { Layout.fillWidth: true }
            Button { visible: tab.model.chatsFailed; text: L10n.t("GROUP_CHAT.RETRY"); onClicked: tab.model.loadChats() }
            Button {
                objectName: "createChatButton"
                visible: tab.model.canCreateChat
                text: L10n.t("GROUP_CHAT.CREATE") + "\u2026"
                onClicked: tab.creating = true
            }
        }
    }

    Popup {
        objectName: "createChatSheet"
        anchors.centerIn: parent
        width: 460
        height: 340
        modal: true
        visible: tab.creating
        onClosed: tab.creating = false
        ColumnLayout {
            anchors.fill: parent
            Label { text: L10n.t("GROUP_CHAT.CREATE"); font.bold: true; color: Theme.text }
            Label { text: L10n.t("GROUP_CHAT.NAME"); color: Theme.text }
            TextField { id: chatName; objectName: "chatName"; Layout.fillWidth: true; enabled: !tab.model.creatingChat }
            Label { text: L10n.t("GROUP_CHAT.ACTIVITY"); color: Theme.text }
            ComboBox {
                Layout.fillWidth: true
                model: ["discussion", "hint", "check", "debate", "feedback", "reflection"]
                displayText: L10n.t("GROUP_CHAT.ACTIVITY_" + tab.activity)
                delegate: ItemDelegate { required property string modelData; text: L10n.t("GROUP_CHAT.ACTIVITY_" + modelData); width: parent ? parent.width : 0 }
                onActivated: index => tab.activity = model[index]
            }
            Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.t("GROUP_CHAT.STEPS_" + tab.activity); color: Theme.secondaryText }
            Item { Layout.fillHeight: true }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button { text: L10n.t("GROUP_CHAT.CANCEL"); onClicked: tab.creating = false }
                Button {
                    objectName: "createChatConfirm"
                    text: L10n.t("GROUP_CHAT.CREATE")
                    enabled: tab.model.creatingChat ? false : tab.model.canCreateChatNamed(chatName.text)
                    onClicked: tab.model.createChat(chatName.text, tab.activity)
                }
            }
        }
    }
}
