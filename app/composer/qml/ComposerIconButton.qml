import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The one look of the small controls around the composer's input: no frame,
// a soft rounded highlight under the control while the pointer is over it
// and a stronger one while it is pressed; a disabled control is dimmed and
// never highlighted. At least 28 × 28 with 2 of padding left and right.
// The tool button's template with the window style's label written out:
// the composer's first frame carries several of these.
T.ToolButton {
    id: control
    // The highlight's strength: pressed wins over hovering.
    readonly property real highlight: !control.enabled ? 0 : control.down ? 0.16 : control.hovered ? 0.08 : 0

    hoverEnabled: true
    padding: 6
    spacing: 6
    leftPadding: 2
    rightPadding: 2
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(28, implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(28, implicitContentHeight)
    opacity: control.enabled ? 1 : 0.45

    icon.width: 24
    icon.height: 24
    icon.color: visualFocus ? control.palette.highlight : control.palette.buttonText

    // The button's text; the buttons with a symbol give their own content.
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.visualFocus ? control.palette.highlight : control.palette.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        objectName: "composerHighlight"
        implicitWidth: 28
        implicitHeight: 28
        radius: 7
        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, control.highlight)
        // Hovering eases in and out; a press shows at once.
        Behavior on color {
            enabled: !control.down
            ColorAnimation { duration: 120; easing.type: Easing.OutCubic }
        }
    }
}
