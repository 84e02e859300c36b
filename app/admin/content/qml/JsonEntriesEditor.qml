import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The entries of a JSON object as rows of name, value (JSON text; other
// text is a string) and delete, with a row that adds an entry by name.
ColumnLayout {
    id: root
    property var admin: null
    property var entries: []
    property bool canAdd: true
    signal entryWritten(string key, string value)
    signal entryRemoved(string key)
    spacing: 4

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnRepeater {
        spacing: 4
        model: root.entries.length
        delegate: RowLayout {
            id: entry
            required property int index
            readonly property var modelData: index < root.entries.length ? root.entries[index] : ({ key: "", value: "" })
            Layout.fillWidth: true
            Label { text: entry.modelData.key; color: Theme.text; Layout.preferredWidth: 160; elide: Text.ElideRight }
            TextField {
                objectName: "jsonEntryValue_" + entry.modelData.key
                Layout.fillWidth: true
                text: entry.modelData.value
                onEditingFinished: if (text !== entry.modelData.value) root.entryWritten(entry.modelData.key, text)
            }
            Button {
                objectName: "jsonEntryRemove_" + entry.modelData.key
                text: root.t("SHARED.WORKFLOW.DELETE")
                onClicked: root.entryRemoved(entry.modelData.key)
            }
        }
    }
    RowLayout {
        visible: root.canAdd
        TextField {
            id: name
            objectName: "jsonEntryName"
            Layout.preferredWidth: 160
            placeholderText: root.t("SHARED.WORKFLOW.NATIVE.FIELD_NAME")
        }
        Button {
            objectName: "jsonEntryAdd"
            text: root.t("SHARED.WORKFLOW.NATIVE.ADD_FIELD")
            enabled: name.text.trim().length > 0
            onClicked: {
                root.entryWritten(name.text.trim(), "")
                name.text = ""
            }
        }
    }
}
