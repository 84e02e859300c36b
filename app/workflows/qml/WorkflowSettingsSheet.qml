import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The workflow's settings on a working copy, filled from the model when the
// sheet opens and written back only on Save; Cancel drops the copy.
Popup {
    id: sheet
    objectName: "workflowSettingsSheet"
    required property QtObject editor
    modal: true
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.max(0, Math.round((parent ? parent.height - height : 0) / 2))
    width: 600
    padding: 20

    readonly property var sourceChoices: [
        {"value": "automatisch", "label": editor.text("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_AUTO")},
        {"value": "volledig_vereist", "label": editor.text("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_FULL")}
    ]

    onAboutToShow: {
        nameField.text = editor.name
        summaryField.text = editor.summary
        modelField.text = editor.model
        systemPromptField.text = editor.systemPrompt
        firstPromptField.text = editor.firstPrompt
        sourceBox.currentIndex = editor.sourceText === "volledig_vereist" ? 1 : 0
        viewFiles.checked = editor.canViewFiles
        addFiles.checked = editor.canAddFiles
        viewImages.checked = editor.canViewImages
        addImages.checked = editor.canAddImages
    }

    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            text: sheet.editor.text("SHARED.WORKFLOW.SETTINGS")
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.NAME"); color: Theme.secondaryText }
        TextField {
            id: nameField
            objectName: "workflowNameField"
            Layout.fillWidth: true
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.DESCRIPTION"); color: Theme.secondaryText }
        TextField {
            id: summaryField
            objectName: "workflowSummaryField"
            Layout.fillWidth: true
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.MODEL"); color: Theme.secondaryText }
        TextField {
            id: modelField
            objectName: "workflowModelField"
            Layout.fillWidth: true
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.SYSTEM_PROMPT"); color: Theme.secondaryText }
        TextArea {
            id: systemPromptField
            objectName: "workflowSystemPromptField"
            Layout.fillWidth: true
            Layout.preferredHeight: 70
            wrapMode: TextEdit.Wrap
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.FIRST_PROMPT"); color: Theme.secondaryText }
        TextField {
            id: firstPromptField
            objectName: "workflowFirstPromptField"
            Layout.fillWidth: true
        }
        Label { text: sheet.editor.text("SHARED.WORKFLOW.SOURCE_TEXT"); color: Theme.secondaryText }
        ComboBox {
            id: sourceBox
            Layout.fillWidth: true
            model: sheet.sourceChoices
            textRole: "label"
            valueRole: "value"
        }
        GridLayout {
            columns: 2
            Switch {
                id: viewFiles
                objectName: "workflowViewFiles"
                text: sheet.editor.text("SHARED.WORKFLOW.CAN_VIEW_FILES")
            }
            Switch {
                id: addFiles
                enabled: viewFiles.checked
                text: sheet.editor.text("SHARED.WORKFLOW.CAN_ADD_FILES")
            }
            Switch {
                id: viewImages
                text: sheet.editor.text("SHARED.WORKFLOW.CAN_VIEW_IMAGES")
            }
            Switch {
                id: addImages
                enabled: viewImages.checked
                text: sheet.editor.text("SHARED.WORKFLOW.CAN_ADD_IMAGES")
            }
        }
        RowLayout {
            Layout.topMargin: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "workflowSettingsCancel"
                text: sheet.editor.text("COMMON.CANCEL")
                onClicked: sheet.close()
            }
            Button {
                objectName: "workflowSettingsSave"
                text: sheet.editor.text("COMMON.SAVE")
                highlighted: true
                onClicked: {
                    sheet.editor.name = nameField.text
                    sheet.editor.summary = summaryField.text
                    sheet.editor.model = modelField.text
                    sheet.editor.systemPrompt = systemPromptField.text
                    sheet.editor.firstPrompt = firstPromptField.text
                    sheet.editor.sourceText = sheet.sourceChoices[sourceBox.currentIndex].value
                    sheet.editor.canViewFiles = viewFiles.checked
                    sheet.editor.canAddFiles = addFiles.checked
                    sheet.editor.canViewImages = viewImages.checked
                    sheet.editor.canAddImages = addImages.checked
                    sheet.close()
                }
            }
        }
    }
}
