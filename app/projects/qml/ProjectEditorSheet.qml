import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// Creates or changes a project: its name, its folders (chosen through the
// folder dialog, one of them primary) and its instructions. Saving approves
// the chosen folders; a refusal stays in the sheet.
Dialog {
    id: sheet
    objectName: "projectEditor"
    required property QtObject model
    modal: true
    width: 520
    title: sheet.model.text(sheet.model.editorId.length > 0 ? "DESKTOP_PROJECTS.DIALOG.EDIT_TITLE" : "DESKTOP_PROJECTS.DIALOG.CREATE_TITLE")

    function begin(id) {
        if (id.length > 0)
            sheet.model.beginEdit(id)
        else
            sheet.model.beginCreate()
        nameField.text = sheet.model.editorName()
        instructionsField.text = sheet.model.editorInstructions()
        sheet.open()
    }

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacing
        Label { text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.NAME"); color: Theme.secondaryText }
        TextField {
            id: nameField
            objectName: "projectNameField"
            Layout.fillWidth: true
            // Held to the name limit while typing or pasting; no trimming.
            onTextChanged: {
                const cut = sheet.model.cutText(text, sheet.model.nameLimit)
                if (cut !== text)
                    text = cut
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label { text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.FOLDERS"); color: Theme.secondaryText; Layout.fillWidth: true }
            Button {
                objectName: "projectAddFolder"
                text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.ADD_FOLDER")
                onClicked: folderDialog.open()
            }
        }
        ColumnRepeater {
            spacing: Theme.spacing
            model: sheet.model.editorFolders
            RowLayout {
                required property string modelData
                objectName: "projectEditorFolder-" + modelData
                Layout.fillWidth: true
                RadioButton {
                    checked: sheet.model.editorPrimary === parent.modelData
                    onClicked: sheet.model.setEditorPrimary(parent.modelData)
                    ToolTip.visible: hovered
                    ToolTip.text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.PRIMARY")
                }
                Label {
                    Layout.fillWidth: true
                    text: parent.modelData
                    color: Theme.text
                    elide: Text.ElideMiddle
                }
                Button {
                    flat: true
                    text: sheet.model.text("COMMON.DELETE")
                    onClicked: sheet.model.removeEditorFolder(parent.modelData)
                }
            }
        }
        Label { text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.INSTRUCTIONS"); color: Theme.secondaryText }
        TextBox {
            id: instructionsField
            objectName: "projectInstructionsField"
            Layout.fillWidth: true
            Layout.preferredHeight: 90
            wrapMode: TextEdit.Wrap
            Accessible.name: sheet.model.text("DESKTOP_PROJECTS.DIALOG.INSTRUCTIONS")
            onTextChanged: {
                const cut = sheet.model.cutText(text, sheet.model.instructionsLimit)
                if (cut !== text)
                    text = cut
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.INSTRUCTIONS_HINT")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "projectInstructionsCounter"
                text: sheet.model.characterCount(instructionsField.text) + " / " + sheet.model.instructionsLimit
                color: Theme.secondaryText
                font.family: "monospace"
            }
        }
        Label {
            objectName: "projectEditorError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: sheet.model.editorError
            color: Theme.danger
            wrapMode: Text.Wrap
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "projectSave"
            text: sheet.model.text("COMMON.SAVE")
            enabled: nameField.text.trim().length > 0 && sheet.model.editorFolders.indexOf(sheet.model.editorPrimary) >= 0
            onClicked: if (sheet.model.saveEditor(nameField.text, instructionsField.text)) sheet.close()
        }
        Button {
            text: sheet.model.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "projectFolderDialog"
        onAccepted: sheet.model.addEditorFolder(selectedFolder)
    }
}
