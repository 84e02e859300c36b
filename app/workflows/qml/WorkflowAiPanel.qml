import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The AI authoring panel: the conversation, the problems of a proposal that
// was kept aside, the failure of the last request with its retry, and the
// prompt field.
Rectangle {
    id: panel
    objectName: "workflowAiPanel"
    required property QtObject editor
    required property var window
    color: Theme.surface

    function send() {
        const text = prompt.text
        if (text.trim() === "")
            return
        panel.window.aiPrompt = ""
        prompt.text = ""
        panel.editor.requestAiProposal(text)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Label {
            text: panel.editor.text("AI_AUTHORING.WORKFLOW")
            font.bold: true
            color: Theme.text
        }
        Label {
            visible: panel.editor.aiMessages.length === 0
            text: panel.editor.text("AI_AUTHORING.INTRO")
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        ListView {
            objectName: "workflowAiMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: panel.editor.aiMessages
            delegate: Rectangle {
                id: bubble
                required property var modelData
                width: ListView.view.width
                height: bubbleText.implicitHeight + 12
                radius: Theme.radius
                color: modelData.role === "user" ? Qt.rgba(0.14, 0.39, 0.92, 0.12) : Theme.window
                Label {
                    id: bubbleText
                    anchors.fill: parent
                    anchors.margins: 6
                    text: bubble.modelData.text
                    wrapMode: Text.Wrap
                    color: Theme.text
                }
            }
        }
        ColumnLayout {
            objectName: "workflowAiIssues"
            visible: panel.editor.aiIssues.length > 0
            Layout.fillWidth: true
            Label {
                text: panel.editor.text("AI_AUTHORING.ISSUES")
                font.bold: true
                color: Theme.danger
            }
            ColumnRepeater {
                model: panel.editor.aiIssues
                delegate: Label {
                    required property string modelData
                    text: "\u2022 " + modelData
                    color: Theme.danger
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        Label {
            objectName: "workflowAiError"
            visible: panel.editor.aiError !== ""
            text: panel.editor.aiErrorText
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        BusyIndicator {
            visible: panel.editor.aiBusy
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        TextBox {
            id: prompt
            objectName: "workflowAiPrompt"
            Layout.fillWidth: true
            Layout.preferredHeight: 80
            wrapMode: TextEdit.Wrap
            placeholderText: panel.editor.text("AI_AUTHORING.PLACEHOLDER")
            onTextChanged: panel.window.aiPrompt = text
        }
        Button {
            objectName: "workflowAiSend"
            text: panel.editor.text("AI_AUTHORING.SEND")
            enabled: !panel.editor.busy && prompt.text.trim() !== ""
            Layout.alignment: Qt.AlignRight
            onClicked: panel.send()
        }
    }
}
