import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Writes a new personal note or changes one: title, tags and text. Typed
// tags become chips at a comma or Return, spelled as the other notes spell
// them, with suggestions from those notes. Saving is possible only while
// the note is valid; a saved note closes the sheet, a failed save keeps
// what was typed.
KnowledgeSheet {
    id: sheet
    objectName: "noteEditorSheet"
    property var note: ({ "id": "", "title": "", "content": "", "tags": [] })
    property var tags: sheet.note.tags !== undefined ? Array.from(sheet.note.tags) : []
    readonly property bool saving: sheet.model.busy
    readonly property bool savable: sheet.model.noteSavable(titleField.text, contentField.text, sheet.tags.join(","))
    readonly property var suggestions: sheet.model.tagSuggestions(sheet.tags, tagsField.text)
    function commitTags() {
        sheet.tags = sheet.model.committedTags(sheet.tags, tagsField.text)
        tagsField.text = ""
    }
    function removeTag(tag) { sheet.tags = sheet.tags.filter(t => t !== tag) }
    function save() {
        sheet.commitTags()
        sheet.model.saveNote({ "id": sheet.note.id, "title": titleField.text,
                               "content": contentField.text, "tags": sheet.tags.join(",") })
    }
    dirty: sheet.model.noteEdited(sheet.note, titleField.text, contentField.text, sheet.tags.join(","), tagsField.text)
    canSave: sheet.savable && !sheet.saving
    onSaveRequested: sheet.save()
    heading: sheet.model.t(sheet.note.id.length > 0 ? "DOCUMENTATIE.PERSONAL.EDIT_TITLE" : "DOCUMENTATIE.PERSONAL.NEW_TITLE")
    width: Math.min(parent ? parent.width - 40 : 640, 640)
    height: Math.min(parent ? parent.height - 40 : 600, 600)

    Connections {
        target: sheet.model
        function onNoteSaved(saved) { if (saved) sheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: Theme.spacing
        TextField {
            id: titleField
            objectName: "noteTitleField"
            Layout.fillWidth: true
            placeholderText: sheet.model.t("DOCUMENTATIE.PERSONAL.TITLE")
            text: sheet.note.title
            onTextChanged: {
                const cut = sheet.model.noteTitleCut(text)
                if (cut !== text)
                    text = cut
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            TextField {
                id: tagsField
                objectName: "noteTagsField"
                Layout.fillWidth: true
                placeholderText: sheet.model.t("DOCUMENTATIE.PERSONAL.TAGS_HINT")
                Accessible.name: sheet.model.t("DOCUMENTATIE.PERSONAL.TAGS")
                onTextChanged: if (text.indexOf(",") >= 0) Qt.callLater(sheet.commitTags)
                onAccepted: sheet.commitTags()
            }
            Button {
                id: suggestionButton
                objectName: "noteTagSuggestions"
                visible: sheet.suggestions.length > 0
                text: "\u2026"
                onClicked: suggestionMenu.open()
                MenuOnDemand {
                    id: suggestionMenu
                    anchor: suggestionButton
                    menu: Component {
                        Menu {
                            Repeater {
                                model: sheet.suggestions
                                MenuItem {
                                    required property string modelData
                                    objectName: "noteTagSuggestion-" + modelData
                                    text: modelData
                                    onTriggered: {
                                        tagsField.text = modelData
                                        sheet.commitTags()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            visible: sheet.tags.length > 0
            spacing: 6
            Repeater {
                model: sheet.tags
                Button {
                    required property string modelData
                    objectName: "noteTagChip-" + modelData
                    Accessible.name: sheet.model.t("COMMON.DELETE") + " " + modelData
                    contentItem: Row {
                        spacing: 4
                        Label { text: modelData; color: Theme.text; anchors.verticalCenter: parent.verticalCenter }
                        Icon { name: "xmark.circle.fill"; size: 12; color: Theme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
                    }
                    onClicked: sheet.removeTag(modelData)
                }
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 240
            TextBox {
                id: contentField
                objectName: "noteContentField"
                placeholderText: sheet.model.noteContentHint()
                Accessible.name: sheet.model.t("DOCUMENTATIE.PERSONAL.CONTENT")
                text: sheet.note.content
                font.family: "monospace"
                wrapMode: TextEdit.Wrap
            }
        }
        Label {
            objectName: "noteContentInvalid"
            Layout.fillWidth: true
            visible: sheet.model.noteContentTooLong(contentField.text)
            text: sheet.model.t("DOCUMENTATIE.PERSONAL.CONTENT_INVALID")
            color: Theme.danger
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            BusyIndicator { visible: sheet.saving; running: visible; implicitHeight: 24; implicitWidth: 24 }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "noteCancel"
                text: sheet.model.t("COMMON.CANCEL")
                onClicked: sheet.requestClose()
            }
            Button {
                objectName: "noteSave"
                text: sheet.model.t("COMMON.SAVE")
                enabled: sheet.savable && !sheet.saving
                onClicked: sheet.save()
            }
        }
    }
}
