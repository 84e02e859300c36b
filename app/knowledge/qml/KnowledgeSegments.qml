import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A labelled segmented choice: one button per option {value, label}, the
// chosen one highlighted. Wider than `maximumWidth` (the room it has), the
// buttons wrap onto further lines instead of running past its edge.
Row {
    id: picker
    property string label: ""
    property var options: []
    property string value: ""
    property real maximumWidth: Number.POSITIVE_INFINITY
    signal chosen(string value)
    spacing: 8
    Accessible.name: picker.label
    Label {
        id: caption
        // Beside the first line of buttons.
        y: ((segments.count > 0 && segments.itemAt(0) !== null ? segments.itemAt(0).height : caption.height) - caption.height) / 2
        text: picker.label
        color: Theme.secondaryText
    }
    Flow {
        id: buttons
        spacing: 0
        readonly property real naturalWidth: {
            let sum = 0
            for (let i = 0; i < segments.count; ++i) {
                const button = segments.itemAt(i)
                if (button) sum += button.implicitWidth
            }
            return sum
        }
        width: Math.min(buttons.naturalWidth, Math.max(0, picker.maximumWidth - caption.implicitWidth - picker.spacing))
        Repeater {
            id: segments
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
