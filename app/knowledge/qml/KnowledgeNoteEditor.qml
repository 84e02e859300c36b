import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Writes a new personal note or changes one: title, text and tags (a comma
// list). Saving is possible only while the note is valid; a saved note
// closes the sheet, a failed save keeps what was typed.
KnowledgeSheet {
    id: sheet
    objectName: "noteEditorSheet"
    property var note: ({ "id": "", "title": "", "content": "", "tagsText": "" })
    readonly property bool saving: sheet.model.busy
    readonly property bool savable: sheet.model.noteSavable(titleField.text, contentField.text, tagsField.text)
    heading: sheet.model.t(sheet.note.id.length > 0 ? "DOCUMENTATIE.PERSONAL.EDIT_TITLE" : "DOCUMENTATIE.PERSONAL.NEW_TITLE")
    closable: !sheet.saving
    width: Math.min(parent ? parent.width - 40 : 640, 640)
    height: Math.min(parent ? parent.height - 40 : 560, 560)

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
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextBox {
                id: contentField
                objectName: "noteContentField"
                placeholderText: sheet.model.t("DOCUMENTATIE.PERSONAL.CONTENT")
                text: sheet.note.content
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
        TextField {
            id: tagsField
            objectName: "noteTagsField"
            Layout.fillWidth: true
            placeholderText: sheet.model.t("DOCUMENTATIE.PERSONAL.TAGS")
            text: sheet.note.tagsText
        }
        RowLayout {
            Layout.fillWidth: true
            BusyIndicator { visible: sheet.saving; running: visible; implicitHeight: 24; implicitWidth: 24 }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "noteCancel"
                text: sheet.model.t("COMMON.CANCEL")
                enabled: !sheet.saving
                onClicked: sheet.close()
            }
            Button {
                objectName: "noteSave"
                text: sheet.model.t("COMMON.SAVE")
                enabled: sheet.savable && !sheet.saving
                onClicked: sheet.model.saveNote({ "id": sheet.note.id, "title": titleField.text,
                                                  "content": contentField.text, "tags": tagsField.text })
            }
        }
    }
}
