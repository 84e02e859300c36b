import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The AI authoring panel: what it does, the conversation (it follows each
// new message to the end), the failure of the last request with a retry
// for a workflow made from an assistant, the checklist of a proposal that
// was kept aside, and the prompt bar, where Return sends.
Rectangle {
    id: panel
    objectName: "workflowAiPanel"
    required property QtObject editor
    required property var window
    color: Theme.surface

    // Sends the prompt as typed; after the request the selection is
    // cleared, since the graph may have been replaced.
    function send() {
        const text = prompt.text
        if (text.trim() === "" || panel.editor.busy)
            return
        panel.window.aiPrompt = ""
        prompt.text = ""
        panel.clearsSelection = true
        panel.editor.requestAiProposal(text)
    }
    function retryConversion() {
        panel.editor.requestAiProposal(panel.editor.text("ASSISTANTS.TO_WORKFLOW.PROMPT"))
    }
    property bool clearsSelection: false
    Connections {
        target: panel.editor
        function onStateChanged() {
            if (panel.clearsSelection && !panel.editor.aiBusy) {
                panel.clearsSelection = false
                panel.window.selection = ""
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            objectName: "workflowAiScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            ColumnLayout {
                id: blocks
                width: scroller.availableWidth
                spacing: 10

                Item { implicitHeight: 4 }
                RowLayout {
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    spacing: 6
                    Icon { name: "wand.and.stars"; size: 16; color: Theme.text }
                    Label {
                        text: panel.editor.text("AI_AUTHORING.WORKFLOW")
                        font.bold: true
                        color: Theme.text
                    }
                }
                Label {
                    objectName: "workflowAiHint"
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.fillWidth: true
                    text: panel.editor.text("AI_AUTHORING.WORKSPACE_HINT")
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                }
                Label {
                    objectName: "workflowAiConversionHint"
                    visible: panel.editor.convertedFromAssistant
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.fillWidth: true
                    text: panel.editor.text("ASSISTANTS.TO_WORKFLOW.HINT")
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    objectName: "workflowAiMessages"
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.fillWidth: true
                    spacing: 8
                    model: panel.editor.aiMessages
                    delegate: Rectangle {
                        id: bubble
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: bubbleRow.implicitHeight + 20
                        radius: 8
                        color: modelData.role === "user" ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : Theme.window
                        RowLayout {
                            id: bubbleRow
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 8
                            Icon {
                                Layout.alignment: Qt.AlignTop
                                name: bubble.modelData.role === "user" ? "person.circle" : "sparkles"
                                size: 14
                                color: Theme.secondaryText
                            }
                            TextEdit {
                                Layout.fillWidth: true
                                text: bubble.modelData.text
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                color: Theme.text
                                font.pixelSize: Theme.bodySize
                            }
                        }
                    }
                }
                BusyIndicator {
                    visible: panel.editor.aiBusy
                    running: visible
                    Layout.alignment: Qt.AlignHCenter
                }
                RowLayout {
                    objectName: "workflowAiErrorRow"
                    visible: panel.editor.aiError !== ""
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.fillWidth: true
                    spacing: 6
                    Icon { Layout.alignment: Qt.AlignTop; name: "exclamationmark.triangle"; size: 14; color: Theme.danger }
                    Label {
                        objectName: "workflowAiError"
                        text: panel.editor.aiErrorText
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Button {
                    objectName: "workflowAiRetry"
                    Layout.leftMargin: 14
                    visible: panel.editor.aiError !== "" && panel.editor.convertedFromAssistant
                    enabled: !panel.editor.busy
                    text: panel.editor.text("COMMON.RETRY")
                    onClicked: panel.retryConversion()
                }
                ColumnLayout {
                    objectName: "workflowAiIssues"
                    visible: panel.editor.aiIssues.length > 0
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        text: panel.editor.text("SHARED.WORKFLOW.VALIDATION_TITLE")
                        font.weight: Font.DemiBold
                        color: Theme.warning
                    }
                    ColumnRepeater {
                        model: panel.editor.aiIssues
                        delegate: Label {
                            required property string modelData
                            text: "\u2022 " + modelData
                            color: Theme.warning
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                // The end of the conversation, which a new message scrolls to.
                Item {
                    id: endMarker
                    objectName: "workflowAiEnd"
                    implicitHeight: 1
                    Layout.fillWidth: true
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            TextBox {
                id: prompt
                objectName: "workflowAiPrompt"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Math.max(contentHeight + topPadding + bottomPadding, 52), 120)
                wrapMode: TextEdit.Wrap
                placeholderText: panel.editor.text("ASSISTANTS.AI_EDIT.REQUEST")
                onTextChanged: panel.window.aiPrompt = text
                // Return sends; Shift+Return starts a new line.
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    panel.send()
                }
                Keys.onEnterPressed: event => panel.send()
            }
            Button {
                objectName: "workflowAiSend"
                Layout.alignment: Qt.AlignBottom
                Layout.preferredWidth: 44
                enabled: !panel.editor.busy && prompt.text.trim() !== ""
                onClicked: panel.send()
                ToolTip.visible: hovered
                ToolTip.text: panel.editor.text("ASSISTANTS.AI_EDIT.GENERATE")
                Accessible.name: panel.editor.text("ASSISTANTS.AI_EDIT.GENERATE")
                contentItem: Icon { name: "paperplane.fill"; size: 16; color: Theme.text }
            }
        }
    }

    // Each new message brings the end of the conversation into view.
    property int shownMessages: 0
    Component.onCompleted: shownMessages = panel.editor.aiMessages.length
    Connections {
        target: panel.editor
        function onAiChanged() {
            if (panel.editor.aiMessages.length === panel.shownMessages) return
            panel.shownMessages = panel.editor.aiMessages.length
            Qt.callLater(function() {
                const flick = scroller.contentItem
                flick.contentY = Math.max(0, flick.contentHeight - flick.height)
            })
        }
    }
}
