import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui
import Corvane.GroupChats

// The working surface: the toolbar over the list pane and the detail pane,
// the sheets and popovers the toolbar and the bubbles open, and the alert
// of the model's action errors.
Item {
    id: root
    objectName: "groupChatsContent"
    required property var model
    required property var workspace
    required property string chatId
    // The AI request sheet's message (a message map); empty when closed.
    property var question: ({})

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ChatToolbar {
            id: toolbar
            Layout.fillWidth: true
            model: root.model
            workspace: root.workspace
            onCreateChat: setupSheet.open()
            onAskAI: aiSheet.openWith(root.model.makeAIDraftMap())
            onManage: managementSheet.open()
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ChatListPane {
                Layout.preferredWidth: root.model.listWidth
                Layout.fillHeight: true
                model: root.model
                workspace: root.workspace
                chatId: root.chatId
            }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.separator }

            Item {
                objectName: "groupChatDetail"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    objectName: "groupChatSelectPlaceholder"
                    visible: root.chatId.length === 0
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 60, 420)
                    spacing: Theme.spacing
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "bubble.left.and.bubble.right"; size: 40; color: Theme.secondaryText }
                    Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: root.model.text("GROUP_CHAT.ALL"); color: Theme.text; font.pixelSize: Theme.titleSize; font.bold: true }
                    Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: root.model.text("NATIVE.GROUPCHAT.SELECT_CHAT"); color: Theme.secondaryText }
                }

                Loader {
                    anchors.fill: parent
                    active: root.chatId.length > 0 && root.model.hasConversation
                    sourceComponent: ConversationView {
                        model: root.model
                        onShowQuestion: message => {
                            root.question = message
                            requestSheet.open()
                        }
                    }
                }

                Column {
                    objectName: "groupChatLoading"
                    visible: root.chatId.length > 0 && !root.model.hasConversation && !root.model.conversationFailed
                    anchors.centerIn: parent
                    spacing: Theme.spacing
                    BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
                    Label { anchors.horizontalCenter: parent.horizontalCenter; text: root.model.text("GROUP_CHAT.LOADING"); color: Theme.secondaryText }
                }

                Column {
                    objectName: "groupChatFailed"
                    visible: root.chatId.length > 0 && !root.model.hasConversation && root.model.conversationFailed
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 60, 420)
                    spacing: Theme.spacing
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "exclamationmark.bubble"; size: 40; color: Theme.secondaryText }
                    Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: root.model.text("GROUP_CHAT.TITLE"); color: Theme.text; font.bold: true }
                    Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: root.model.text("GROUP_CHAT.ERROR"); color: Theme.secondaryText }
                    Button {
                        objectName: "groupChatRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.model.text("GROUP_CHAT.RETRY")
                        onClicked: root.model.loadConversation(false)
                    }
                }
            }
        }
    }

    ChatSetupSheet {
        id: setupSheet
        model: root.model
        onCreated: chatId => root.workspace.navigate("groupChats", chatId)
    }
    ChatAISheet { id: aiSheet; model: root.model }
    ChatManagementSheet { id: managementSheet; model: root.model }
    AIRequestSheet {
        id: requestSheet
        model: root.model
        message: root.question
        onClosed: root.question = ({})
    }

    // Shown while the model holds an error; closing it in any way clears it.
    Connections {
        target: root.model
        function onErrorChanged() { if (root.model.error.length > 0) errorDialog.open() }
    }
    Dialog {
        id: errorDialog
        objectName: "groupChatErrorDialog"
        anchors.centerIn: T.Overlay.overlay
        modal: true
        width: 420
        title: root.model.text("COMMON.ERROR")
        Component.onCompleted: if (root.model.error.length > 0) open()
        onClosed: root.model.clearError()
        contentItem: Label {
            objectName: "groupChatErrorText"
            text: root.model.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "groupChatErrorClose"
                text: root.model.text("GROUP_CHAT.CLOSE")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
