import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A borderless button that shows one symbol at 16 pixels, its text as the
// tooltip and accessible name.
ToolButton {
    id: root
    property string symbol: ""
    property string tooltip: ""
    property color tint: Theme.text
    flat: true
    padding: 6
    contentItem: Item {
        implicitWidth: 16
        implicitHeight: 16
        Icon {
            anchors.centerIn: parent
            name: root.symbol
            size: 16
            color: root.enabled ? root.tint : Theme.secondaryText
        }
    }
    ToolTip.visible: hovered && root.tooltip.length > 0
    ToolTip.text: root.tooltip
    Accessible.name: root.tooltip
}
