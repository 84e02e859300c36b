import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The window style's push button on the template, for the files of the
// window's first frame (which import no Controls style, see StyleLabel):
// its sizes and paddings, the palette's colours, a flat button's frame
// only while it is pressed, checked or highlighted, and the focus ring.
T.Button {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: padding + 2
    spacing: 6
    icon.width: 24
    icon.height: 24
    icon.color: textColor
    readonly property color textColor: checked || highlighted ? palette.brightText
                                       : flat && !down ? (visualFocus ? palette.highlight : palette.windowText)
                                       : palette.buttonText

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        visible: !control.flat || control.down || control.checked || control.highlighted
        color: Theme.blend(control.checked || control.highlighted ? control.palette.dark : control.palette.button,
                           control.palette.mid, control.down ? 0.5 : 0.0)
        border.color: control.palette.highlight
        border.width: control.visualFocus ? 2 : 0
    }
}
