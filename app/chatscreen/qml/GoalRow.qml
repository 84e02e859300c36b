import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The chat's goal as a compact strip (GoalRowModel); nothing without a goal.
Rectangle {
    id: root
    required property var goal
    visible: root.goal.hasGoal
    implicitHeight: visible ? column.implicitHeight + Theme.spacing * 2 : 0
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Rectangle {
                objectName: "goalSymbol"
                width: 10
                height: 10
                radius: 5
                color: root.goal.achieved ? "#2e9d4f" : Theme.accent
            }
            Label {
                text: root.goal.text
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.bodySize
                Layout.fillWidth: true
            }
            Label {
                objectName: "goalProgress"
                text: root.goal.progressText
                visible: text.length > 0
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
            }
            ToolButton {
                objectName: "goalMenuButton"
                visible: root.goal.hasMenu
                text: "\u22EF"
                onClicked: goalMenu.open()
                Menu {
                    id: goalMenu
                    objectName: "goalMenu"
                    y: parent.height
                    MenuItem {
                        objectName: "goalPause"
                        visible: root.goal.canPause
                        height: visible ? implicitHeight : 0
                        text: root.goal.label("DESKTOP_PLAN_GOAL.PAUSE")
                        onTriggered: root.goal.pause()
                    }
                    MenuItem {
                        objectName: "goalResume"
                        visible: root.goal.canResume
                        height: visible ? implicitHeight : 0
                        text: root.goal.label("DESKTOP_PLAN_GOAL.RESUME")
                        onTriggered: root.goal.resume()
                    }
                    MenuItem {
                        objectName: "goalEdit"
                        text: root.goal.label("DESKTOP_PLAN_GOAL.EDIT_GOAL")
                        onTriggered: root.goal.edit()
                    }
                    MenuItem {
                        objectName: "goalClear"
                        text: root.goal.label("DESKTOP_PLAN_GOAL.CLEAR_GOAL")
                        palette.text: Theme.danger
                        onTriggered: root.goal.clear()
                    }
                }
            }
            ToolButton {
                objectName: "goalExpand"
                text: root.goal.expanded ? "\u25B4" : "\u25BE"
                onClicked: root.goal.expanded = !root.goal.expanded
            }
        }
        Repeater {
            model: root.goal.expanded ? root.goal.criteria : []
            delegate: Label {
                required property var modelData
                text: (modelData.met ? "\u2611  " : "\u2610  ") + modelData.text
                color: modelData.met ? Theme.secondaryText : Theme.text
                font.pixelSize: Theme.bodySize - 1
            }
        }
    }

    // The editor sheet lives while the row has an editor, made with it.
    Popup {
        id: sheet
        objectName: "goalEditorSheet"
        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.goal.editor !== null) root.goal.editor.cancel()
        contentItem: Loader { id: editorLoader }
    }
    Connections {
        target: root.goal
        function onEditorChanged() {
            if (root.goal.editor !== null) {
                editorLoader.setSource("GoalEditor.qml", {"editor": root.goal.editor})
                sheet.open()
            } else {
                sheet.close()
                editorLoader.source = ""
            }
        }
    }
}
