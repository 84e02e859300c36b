import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// Creates or changes a project: its name, its folders (chosen through the
// folder dialog, which approves them at once, or from the folders approved
// before; one of them primary) and its instructions. A refusal stays in the
// sheet.
Dialog {
    id: sheet
    objectName: "projectEditor"
    required property QtObject model
    modal: true
    width: 520
    // Escape and Cancel ask first while something was typed or chosen; a
    // click beside the sheet does not close it.
    closePolicy: Popup.NoAutoClose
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
    function requestClose() {
        if (sheet.model.editorHoldsChanges(nameField.text, instructionsField.text))
            unsaved.open()
        else
            sheet.close()
    }
    function save() {
        if (sheet.model.saveEditor(nameField.text, instructionsField.text))
            sheet.close()
    }
    readonly property bool canSave: nameField.text.trim().length > 0
                                    && sheet.model.editorFolders.indexOf(sheet.model.editorPrimary) >= 0
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: sheet.visible && !unsaved.visible && !folderDialog.visible
        onActivated: sheet.requestClose()
    }
    UnsavedChangesDialog {
        id: unsaved
        canSave: sheet.canSave
        onSaveChosen: sheet.save()
        onDiscardChosen: sheet.close()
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
        Label { text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.FOLDERS"); color: Theme.secondaryText }
        // Without a folder the sheet says once that saving waits for one.
        Label {
            objectName: "projectFolderRequired"
            Layout.fillWidth: true
            visible: sheet.model.editorFolders.length === 0
            text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.FOLDER_REQUIRED")
            color: Theme.warning
            wrapMode: Text.Wrap
        }
        ColumnRepeater {
            spacing: 2
            model: sheet.model.editorFolders
            Rectangle {
                id: folderRow
                required property string modelData
                readonly property bool primary: sheet.model.editorPrimary === modelData
                readonly property string shortName: {
                    const parts = modelData.split("/").filter(p => p.length > 0)
                    return parts.length > 0 ? parts[parts.length - 1] : modelData
                }
                objectName: "projectEditorFolder-" + modelData
                Layout.fillWidth: true
                implicitHeight: folderLine.implicitHeight + 6
                color: "transparent"
                ToolTip.visible: rowHover.hovered
                ToolTip.text: modelData
                HoverHandler { id: rowHover }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: folderMenu.popup()
                }
                RowLayout {
                    id: folderLine
                    anchors.fill: parent
                    spacing: 8
                    Icon {
                        name: folderRow.primary ? "star" : "folder"
                        color: folderRow.primary ? Theme.accent : Theme.secondaryText
                        size: 16
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label { text: folderRow.shortName; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label {
                            Layout.fillWidth: true
                            text: folderRow.modelData
                            color: Theme.secondaryText
                            font.pixelSize: 11
                            elide: Text.ElideMiddle
                            LayoutMirroring.enabled: false
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    Label {
                        objectName: "projectEditorPrimaryBadge"
                        visible: folderRow.primary
                        text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.PRIMARY")
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.text
                        leftPadding: 7
                        rightPadding: 7
                        topPadding: 2
                        bottomPadding: 2
                        background: Rectangle { radius: height / 2; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15) }
                    }
                    ToolButton {
                        objectName: "projectEditorMakePrimary"
                        visible: !folderRow.primary
                        icon.source: Icons.source("star", Theme.secondaryText)
                        icon.width: 14
                        icon.height: 14
                        flat: true
                        ToolTip.visible: hovered
                        ToolTip.text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.PRIMARY_TOOLTIP")
                        Accessible.name: sheet.model.text("DESKTOP_PROJECTS.DIALOG.PRIMARY_TOOLTIP") + ": " + folderRow.shortName
                        onClicked: sheet.model.setEditorPrimary(folderRow.modelData)
                    }
                    ToolButton {
                        objectName: "projectEditorRemove"
                        icon.source: Icons.source("minus.circle.fill", Theme.secondaryText)
                        icon.width: 14
                        icon.height: 14
                        flat: true
                        ToolTip.visible: hovered
                        ToolTip.text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.REMOVE_FOLDER")
                        Accessible.name: sheet.model.text("DESKTOP_PROJECTS.DIALOG.REMOVE_FOLDER") + ": " + folderRow.shortName
                        onClicked: sheet.model.removeEditorFolder(folderRow.modelData)
                    }
                }
                Menu {
                    id: folderMenu
                    MenuItem {
                        visible: !folderRow.primary
                        height: visible ? implicitHeight : 0
                        text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.PRIMARY_TOOLTIP")
                        onTriggered: sheet.model.setEditorPrimary(folderRow.modelData)
                    }
                    MenuItem {
                        text: sheet.model.text("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                        onTriggered: sheet.model.revealFolder(folderRow.modelData)
                    }
                    MenuSeparator {}
                    MenuItem {
                        text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.REMOVE_FOLDER")
                        palette.windowText: Theme.danger
                        onTriggered: sheet.model.removeEditorFolder(folderRow.modelData)
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Button {
                objectName: "projectAddFolder"
                text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.ADD_FOLDER")
                icon.source: Icons.source("folder", Theme.text)
                icon.width: 16
                icon.height: 16
                enabled: sheet.model.editorFolders.length < sheet.model.folderLimit
                onClicked: folderDialog.open()
            }
            Button {
                id: approvedButton
                objectName: "projectAddApproved"
                visible: sheet.model.availableApprovedFolders.length > 0
                enabled: sheet.model.editorFolders.length < sheet.model.folderLimit
                text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.ADD_APPROVED")
                icon.source: Icons.source("folder", Theme.text)
                icon.width: 16
                icon.height: 16
                onClicked: approvedMenu.popup(approvedButton, 0, approvedButton.height)
            }
            Item { Layout.fillWidth: true }
        }
        Menu {
            id: approvedMenu
            objectName: "projectApprovedMenu"
            Instantiator {
                model: sheet.model.availableApprovedFolders
                delegate: MenuItem {
                    required property string modelData
                    objectName: "projectApproved-" + modelData
                    text: modelData
                    onTriggered: sheet.model.addEditorFolder(modelData)
                }
                onObjectAdded: (index, object) => approvedMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => approvedMenu.removeItem(object)
            }
        }
        Label {
            Layout.fillWidth: true
            text: sheet.model.text("DESKTOP_PROJECTS.DIALOG.FOLDERS_HINT")
            color: Theme.secondaryText
            font.pixelSize: 12
            wrapMode: Text.Wrap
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
            enabled: sheet.canSave
            onClicked: sheet.save()
        }
        Button {
            objectName: "projectCancel"
            text: sheet.model.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: sheet.requestClose()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "projectFolderDialog"
        acceptLabel: sheet.model.text("DESKTOP_PROJECTS.DIALOG.ADD_FOLDER").replace("\u2026", "")
        onAccepted: sheet.model.addChosenFolder(selectedFolder)
    }
}
