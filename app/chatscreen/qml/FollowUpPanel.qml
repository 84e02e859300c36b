import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The chat's waiting follow-up prompts (FollowUpPanelModel).
Rectangle {
    id: root
    required property var panel
    visible: root.panel.count > 0
    implicitHeight: visible ? column.implicitHeight + Theme.spacing * 2 : 0
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacing
        spacing: 4
        Label {
            objectName: "followUpTitle"
            text: root.panel.title
            font.bold: true
            color: Theme.text
            font.pixelSize: Theme.bodySize - 1
        }
        Label {
            visible: root.panel.paused
            text: root.panel.pausedText
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
        Repeater {
            objectName: "followUpItems"
            model: root.panel.items
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: Theme.spacing / 2
                Label {
                    text: (index + 1) + "."
                    color: Theme.secondaryText
                }
                Label {
                    text: modelData.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    Layout.fillWidth: true
                }
                ToolButton {
                    text: "\u2191"
                    enabled: index > 0
                    onClicked: root.panel.moveUp(modelData.id)
                    ToolTip.text: root.panel.text("FOLLOW_UP_QUEUE.MOVE_UP")
                    ToolTip.visible: hovered
                }
                ToolButton {
                    text: "\u2193"
                    enabled: index < root.panel.count - 1
                    onClicked: root.panel.moveDown(modelData.id)
                    ToolTip.text: root.panel.text("FOLLOW_UP_QUEUE.MOVE_DOWN")
                    ToolTip.visible: hovered
                }
                Button {
                    text: root.panel.text("FOLLOW_UP_QUEUE.SEND_NOW")
                    flat: true
                    enabled: !root.panel.running
                    onClicked: root.panel.sendNow(modelData.id)
                }
                ToolButton {
                    objectName: "followUpRemove"
                    text: "\u2715"
                    onClicked: root.panel.remove(modelData.id)
                    ToolTip.text: root.panel.text("FOLLOW_UP_QUEUE.REMOVE")
                    ToolTip.visible: hovered
                }
            }
        }
    }
}
