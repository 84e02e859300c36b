import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The rows of one raw JSON editor: a control per value by its kind, a
// heading per nested object or list, the add-field and add-item rows, and
// a delete button where the editor allows one.
ColumnLayout {
    id: root
    property var admin: null
    property var editor: null
    spacing: 4

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnRepeater {
        spacing: 4
        model: root.editor ? root.editor.rows : []
        delegate: RowLayout {
            id: row
            required property var modelData
            required property int index
            objectName: "configRow_" + modelData.path.join(".") + (modelData.kind.startsWith("add") ? "#" + modelData.kind : "")
            Layout.fillWidth: true
            Layout.leftMargin: modelData.indent * 16
            spacing: 6

            Label {
                Layout.preferredWidth: 160
                visible: row.modelData.kind !== "addField" && row.modelData.kind !== "addItem"
                text: row.modelData.label
                font.bold: row.modelData.kind === "object" || row.modelData.kind === "array"
                color: row.modelData.kind === "label" ? Theme.secondaryText : Theme.text
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            TextField {
                objectName: "configText_" + row.modelData.path.join(".")
                Layout.fillWidth: true
                visible: row.modelData.kind === "text"
                text: row.modelData.kind === "text" ? row.modelData.value : ""
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextEdited: root.editor.setText(row.modelData.path, text)
            }
            TextField {
                Layout.preferredWidth: 120
                visible: row.modelData.kind === "number"
                text: row.modelData.kind === "number" ? row.modelData.value : ""
                onTextEdited: root.editor.setNumber(row.modelData.path, text)
            }
            Switch {
                visible: row.modelData.kind === "boolean"
                checked: row.modelData.kind === "boolean" && row.modelData.value === true
                onToggled: root.editor.setBoolean(row.modelData.path, checked)
            }
            Item {
                Layout.fillWidth: true
                visible: row.modelData.kind === "object" || row.modelData.kind === "array" || row.modelData.kind === "label"
                         || row.modelData.kind === "boolean"
            }

            // A new field: its name and type.
            TextField {
                id: newName
                objectName: "configNewName_" + row.modelData.path.join(".")
                Layout.preferredWidth: 180
                visible: row.modelData.kind === "addField"
                placeholderText: root.t("SHARED.WORKFLOW.NATIVE.FIELD_NAME")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            }
            ComboBox {
                id: newType
                Layout.preferredWidth: 130
                visible: row.modelData.kind === "addField" || row.modelData.kind === "addItem"
                model: root.editor ? root.editor.types : []
                textRole: "label"
                valueRole: "type"
                Accessible.name: root.t("SHARED.WORKFLOW.NATIVE.FIELD_TYPE")
            }
            Button {
                objectName: "configAddField_" + row.modelData.path.join(".")
                visible: row.modelData.kind === "addField"
                text: root.t("SHARED.WORKFLOW.NATIVE.ADD_FIELD")
                enabled: root.editor !== null && root.editor.canAddField(row.modelData.path, newName.text)
                onClicked: {
                    root.editor.addField(row.modelData.path, newName.text, newType.currentValue)
                    newName.text = ""
                }
            }
            Button {
                objectName: "configAddItem_" + row.modelData.path.join(".")
                visible: row.modelData.kind === "addItem"
                enabled: row.modelData.enabled
                text: root.t("SHARED.WORKFLOW.NATIVE.ADD_ITEM")
                onClicked: root.editor.appendItem(row.modelData.path, newType.currentValue)
            }
            Item {
                Layout.fillWidth: true
                visible: row.modelData.kind === "addField" || row.modelData.kind === "addItem"
            }
            Button {
                visible: row.modelData.deletable
                text: root.t("SHARED.WORKFLOW.DELETE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.editor.remove(row.modelData.path)
            }
        }
    }
}
