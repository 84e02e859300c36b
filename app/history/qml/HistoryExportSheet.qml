import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Confirms the export of one chat in one format, with the choice whether
// the document gets headers (on each time the sheet opens).
Dialog {
    id: sheet
    objectName: "historyExportSheet"
    required property QtObject model
    // {"id", "format", "label"} of the chat and format, or null.
    property var request: null
    property bool includeHeaders: true
    signal exportChosen(bool includeHeaders)

    modal: true
    width: 460
    onOpened: sheet.includeHeaders = true
    onClosed: sheet.request = null
    title: request !== null ? model.text("MESSAGE.EXPORT_CONFIRM_TITLE_FORMAT", { "format": request.label }) : ""

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacing
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.text
            text: sheet.request !== null ? sheet.model.text("HISTORY.CARD.DIALOGS.EXPORT_CONFIRMATION.MESSAGE", { "format": sheet.request.label }) : ""
        }
        Label {
            text: sheet.model.text("DOCUMENT_EXPORT.OPTIONS")
            color: Theme.secondaryText
            font.bold: true
        }
        Switch {
            objectName: "exportIncludeHeaders"
            text: sheet.model.text("DOCUMENT_EXPORT.INCLUDE_HEADERS")
            checked: sheet.includeHeaders
            onToggled: sheet.includeHeaders = checked
        }
        Label {
            objectName: "exportHeadersHint"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            text: sheet.model.text(sheet.includeHeaders ? "DOCUMENT_EXPORT.WITH_HEADERS" : "DOCUMENT_EXPORT.WITHOUT_HEADERS")
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "exportConfirm"
            text: sheet.model.text("MESSAGE.EXPORT")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            text: sheet.model.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
    onAccepted: {
        const choice = sheet.includeHeaders
        sheet.exportChosen(choice)
    }
}
