import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// A one-line text entry; its placeholder is the field's title.
TextField {
    id: entry
    objectName: "formText_" + entry.name
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    placeholderText: entry.field.title || ""
    text: entry.form ? (entry.form.revision >= 0 ? entry.form.textValue(entry.name) : "") : ""
    onTextEdited: entry.form.setText(entry.name, entry.text)
}
