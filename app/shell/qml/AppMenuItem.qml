import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// An item of the menu bar's menus: its command goes to the menu model, and
// its keys show beside its label. The bar binds the keys (they work before
// any menu is made), so the item's action has none.
MenuItem {
    id: control
    required property QtObject menuModel
    // Neither checkable nor a submenu's: without the style's arrow and check
    // mark, which are picture files (see AppSubmenuItem).
    arrow: null
    indicator: null
    property string command
    property string keys
    // The style draws a disabled item in its enabled colours.
    opacity: enabled ? 1 : 0.45
    action: Action {
        onTriggered: control.menuModel.trigger(control.command)
    }
    contentItem: Item {
        readonly property color textColor: control.down || control.highlighted ? control.palette.highlightedText
                                                                                : control.palette.windowText
        implicitWidth: label.implicitWidth + (keysLabel.text.length > 0 ? 32 + keysLabel.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, keysLabel.implicitHeight)
        Text {
            id: label
            anchors.left: parent.left
            anchors.right: keysLabel.left
            anchors.rightMargin: keysLabel.text.length > 0 ? 32 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: parent.textColor
            elide: Text.ElideRight
        }
        Text {
            id: keysLabel
            objectName: "menuItemKeys"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: control.keys
            font: control.font
            color: parent.textColor
            opacity: 0.6
        }
    }
}
