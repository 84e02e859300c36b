import QtQuick
import QtQuick.Controls.Basic

// An editable multi-line field in the box a TextField draws: the Basic
// style's TextArea has no background, so on a white sheet or card the field
// is blank space and nothing shows where to click or type. Same fill, border
// and focus border as a TextField, same padding. Inside a ScrollView the
// TextArea puts its background on the view, so the box frames the visible
// field, not the whole text.
TextArea {
    id: control

    background: Rectangle {
        objectName: "textBoxFrame"
        implicitWidth: 200
        implicitHeight: 40
        color: control.palette.base
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.palette.highlight : control.palette.mid
    }
}
