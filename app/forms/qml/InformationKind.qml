import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// Read-only text: the title as a headline when there is one, then the text,
// which the user can select and copy.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    spacing: 6

    Label {
        visible: (kind.field.title || "").length > 0
        text: kind.field.title || ""
        font.pixelSize: 17
        font.bold: true
        color: Theme.text
        wrapMode: Text.Wrap
        width: kind.width
    }
    TextEdit {
        objectName: "formInformation_" + kind.name
        text: kind.field.displayText || ""
        readOnly: true
        selectByMouse: true
        color: Theme.text
        wrapMode: TextEdit.Wrap
        width: kind.width
        font.pixelSize: Theme.bodySize
    }
}
