import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One text row of a lesson or worksheet form: its label over a field bound
// to `value`; every edit goes to `edited(text)` at once, and the model's
// answer (a cut text, an applied proposal) comes back through `value`.
ColumnLayout {
    id: row
    property string label: ""
    property string placeholder: ""
    property string value: ""
    property bool multiline: false
    property int minimumLines: 1
    property int maximumLines: 1
    property string fieldName: ""
    signal edited(string text)
    spacing: 4
    Layout.fillWidth: true

    Label {
        visible: row.label !== ""
        text: row.label
        color: Theme.text
        font.pixelSize: Theme.bodySize - 1
    }
    TextField {
        id: single
        // One item carries the field's name: this one, or the text area.
        objectName: row.multiline ? "" : row.fieldName
        visible: !row.multiline
        Layout.fillWidth: true
        placeholderText: row.placeholder
        text: row.value
        onTextEdited: row.edited(text)
    }
    ScrollView {
        visible: row.multiline
        Layout.fillWidth: true
        contentWidth: availableWidth
        readonly property real lineHeight: area.font.pixelSize * 1.4
        // Whole pixels: the field's frame is drawn inside the view's clip,
        // and a fractional height cut off its bottom edge.
        Layout.preferredHeight: Math.ceil(Math.min(Math.max(area.implicitHeight, row.minimumLines * lineHeight + 16),
                                                   row.maximumLines * lineHeight + 16))
        TextArea {
            id: area
            background: Rectangle {
                color: Theme.surface
                border.color: area.activeFocus ? Theme.accent : Theme.separator
                radius: 4
            }
            objectName: row.multiline ? row.fieldName : ""
            wrapMode: TextEdit.Wrap
            placeholderText: row.placeholder
            text: row.value
            onTextChanged: if (activeFocus && text !== row.value) row.edited(text)
        }
    }
}
