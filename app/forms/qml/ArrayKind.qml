import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// A section of repeating rows: each row a nested form with its remove
// button, then the button that adds a row, both within the row limits.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    readonly property int rows: kind.form ? (kind.form.revision >= 0 ? kind.form.rowCount(kind.name) : 0) : 0
    spacing: 8

    Label { text: kind.field.title || ""; font.bold: true; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }
    Repeater {
        model: kind.rows
        delegate: Column {
            id: row
            required property int index
            x: 12
            width: kind.width - 12
            spacing: 4
            Loader {
                objectName: "formRow_" + kind.name + "_" + row.index
                width: row.width
                Component.onCompleted: setSource("FormFields.qml", { form: kind.form.rowModel(kind.name, row.index) })
                onLoaded: item.width = Qt.binding(function () { return width })
            }
            Button {
                objectName: "formRowRemove_" + kind.name + "_" + row.index
                text: kind.form.text("COMMON.DELETE")
                enabled: kind.rows > (kind.field.minRows || 0)
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: kind.form.removeRow(kind.name, row.index)
            }
            Rectangle { width: row.width; height: 1; color: Theme.separator }
        }
    }
    Button {
        objectName: "formRowAdd_" + kind.name
        text: kind.form ? kind.form.text("COMMON.ADD") : ""
        enabled: kind.rows < (kind.field.maxRows !== undefined ? kind.field.maxRows : 50)
        onClicked: kind.form.addRow(kind.name)
    }
}
