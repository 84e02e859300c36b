import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants

// The workflow's settings on a working copy (`draft`), made from the model
// when the sheet opens and written back only on Save; Cancel drops it.
Popup {
    id: sheet
    objectName: "workflowSettingsSheet"
    required property QtObject editor
    property var draft: null

    function tr(key) { return editor.text(key) }

    modal: true
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.max(0, Math.round((parent ? parent.height - height : 0) / 2))
    width: 620
    height: Math.min(720, Math.max(600, parent ? parent.height - 40 : 720))
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: draft = editor.settingsDraft()
    onClosed: draft = null

    readonly property var sourceChoices: [
        {"value": "automatisch", "label": editor.text("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_AUTO")},
        {"value": "volledig_vereist", "label": editor.text("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_FULL")}
    ]

    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    component SectionTitle: Label {
        font.bold: true
        color: Theme.text
        Layout.topMargin: 10
    }
    component Hint: Label {
        color: Theme.secondaryText
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    component ChosenRow: RowLayout {
        id: chosen
        required property var entry
        required property string symbol
        required property string kind
        Layout.fillWidth: true
        Icon { name: chosen.symbol; size: 16; color: Theme.secondaryText }
        Label {
            text: chosen.entry.display
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        ToolButton {
            objectName: "workflowRemoveChosen-" + chosen.entry.display
            text: "\u2296"
            ToolTip.visible: hovered
            ToolTip.text: sheet.tr("COMMON.DELETE")
            Accessible.name: sheet.tr("COMMON.DELETE") + " " + chosen.entry.display
            onClicked: sheet.draft.removeChosen(chosen.kind, chosen.entry.name)
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        ScrollView {
            id: form
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: form.availableWidth - 40
                x: 20
                spacing: 6

                // General.
                Label {
                    text: sheet.tr(sheet.editor.isNew ? "SHARED.WORKFLOW.NEW_TITLE" : "SHARED.WORKFLOW.EDIT_TITLE")
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                    Layout.topMargin: 16
                }
                Label { text: sheet.tr("SHARED.WORKFLOW.FORM_NAME"); color: Theme.secondaryText }
                TextField {
                    id: nameField
                    objectName: "workflowNameField"
                    Layout.fillWidth: true
                    placeholderText: sheet.tr("SHARED.WORKFLOW.FORM_NAME_PLACEHOLDER")
                    text: sheet.draft !== null ? sheet.draft.name : ""
                    onTextChanged: if (sheet.draft !== null) sheet.draft.name = text
                }
                Label { text: sheet.tr("SHARED.WORKFLOW.FORM_DESCRIPTION"); color: Theme.secondaryText }
                TextArea {
                    objectName: "workflowSummaryField"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 48
                    wrapMode: TextEdit.Wrap
                    background: Rectangle { color: Theme.surface; border.color: Theme.separator }
                    placeholderText: sheet.tr("SHARED.WORKFLOW.FORM_DESCRIPTION_PLACEHOLDER")
                    text: sheet.draft !== null ? sheet.draft.summary : ""
                    onTextChanged: if (sheet.draft !== null) sheet.draft.summary = text
                }
                Label { text: sheet.tr("SHARED.WORKFLOW.FORM_MODEL"); color: Theme.secondaryText }
                ComboBox {
                    id: modelBox
                    objectName: "workflowModelPicker"
                    Layout.fillWidth: true
                    model: sheet.draft !== null ? sheet.draft.modelRows : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: sheet.draft !== null ? sheet.draft.modelRows.map(r => r.value).indexOf(sheet.draft.model) : -1
                    onActivated: index => sheet.draft.model = sheet.draft.modelRows[index].value
                }
                Label { text: sheet.tr("SHARED.WORKFLOW.IMAGE_MODEL"); color: Theme.secondaryText }
                ComboBox {
                    objectName: "workflowImageModelPicker"
                    Layout.fillWidth: true
                    model: sheet.draft !== null ? sheet.draft.imageModelRows : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: sheet.draft !== null ? sheet.draft.imageModelRows.map(r => r.value).indexOf(sheet.draft.imageModel) : -1
                    onActivated: index => sheet.draft.imageModel = sheet.draft.imageModelRows[index].value
                }

                // Permissions.
                SectionTitle { text: sheet.tr("DIALOGS.CHATBOT_FORM.PERMISSIONS_TITLE") }
                Switch {
                    objectName: "workflowViewFiles"
                    text: sheet.tr("DIALOGS.CHATBOT_FORM.CAN_VIEW_FILES")
                    checked: sheet.draft !== null && sheet.draft.canViewFiles
                    onToggled: sheet.draft.canViewFiles = checked
                }
                Switch {
                    objectName: "workflowViewImages"
                    text: sheet.tr("DIALOGS.CHATBOT_FORM.CAN_VIEW_IMAGES")
                    checked: sheet.draft !== null && sheet.draft.canViewImages
                    onToggled: sheet.draft.canViewImages = checked
                }
                Switch {
                    objectName: "workflowAddFiles"
                    visible: sheet.draft !== null && sheet.draft.canViewFiles
                    text: sheet.tr("DIALOGS.CHATBOT_FORM.CAN_ADD_FILES")
                    checked: sheet.draft !== null && sheet.draft.canAddFiles
                    onToggled: sheet.draft.canAddFiles = checked
                }
                Switch {
                    objectName: "workflowAddImages"
                    visible: sheet.draft !== null && sheet.draft.canViewImages
                    text: sheet.tr("DIALOGS.CHATBOT_FORM.CAN_ADD_IMAGES")
                    checked: sheet.draft !== null && sheet.draft.canAddImages
                    onToggled: sheet.draft.canAddImages = checked
                }
                Label { text: sheet.tr("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_LABEL"); color: Theme.secondaryText }
                ComboBox {
                    objectName: "workflowSourceText"
                    Layout.fillWidth: true
                    model: sheet.sourceChoices
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: sheet.draft !== null && sheet.draft.sourceText === "volledig_vereist" ? 1 : 0
                    onActivated: index => sheet.draft.sourceText = sheet.sourceChoices[index].value
                }
                Hint { text: sheet.tr("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_HINT") }

                // Ownership and visibility.
                SectionTitle {
                    visible: sheet.draft !== null && sheet.draft.showsOwnershipSection
                    text: sheet.tr("ASSISTANTS.OWNERSHIP.LABEL")
                }
                ComboBox {
                    id: ownershipBox
                    objectName: "workflowOwnershipPicker"
                    visible: sheet.draft !== null && sheet.draft.showsOwnershipSection && sheet.draft.showsOwnershipPicker
                    Layout.fillWidth: true
                    model: sheet.draft !== null ? sheet.draft.ownershipRows : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: sheet.draft !== null ? sheet.draft.ownershipRows.map(r => r.value).indexOf(sheet.draft.ownership) : -1
                    onActivated: index => sheet.draft.ownership = sheet.draft.ownershipRows[index].value
                }
                Hint {
                    visible: ownershipBox.visible
                    objectName: "workflowSettingsOwnershipHint"
                    text: sheet.draft !== null ? sheet.draft.ownershipHint : ""
                }
                Label {
                    visible: sheet.draft !== null && sheet.draft.showsOwnershipSection && sheet.draft.showsVisibility
                    text: sheet.tr("ASSISTANTS.VISIBILITY.LABEL")
                    color: Theme.secondaryText
                }
                RowLayout {
                    visible: sheet.draft !== null && sheet.draft.showsOwnershipSection && sheet.draft.showsVisibility
                    RadioButton {
                        objectName: "workflowVisibilityPublic"
                        text: sheet.tr("ASSISTANTS.VISIBILITY.PUBLIC")
                        checked: sheet.draft !== null && sheet.draft.visibility === "openbaar"
                        onToggled: if (checked) sheet.draft.visibility = "openbaar"
                    }
                    RadioButton {
                        objectName: "workflowVisibilityPersonal"
                        text: sheet.tr("ASSISTANTS.VISIBILITY.PERSONAL")
                        checked: sheet.draft !== null && sheet.draft.visibility === "persoonlijk"
                        onToggled: if (checked) sheet.draft.visibility = "persoonlijk"
                    }
                }
                Hint {
                    visible: sheet.draft !== null && sheet.draft.showsOwnershipSection && sheet.draft.showsVisibility
                    text: sheet.tr(sheet.draft !== null && sheet.draft.visibility === "openbaar" ? "ASSISTANTS.VISIBILITY.PUBLIC_HINT"
                                                                                                 : "ASSISTANTS.VISIBILITY.PERSONAL_HINT")
                }

                // Tools, following the chosen model.
                SectionTitle { text: sheet.tr("SHARED.WORKFLOW.TOOLS_LABEL") }
                ColumnRepeater {
                    spacing: 6
                    model: sheet.draft !== null ? sheet.draft.toolRows : []
                    delegate: RowLayout {
                        id: toolRow
                        required property var modelData
                        Layout.fillWidth: true
                        Icon { name: toolRow.modelData.icon; size: 16; color: Theme.secondaryText }
                        Switch {
                            objectName: "workflowTool-" + toolRow.modelData.id
                            Layout.fillWidth: true
                            text: toolRow.modelData.label
                            checked: toolRow.modelData.on
                            onToggled: sheet.draft.setToolOn(toolRow.modelData.id, checked)
                            ToolTip.visible: hovered && toolRow.modelData.explanation !== ""
                            ToolTip.text: toolRow.modelData.explanation
                        }
                    }
                }

                // MCP servers: the workflow's own, which can only be removed here.
                SectionTitle { text: "MCP servers" }
                Label {
                    visible: sheet.draft !== null && sheet.draft.servers.length === 0
                    text: sheet.tr("NATIVE.ASSISTANTS.WORKFLOW_NO_MCP")
                    color: Theme.secondaryText
                }
                ColumnRepeater {
                    spacing: 6
                    model: sheet.draft !== null ? sheet.draft.servers : []
                    delegate: RowLayout {
                        id: serverRow
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Icon { name: "server.rack"; size: 16; color: Theme.secondaryText }
                        Label { text: serverRow.modelData.name; color: Theme.text }
                        Label {
                            text: serverRow.modelData.address
                            color: Theme.secondaryText
                            elide: Text.ElideMiddle
                            Layout.fillWidth: true
                        }
                        ToolButton {
                            objectName: "workflowRemoveServer-" + serverRow.index
                            text: "\u2296"
                            ToolTip.visible: hovered
                            ToolTip.text: sheet.tr("COMMON.DELETE")
                            Accessible.name: sheet.tr("COMMON.DELETE")
                            onClicked: sheet.draft.removeServer(serverRow.index)
                        }
                    }
                }

                // Files and images from the user's library.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    Label { text: sheet.tr("DIALOGS.CHATBOT_FORM.SELECTED_FILES"); font.bold: true; color: Theme.text }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "workflowSelectFiles"
                        text: sheet.tr("DIALOGS.CHATBOT_FORM.SELECT_FILES")
                        onClicked: librarySheet.openFor("files", sheet.draft.fileNames)
                    }
                }
                Hint {
                    visible: sheet.draft !== null && sheet.draft.files.length === 0
                    text: sheet.tr("DIALOGS.CHATBOT_FORM.SELECT_FILES_HINT")
                }
                ColumnRepeater {
                    spacing: 6
                    model: sheet.draft !== null ? sheet.draft.files : []
                    delegate: ChosenRow {
                        required property var modelData
                        entry: modelData
                        symbol: "doc.text"
                        kind: "files"
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Label { text: sheet.tr("DIALOGS.CHATBOT_FORM.SELECTED_IMAGES"); font.bold: true; color: Theme.text }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "workflowSelectImages"
                        text: sheet.tr("DIALOGS.CHATBOT_FORM.SELECT_IMAGES")
                        onClicked: librarySheet.openFor("images", sheet.draft.imageNames)
                    }
                }
                Hint {
                    visible: sheet.draft !== null && sheet.draft.images.length === 0
                    text: sheet.tr("DIALOGS.CHATBOT_FORM.SELECT_IMAGES_HINT")
                    Layout.bottomMargin: 12
                }
                ColumnRepeater {
                    spacing: 6
                    model: sheet.draft !== null ? sheet.draft.images : []
                    delegate: ChosenRow {
                        required property var modelData
                        entry: modelData
                        symbol: "photo"
                        kind: "images"
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Item { Layout.fillWidth: true }
            Button {
                objectName: "workflowSettingsCancel"
                text: sheet.tr("SHARED.CONFIRM_DIALOG.CANCEL")
                onClicked: sheet.close()
            }
            Button {
                objectName: "workflowSettingsSave"
                text: sheet.tr("SHARED.WORKFLOW.SAVE")
                highlighted: true
                enabled: sheet.draft !== null && sheet.draft.canSave
                onClicked: {
                    if (sheet.draft.save())
                        sheet.close()
                }
            }
        }
    }

    FileLibrarySheet {
        id: librarySheet
        parent: sheet.parent
        onSaved: names => sheet.draft.setChosen(librarySheet.kind, names)
    }
}
