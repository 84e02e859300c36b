import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms

// Heading and a menu of the choices; the first entry, "—", is no answer.
RowLayout {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    readonly property var entries: [""].concat(kind.field.choices || [])
    spacing: 8

    Label {
        text: (kind.field.title || "") + (kind.field.required ? " *" : "")
        color: Theme.text
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ComboBox {
        id: picker
        objectName: "formDropdown_" + kind.name
        Layout.preferredWidth: 220
        model: kind.entries.map(function (c) { return c === "" ? "\u2014" : kind.form.choiceLabel(kind.name, c) })
        currentIndex: kind.form ? (kind.form.revision >= 0 ? Math.max(0, kind.entries.indexOf(kind.form.textValue(kind.name))) : 0) : 0
        onActivated: function (index) { kind.form.setText(kind.name, kind.entries[index]) }
    }
}
