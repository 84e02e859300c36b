import QtQuick
import QtQuick.Controls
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
}
