import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A titled picker over [{"value", "label"}] options; `chosen(value)` when
// the administrator picks one.
ColumnLayout {
    id: picker
    property string title: ""
    property var options: []
    property string value: ""
    signal chosen(string value)
    Layout.fillWidth: true
    spacing: 2

    Label {
        text: picker.title
        color: Theme.secondaryText
        textFormat: Text.PlainText
    }
    ComboBox {
        objectName: picker.objectName + "_box"
        Layout.fillWidth: true
        model: picker.options
        textRole: "label"
        valueRole: "value"
        currentIndex: {
            for (let i = 0; i < picker.options.length; ++i)
                if (picker.options[i].value === picker.value)
                    return i
            return -1
        }
        onActivated: index => picker.chosen(picker.options[index].value)
    }
}
