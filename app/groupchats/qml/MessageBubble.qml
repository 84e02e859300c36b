import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One message of the open chat: own messages at the trailing edge, others
// and the AI's at the leading edge. Header (AI mark, author, time, pin
// mark, reply button on hover), the quoted reply, the link to the AI
// request and the text, shown as written: plain text the user can select,
// never Markdown or markup. The bubble only calls its actions; the row's
// press action (the reply of assistive tools) answers the message.
Item {
    id: root
    required property var message
    required property var chats
    property bool canManage: false
    property bool archived: false
    property bool pinLimitReached: false
    signal reply()
    signal pin()
    signal showQuestion()
    readonly property bool hovering: hover.hovered
    readonly property real bubbleWidth: Math.min(560, width - 60)

    objectName: "groupChatBubble-" + message.id
    implicitHeight: bubble.height
    Accessible.name: message.accessibleName
    Accessible.role: Accessible.ListItem
    Accessible.onPressAction: if (!root.archived) root.reply()

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }

    Rectangle {
        id: bubble
        x: root.message.isOwn ? root.width - width : 0
        width: root.bubbleWidth
        height: content.implicitHeight + 20
        radius: 12
        color: root.message.isOwn ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                  : root.message.isAI ? Qt.rgba(0.55, 0.35, 0.85, 0.08) : Theme.surface
        border.width: root.message.isAI ? 1 : 0
        border.color: Qt.rgba(0.55, 0.35, 0.85, 0.35)

        ColumnLayout {
            id: content
            x: 10
            y: 10
            width: root.bubbleWidth - 20
            spacing: 5

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Icon { visible: root.message.isAI; name: "sparkles"; size: 12; color: Qt.rgba(0.55, 0.35, 0.85, 1) }
                Label {
                    objectName: "groupChatAuthor-" + root.message.id
                    text: root.message.author
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.bodySize - 2
                    font.weight: Font.DemiBold
                }
                Label {
                    visible: root.message.time.length > 0
                    text: root.message.time
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    ToolTip.text: root.message.timeTooltip || ""
                    ToolTip.visible: timeHover.hovered
                    HoverHandler { id: timeHover }
                }
                Icon {
                    objectName: "groupChatPinMark-" + root.message.id
                    visible: root.message.pinned
                    name: "pin.fill"
                    size: 10
                    color: Theme.secondaryText
                    ToolTip.text: root.chats.text("GROUP_CHAT.PINNED")
                    ToolTip.visible: pinHover.hovered
                    HoverHandler { id: pinHover }
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "groupChatReplyButton-" + root.message.id
                    visible: !root.archived && root.hovering
                    implicitWidth: 24
                    implicitHeight: 20
                    flat: true
                    contentItem: Icon { name: "arrowshape.turn.up.left"; size: 14; color: Theme.secondaryText }
                    ToolTip.text: root.chats.text("GROUP_CHAT.REPLY")
                    ToolTip.visible: hovered
                    Accessible.name: ToolTip.text
                    onClicked: root.reply()
                }
            }

            RowLayout {
                objectName: "groupChatQuote-" + root.message.id
                visible: root.message.hasQuote
                Layout.fillWidth: true
                spacing: 6
                Rectangle { Layout.preferredWidth: 3; Layout.fillHeight: true; radius: 1.5; color: Qt.rgba(0.5, 0.5, 0.5, 0.5) }
                Label {
                    Layout.fillWidth: true
                    objectName: "groupChatQuoteText-" + root.message.id
                    // The quoted author in bold; both as written (escaped).
                    text: root.message.quote
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 1
                }
            }

            ToolButton {
                objectName: "groupChatViewAiRequest-" + root.message.id
                visible: root.message.hasAiQuestion
                flat: true
                padding: 0
                contentItem: RowLayout {
                    spacing: 4
                    Icon { name: "info.circle"; size: 13; color: Theme.accent }
                    Label { text: root.chats.text("GROUP_CHAT.VIEW_AI_REQUEST"); color: Theme.accent; font.pixelSize: Theme.bodySize - 1 }
                }
                onClicked: root.showQuestion()
            }

            TextEdit {
                objectName: "groupChatBubbleText-" + root.message.id
                Layout.fillWidth: true
                text: root.message.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                persistentSelection: false
                wrapMode: TextEdit.Wrap
                color: Theme.text
                selectionColor: Theme.accent
                selectedTextColor: "white"
                font.pixelSize: Theme.bodySize
                Accessible.ignored: true
            }
            Label {
                objectName: "groupChatShortened-" + root.message.id
                visible: root.message.shortened === true
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: root.chats.text("GROUP_CHAT.TEXT_SHORTENED")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
            }
        }
    }

    Menu {
        id: menu
        MenuItem {
            objectName: "groupChatMenuReply"
            visible: !root.archived
            height: visible ? implicitHeight : 0
            text: root.chats.text("GROUP_CHAT.REPLY")
            onTriggered: root.reply()
        }
        MenuItem {
            objectName: "groupChatMenuPin"
            visible: root.canManage
            height: visible ? implicitHeight : 0
            enabled: root.message.pinned || !root.pinLimitReached
            text: root.chats.text(root.message.pinned ? "GROUP_CHAT.UNPIN" : "GROUP_CHAT.PIN")
            onTriggered: root.pin()
        }
        MenuItem {
            visible: root.message.hasAiQuestion
            height: visible ? implicitHeight : 0
            text: root.chats.text("GROUP_CHAT.VIEW_AI_REQUEST")
            onTriggered: root.showQuestion()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "groupChatMenuCopy"
            text: root.chats.text("MESSAGE.COPY")
            onTriggered: root.chats.copyMessage(root.message.id)
        }
    }
}
