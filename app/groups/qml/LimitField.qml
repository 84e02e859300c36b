import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A limit from 1 to 100, or none: the text shows the stored value, so an
// entry that is no number empties it and one out of range shows clamped.
RowLayout {
    id: field
    property string title
    property string hint
    property string value
    signal edited(string text)
    spacing: Theme.spacing
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Label { text: field.title; color: Theme.text }
        Label { visible: field.hint.length > 0; text: field.hint; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
    }
    TextField {
        objectName: "limitInput"
        Layout.preferredWidth: 90
        horizontalAlignment: TextInput.AlignRight
        placeholderText: "1\u2013100"
        text: field.value
        onEditingFinished: field.edited(text)
    }
}
