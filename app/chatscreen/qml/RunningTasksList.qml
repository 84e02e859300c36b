import QtQuick
import QtQuick.Controls.Basic

// The running tasks' menu of the toolbar, a row per tracked run; its file
// is read when it first opens.
Menu {
    id: tasksMenu
    required property var tasks
    // The toolbar button it opens under.
    required property Item button
    y: tasksMenu.button.height
    Repeater {
        model: tasksMenu.tasks.rows
        delegate: MenuItem {
            required property var modelData
            objectName: "runningTask_" + modelData.chatId
            text: modelData.text
            onTriggered: tasksMenu.tasks.choose(modelData.chatId)
        }
    }
}
