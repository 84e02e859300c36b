import QtQuick
import QtQuick.Controls.Basic

// An item of the menu bar's menus: its command goes to the menu model.
MenuItem {
    required property QtObject menuModel
    property string command
    property string keys
    action: Action {
        shortcut: keys
        onTriggered: menuModel.trigger(command)
    }
}
