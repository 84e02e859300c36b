import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// The steps of a workflow run: open while it runs, folded behind a count after.
Column {
    id: root
    property WorkflowStepsModel steps
    spacing: 6

    ToolButton {
        visible: !root.steps.running
        text: (root.steps.expanded ? "\u25BE " : "\u25B8 ") + root.steps.foldedLabel
        font.pixelSize: 13
        flat: true
        onClicked: root.steps.toggleExpanded()
    }

    Repeater {
        model: root.steps.running || root.steps.expanded ? root.steps.rows : []
        delegate: Column {
            width: root.width
            spacing: 4

            Row {
                spacing: 6
                BusyIndicator { visible: modelData.current; running: visible; width: 14; height: 14 }
                Icon {
                    visible: !modelData.current
                    name: "checkmark.circle.fill"
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    name: modelData.symbol
                    color: Theme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.text
                    TapHandler { onTapped: root.steps.toggleRow(modelData.id) }
                }
                Label {
                    visible: modelData.hitl
                    text: modelData.badge
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }

            Column {
                visible: modelData.open
                x: 4
                width: parent.width - 4
                spacing: 8
                Label {
                    visible: modelData.memory.length > 0
                    text: modelData.memoryTitle
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 13
                }
                Repeater {
                    model: modelData.memory
                    delegate: Label {
                        text: modelData.key + ": " + modelData.value
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        width: root.width - 8
                        color: Theme.secondaryText
                        font.pixelSize: 13
                    }
                }
                MarkdownView {
                    visible: modelData.message.length > 0
                    width: parent.width
                    source: modelData.message
                }
                Row {
                    visible: modelData.placeholder.length > 0
                    spacing: 6
                    Icon {
                        name: "hourglass"
                        color: Theme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: modelData.placeholder
                        color: Theme.secondaryText
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
