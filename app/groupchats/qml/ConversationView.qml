import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The open chat: the archive banner, the messages (older ones on request),
// the AI banner and, while the chat is open for writing, the composer. It
// scrolls to the end when it comes on screen and whenever the model asks.
Item {
    id: root
    objectName: "groupChatConversation"
    required property var model
    signal showQuestion(var message)
    readonly property var conversation: model.conversation

    component Banner: Rectangle {
        id: banner
        property string symbol
        property string text
        property bool busy: false
        Layout.fillWidth: true
        implicitHeight: bannerRow.implicitHeight + 16
        color: Theme.window
        Accessible.name: text
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8
            BusyIndicator { visible: banner.busy; running: visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
            Icon { visible: !banner.busy; name: banner.symbol; size: 14; color: Theme.secondaryText }
            Label { Layout.fillWidth: true; text: banner.text; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 1; wrapMode: Text.Wrap }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Banner {
            objectName: "groupChatArchivedBanner"
            visible: root.conversation.archived === true
            symbol: "archivebox"
            text: root.model.text("GROUP_CHAT.ARCHIVED")
        }

        ListView {
            id: messages
            objectName: "groupChatMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            topMargin: 16
            bottomMargin: 16
            leftMargin: 16
            rightMargin: 16
            Accessible.name: root.model.text("GROUP_CHAT.MESSAGES")
            ScrollBar.vertical: ScrollBar {}
            model: root.model.messages
            header: Column {
                width: messages.width - 32
                ToolButton {
                    objectName: "groupChatOlderButton"
                    visible: root.conversation.hasOlder === true
                    width: parent.width
                    flat: true
                    text: root.model.loadingOlder ? "…" : root.model.text("GROUP_CHAT.OLDER")
                    icon.source: ""
                    onClicked: root.model.loadOlder()
                }
                Label {
                    objectName: "groupChatEmpty"
                    visible: root.conversation.empty === true
                    width: parent.width
                    topPadding: 40
                    horizontalAlignment: Text.AlignHCenter
                    text: root.model.text("GROUP_CHAT.EMPTY")
                    color: Theme.secondaryText
                }
            }
            delegate: MessageBubble {
                required property var modelData
                width: messages.width - 32
                message: modelData
                chats: root.model
                canManage: root.conversation.canManage === true
                archived: root.conversation.archived === true
                pinLimitReached: root.conversation.pinLimitReached === true
                onReply: root.model.replyToMessage(modelData.id)
                onPin: root.model.togglePin(modelData.id)
                onShowQuestion: root.showQuestion(modelData)
            }
            Component.onCompleted: positionViewAtEnd()
            Connections {
                target: root.model
                function onScrollToEndChanged() { Qt.callLater(messages.positionViewAtEnd) }
            }
        }

        Banner {
            objectName: "groupChatAiBusyBanner"
            visible: root.model.aiBusyBanner
            busy: true
            text: root.model.text("GROUP_CHAT.AI_BUSY")
        }
        Banner {
            objectName: "groupChatAiFailedBanner"
            visible: root.model.aiFailedBanner
            symbol: "exclamationmark.triangle"
            text: root.model.text("GROUP_CHAT.AI_FAILED")
        }

        Rectangle {
            visible: root.conversation.archived !== true
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }
        ReplyComposer {
            visible: root.conversation.archived !== true
            Layout.fillWidth: true
            model: root.model
        }
    }
}
