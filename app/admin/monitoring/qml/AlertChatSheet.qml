import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// The conversation behind an alert, read-only: the user's prompts on the
// right as plain text, the answers below them drawn as Markdown (HTML in an
// answer is shown as text; links open only on the web or for mail).
Popup {
    id: sheet
    objectName: "alertChatPopup"
    property var model: null
    modal: true
    focus: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: Math.min(900, (parent ? parent.width : 900) - 40)
    height: Math.min(680, (parent ? parent.height : 680) - 40)
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onClosed: if (sheet.model) sheet.model.closeChat()

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        objectName: "alertChatSheet"
        spacing: 0
        Keys.onReturnPressed: sheet.close()

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 2
            Label {
                text: sheet.model ? sheet.model.text("ADMIN.AI_ALERTS.OPEN_CHAT") : ""
                color: Theme.text
                font.bold: true
            }
            Label {
                objectName: "alertChatSubtitle"
                text: sheet.model ? sheet.model.chatSubtitle : ""
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 12
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: messages
                objectName: "alertChatMessages"
                anchors.fill: parent
                anchors.margins: 16
                clip: true
                spacing: 16
                model: sheet.model ? sheet.model.chatMessages : []
                delegate: ColumnLayout {
                    width: ListView.view.width
                    spacing: 16
                    required property var modelData
                    Rectangle {
                        visible: modelData.prompt.length > 0
                        Layout.alignment: Qt.AlignRight
                        Layout.maximumWidth: parent.width * 0.8
                        implicitWidth: promptText.implicitWidth + 20
                        implicitHeight: promptText.implicitHeight + 20
                        radius: 10
                        color: Theme.window
                        TextEdit {
                            id: promptText
                            objectName: "alertChatPrompt"
                            x: 10
                            y: 10
                            width: Math.min(implicitWidth, parent.Layout.maximumWidth - 20)
                            text: modelData.prompt
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                        }
                    }
                    ColumnRepeater {
                        Layout.alignment: Qt.AlignRight
                        spacing: 2
                        model: modelData.attachments
                        delegate: RowLayout {
                            required property var modelData
                            objectName: "alertChatAttachment"
                            Layout.alignment: Qt.AlignRight
                            spacing: 4
                            Icon {
                                name: "doc"
                                size: 14
                                color: Theme.secondaryText
                            }
                            Label {
                                text: modelData
                                textFormat: Text.PlainText
                                color: Theme.secondaryText
                            }
                        }
                    }
                    MarkdownView {
                        objectName: "alertChatResponse"
                        visible: modelData.response.length > 0
                        Layout.fillWidth: true
                        source: modelData.response
                    }
                }
            }
            BusyIndicator {
                objectName: "alertChatLoading"
                anchors.centerIn: parent
                visible: sheet.model !== null && sheet.model.chatLoading
                running: visible
            }
            Label {
                objectName: "alertChatState"
                anchors.centerIn: parent
                visible: sheet.model !== null && !sheet.model.chatLoading
                         && (sheet.model.chatFailed || sheet.model.chatMessages.length === 0)
                text: !sheet.model ? "" : sheet.model.chatFailed ? sheet.model.text("CHAT.GENERIC_ERROR")
                                                                  : sheet.model.text("GROUP_CHAT.EMPTY")
                color: sheet.model && sheet.model.chatFailed ? Theme.danger : Theme.secondaryText
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Item { Layout.fillWidth: true }
            Button {
                objectName: "alertChatClose"
                text: sheet.model ? sheet.model.text("COMMON.CLOSE") : ""
                highlighted: true
                onClicked: sheet.close()
            }
        }
    }
}
