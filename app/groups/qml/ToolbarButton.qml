import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A toolbar button of the dashboard: a symbol and a text, a help text as
// its tooltip and an optional count badge (none at 0). `compact` leaves
// the text out (the tooltip and the accessible name keep it); `fullWidth`
// is its width with the text, shown or not.
Button {
    id: button
    property string symbol
    property string help: text
    property int badge: 0
    property bool compact: false
    readonly property real fullWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                               leftPadding + rightPadding + 16 + 4 + caption.implicitWidth
                                               + (badge > 0 ? 4 + Math.max(16, badgeText.implicitWidth + 8) : 0))
    // Compact, as wide as its symbol (and badge), not the background's least.
    implicitWidth: compact ? implicitContentWidth + leftPadding + rightPadding
                           : Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    flat: true
    ToolTip.visible: hovered && help.length > 0
    ToolTip.text: help
    Accessible.name: help
    contentItem: RowLayout {
        spacing: 4
        Icon { name: button.symbol; size: 16; color: Theme.text }
        Label { id: caption; visible: !button.compact; text: button.text; color: Theme.text; font.pixelSize: Theme.bodySize }
        Rectangle {
            objectName: "badge"
            visible: button.badge > 0
            radius: 8
            color: Theme.danger
            Layout.preferredHeight: 16
            Layout.preferredWidth: Math.max(16, badgeText.implicitWidth + 8)
            Label {
                id: badgeText
                anchors.centerIn: parent
                text: button.badge
                color: "white"
                font.pixelSize: 11
            }
        }
    }
}
