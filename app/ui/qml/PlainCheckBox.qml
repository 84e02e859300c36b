import QtQuick
import QtQuick.Controls.Basic

// A check box whose label is shown as written. The style's label reads
// text that looks like markup as rich text, so a name someone else chose
// (a group, a school) could draw pictures fetched from anywhere, links and
// formatting; this one never does. Same padding and colours as the style's.
CheckBox {
    id: control

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.palette.windowText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
