import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The plain prompt field of a chat: binds to a ChatPromptModel.
Rectangle {
    id: view
    required property QtObject prompt
    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        spacing: Theme.spacing

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Label {
                objectName: "answer"
                width: view.width - Theme.spacing * 4
                text: view.prompt.answer
                wrapMode: Text.Wrap
                color: Theme.text
                font.pixelSize: Theme.bodySize
            }
        }

        Label {
            objectName: "error"
            Layout.fillWidth: true
            visible: view.prompt.error.length > 0
            text: view.prompt.error
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            TextField {
                id: field
                objectName: "promptField"
                Layout.fillWidth: true
                placeholderText: view.prompt.placeholder
                enabled: !view.prompt.running
                onAccepted: if (view.prompt.send(text)) text = ""
            }
            Button {
                objectName: "sendButton"
                text: view.prompt.sendLabel
                enabled: !view.prompt.running
                onClicked: if (view.prompt.send(field.text)) field.text = ""
            }
        }
    }
}
