import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The reply bar, the message input with its send button and the counter.
// Return sends (the model refuses what cannot be sent); Shift+Return
// breaks the line; Escape drops the reply target. A failed send keeps the
// text, which lives in the model.
ColumnLayout {
    id: root
    objectName: "groupChatComposer"
    required property var model
    spacing: 6

    Item { Layout.preferredHeight: 4 }

    RowLayout {
        objectName: "groupChatReplyBar"
        visible: root.model.hasReplyTo
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 8
        Icon { name: "arrowshape.turn.up.left"; size: 14; color: Theme.secondaryText }
        Label {
            objectName: "groupChatReplyLine"
            Layout.fillWidth: true
            text: root.model.replyLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
        }
        ToolButton {
            objectName: "groupChatReplyCancel"
            flat: true
            contentItem: Icon { name: "xmark.circle.fill"; size: 14; color: Theme.secondaryText }
            ToolTip.text: root.model.text("GROUP_CHAT.CANCEL")
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            onClicked: root.model.clearReply()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(input.implicitHeight, 44), 180) + 12
            radius: 10
            color: Theme.surface
            border.width: 1
            border.color: Theme.separator

            ScrollView {
                anchors.fill: parent
                anchors.margins: 6
                TextArea {
                    id: input
                    objectName: "groupChatComposerInput"
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    placeholderText: root.model.text("GROUP_CHAT.MESSAGE")
                    Accessible.name: root.model.text("GROUP_CHAT.MESSAGE")
                    text: root.model.draft
                    color: Theme.text
                    font.pixelSize: Theme.bodySize
                    background: null
                    onTextChanged: if (text !== root.model.draft) root.model.draft = text
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) {
                            event.accepted = false
                            return
                        }
                        root.model.send()
                    }
                    Keys.onEnterPressed: event => {
                        if (event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) {
                            event.accepted = false
                            return
                        }
                        root.model.send()
                    }
                    Connections {
                        target: root.model
                        function onFocusRequestChanged() { Qt.callLater(input.forceActiveFocus) }
                    }
                    Keys.onEscapePressed: event => {
                        if (root.model.hasReplyTo) root.model.clearReply()
                        else event.accepted = false
                    }
                }
            }
        }

        ToolButton {
            objectName: "groupChatSendButton"
            Layout.alignment: Qt.AlignBottom
            enabled: root.model.canSend
            flat: true
            contentItem: Item {
                implicitWidth: 28
                implicitHeight: 28
                BusyIndicator { anchors.fill: parent; visible: root.model.sending; running: visible }
                Icon {
                    anchors.centerIn: parent
                    visible: !root.model.sending
                    name: "arrow.up.circle.fill"
                    size: 24
                    color: root.model.canSend ? Theme.accent : Theme.secondaryText
                }
            }
            ToolTip.text: root.model.text("GROUP_CHAT.SEND")
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            onClicked: root.model.send()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Item { Layout.fillWidth: true }
        Label {
            objectName: "groupChatCounter"
            text: root.model.draftCount + " / 4000"
            color: root.model.draftTooLong ? Theme.danger : Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
            font.family: "monospace"
        }
    }

    Item { Layout.preferredHeight: 4 }
}
