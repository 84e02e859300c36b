import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// One switch labelled with the title; on for a stored true.
Switch {
    id: toggle
    objectName: "formBoolean_" + toggle.name
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    text: toggle.field.title || ""
    checked: toggle.form ? (toggle.form.revision >= 0 ? toggle.form.booleanValue(toggle.name) : false) : false
    onToggled: toggle.form.setBoolean(toggle.name, toggle.checked)
}
