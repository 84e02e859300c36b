import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The item of a menu that opens a submenu. Its arrow comes from the icon
// map: the style's arrow is a picture file, and the first picture file Qt
// Quick reads has Qt's image reader load every image-format plugin, the PDF
// engine's among them, long before anything needs it.
MenuItem {
    id: control
    indicator: null
    // The style draws a disabled item in its enabled colours.
    opacity: enabled ? 1 : 0.45
    arrow: Icon {
        x: control.mirrored ? control.padding : control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.subMenu
        name: control.mirrored ? "chevron.left" : "chevron.right"
        size: 12
        color: control.palette.windowText
    }
}
