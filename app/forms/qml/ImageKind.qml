import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// A picture from a local file: the add button opens the importer; while an
// answer is stored, a button removes it.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    spacing: 6

    Label { text: kind.field.title || ""; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }
    Row {
        spacing: 8
        Button {
            objectName: "formImageAdd_" + kind.name
            text: kind.form ? kind.form.text("COMMON.ADD") : ""
            onClicked: kind.form.beginImageImport(kind.name)
        }
        Button {
            objectName: "formImageRemove_" + kind.name
            visible: kind.form ? (kind.form.revision >= 0 ? kind.form.hasAnswer(kind.name) : false) : false
            text: kind.form ? kind.form.text("COMMON.DELETE") : ""
            palette.active.buttonText: Theme.danger
            palette.inactive.buttonText: Theme.danger
            onClicked: kind.form.removeAnswer(kind.name)
        }
    }
}
