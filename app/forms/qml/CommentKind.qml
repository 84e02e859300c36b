import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// A text entry of several lines: from 3 lines it grows up to 12.
TextArea {
    id: entry
    objectName: "formComment_" + entry.name
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    readonly property real lineHeight: entry.font.pixelSize * 1.3
    placeholderText: entry.field.title || ""
    wrapMode: TextEdit.Wrap
    text: entry.form ? (entry.form.revision >= 0 ? entry.form.textValue(entry.name) : "") : ""
    height: Math.min(Math.max(entry.contentHeight, entry.lineHeight * 3), entry.lineHeight * 12)
            + entry.topPadding + entry.bottomPadding
    onTextChanged: if (entry.activeFocus) entry.form.setText(entry.name, entry.text)
    background: Rectangle { border.color: Theme.separator; radius: 4; color: Theme.surface }
}
