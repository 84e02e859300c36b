import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A labelled text input of the administration forms: the caption above,
// the input (titled with the caption, with no placeholder text) and an
// accessory to its right (the children given to the field).
ColumnLayout {
    id: root
    property string label: ""
    property string text: ""
    property bool valid: true
    // The input's object name, for the form that shows the field.
    property string inputName: ""
    readonly property alias input: input
    default property alias accessory: accessoryRow.data
    // Each edit of the user, with the new text.
    signal edited(string text)

    Layout.fillWidth: true
    Layout.topMargin: 2
    Layout.bottomMargin: 2
    spacing: 2

    Label {
        objectName: root.inputName.length > 0 ? root.inputName + "_caption" : ""
        text: root.label
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
    }
    RowLayout {
        Layout.fillWidth: true
        // The gap only before an accessory that shows: a field without one
        // is as wide as the form's other inputs.
        spacing: 0
        TextField {
            id: input
            objectName: root.inputName
            Layout.fillWidth: true
            text: root.text
            placeholderText: ""
            Accessible.name: root.label
            color: root.valid ? Theme.text : Theme.danger
            onTextEdited: root.edited(text)
        }
        RowLayout {
            id: accessoryRow
            spacing: Theme.spacing
            visible: children.length > 0
            Layout.leftMargin: implicitWidth > 0 ? Theme.spacing : 0
            Layout.maximumWidth: implicitWidth
        }
    }
}
