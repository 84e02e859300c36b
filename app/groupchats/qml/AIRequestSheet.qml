import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// What was asked of the AI for one message: the kind of help and the
// question as it was submitted.
Popup {
    id: root
    objectName: "groupChatAiRequestSheet"
    required property var model
    property var message: ({})
    anchors.centerIn: T.Overlay.overlay
    modal: true
    width: 460
    height: 300
    padding: 0

    contentItem: ColumnLayout {
        spacing: 0
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                width: 460 - 40
                x: 20
                spacing: 12
                Item { Layout.preferredHeight: 8 }
                Label { text: root.model.text("GROUP_CHAT.AI_REQUEST_DETAILS"); color: Theme.text; font.bold: true; font.pixelSize: Theme.bodySize + 1 }
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: root.model.text("GROUP_CHAT.HELP"); color: Theme.text }
                    Item { Layout.fillWidth: true }
                    Label { objectName: "groupChatAiRequestHelp"; text: root.model.helpText(root.message); color: Theme.secondaryText }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: root.model.text("GROUP_CHAT.SUBMITTED_QUESTION"); color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
                    TextEdit {
                        objectName: "groupChatAiRequestQuestion"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: root.message.aiQuestion || ""
                        color: Theme.text
                        font.pixelSize: Theme.bodySize
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Item { Layout.fillWidth: true }
            Button {
                objectName: "groupChatAiRequestClose"
                text: root.model.text("GROUP_CHAT.CLOSE")
                highlighted: true
                onClicked: root.close()
            }
        }
    }
    Shortcut { enabled: root.opened; sequences: ["Return", "Enter"]; onActivated: root.close() }
}
