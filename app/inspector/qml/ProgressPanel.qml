import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The progress tab: the agent's tasks and the steps of its work, live
// while the request runs and from the last message afterwards. A completed
// step that made a file offers an eye button that previews it in the files
// tab.
Item {
    id: root
    objectName: "progressPanel"
    required property var inspector
    readonly property var panel: inspector.progress

    InspectorPlaceholder {
        objectName: "progressEmpty"
        anchors.fill: parent
        visible: root.panel.empty
        symbol: "checklist"
        title: root.panel.emptyText
    }

    ListView {
        id: list
        objectName: "progressList"
        anchors.fill: parent
        anchors.margins: 12
        visible: !root.panel.empty
        clip: true
        spacing: 6
        model: root.panel.tasks.length + root.panel.activity.length
        delegate: ColumnLayout {
            id: entry
            required property int index
            readonly property bool task: index < root.panel.tasks.length
            readonly property var row: task ? root.panel.tasks[index] : root.panel.activity[index - root.panel.tasks.length]
            readonly property bool firstOfSection: index === 0 || index === root.panel.tasks.length
            width: ListView.view.width
            spacing: 4
            Label {
                objectName: entry.task ? "tasksHeading" : "activityHeading"
                visible: entry.firstOfSection
                Layout.topMargin: entry.index === 0 ? 0 : 10
                text: entry.task ? root.panel.tasksTitle : root.panel.activityTitle
                font.weight: Font.DemiBold
                color: Theme.secondaryText
            }
            RowLayout {
                objectName: entry.task ? "taskRow" : "stepRow"
                Layout.fillWidth: true
                spacing: Theme.spacing
                Item {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    // A small spinner while the task or step is under way.
                    Icon {
                        objectName: "rowSpinner"
                        anchors.centerIn: parent
                        visible: entry.row.spinning
                        name: "arrow.clockwise"
                        size: 14
                        color: Theme.accent
                        RotationAnimator on rotation {
                            from: 0
                            to: 360
                            duration: 1200
                            loops: Animation.Infinite
                            running: entry.row.spinning
                        }
                    }
                    Icon {
                        objectName: "rowSymbol"
                        anchors.centerIn: parent
                        visible: !entry.row.spinning
                        name: entry.row.symbol
                        size: 14
                        color: entry.row.tone === "done" ? "#2f9e44"
                             : entry.row.tone === "failed" ? Theme.danger : Theme.secondaryText
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        objectName: "rowTitle"
                        Layout.fillWidth: true
                        text: entry.row.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.text
                    }
                    Label {
                        objectName: "rowStatus"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: entry.row.status
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize - 2
                        color: Theme.secondaryText
                    }
                    Label {
                        objectName: "rowDetail"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: entry.row.detail
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.bodySize - 2
                        color: Theme.secondaryText
                    }
                }
                InspectorIconButton {
                    objectName: "viewFileButton"
                    visible: entry.row.filePath.length > 0
                    Layout.alignment: Qt.AlignTop
                    symbol: "eye"
                    tint: Theme.accent
                    tooltip: entry.row.fileTooltip
                    onClicked: root.panel.showFile(entry.row.filePath)
                }
            }
        }
    }
}
