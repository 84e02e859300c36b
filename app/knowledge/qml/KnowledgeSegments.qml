import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A labelled segmented choice: one button per option {value, label}, the
// chosen one highlighted.
Row {
    id: picker
    property string label: ""
    property var options: []
    property string value: ""
    signal chosen(string value)
    spacing: 8
    Accessible.name: picker.label
    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: picker.label
        color: Theme.secondaryText
    }
    Row {
        spacing: 0
        Repeater {
            model: picker.options
            Button {
                required property var modelData
                objectName: picker.objectName + "-" + (modelData.value.length > 0 ? modelData.value : "all")
                highlighted: picker.value === modelData.value
                text: modelData.label
                onClicked: picker.chosen(modelData.value)
            }
        }
    }
}
