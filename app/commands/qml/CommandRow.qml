import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One local command of the commands panel as a collapsible card: its kind,
// one-line title and status; opened, the whole command, folder, chips,
// purpose, the approval card while it waits, the output and exit code, and
// the stop (and open) buttons while it is queued or running.
Rectangle {
    id: root
    required property var row
    required property var list
    // The chat's inspector, for the approval card's panel link.
    property var inspector: null
    property bool expanded: row.startsExpanded
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.3)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Label { text: root.expanded ? "\u25BE" : "\u25B8"; color: Theme.secondaryText }
            Icon { name: root.row.symbol; size: 18; color: Theme.text }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Label {
                    objectName: "commandTitle"
                    text: root.row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: "monospace"
                    Layout.fillWidth: true
                    color: Theme.text
                }
                Label {
                    objectName: "commandStatus"
                    text: root.row.statusText
                    font.pixelSize: 11
                    color: root.row.statusIsError ? Theme.danger : Theme.secondaryText
                }
            }
            TapHandler { onTapped: root.expanded = !root.expanded }
        }

        ColumnLayout {
            visible: root.expanded
            spacing: 8
            Layout.fillWidth: true
            Layout.topMargin: 6

            TextEdit {
                text: root.row.commandText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                Layout.fillWidth: true
                color: Theme.text
            }
            Label {
                visible: root.row.workspace.length > 0
                text: root.row.workspace
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            RowLayout {
                spacing: 6
                RowRepeater {
                    spacing: 6
                    model: root.row.chips
                    Rectangle {
                        required property var modelData
                        radius: height / 2
                        color: Theme.separator
                        implicitWidth: chip.implicitWidth + 12
                        implicitHeight: chip.implicitHeight + 4
                        RowLayout {
                            id: chip
                            anchors.centerIn: parent
                            spacing: 4
                            Icon { name: modelData.symbol; size: 12; color: Theme.text }
                            Label { text: modelData.text; font.pixelSize: 11; color: Theme.text }
                        }
                    }
                }
            }
            Label {
                visible: root.row.purpose.length > 0
                text: root.row.purpose
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                color: Theme.secondaryText
            }
            Loader {
                objectName: "rowApprovalCard"
                active: root.row.waiting
                visible: active
                Layout.fillWidth: true
                sourceComponent: CommandApprovalCard { card: root.row.card; list: root.list; inspector: root.inspector }
            }
            Label {
                visible: root.row.output.length > 0
                text: root.row.outputTitle
                font.pixelSize: 11
                font.bold: true
                color: Theme.text
            }
            Rectangle {
                visible: root.row.output.length > 0
                Layout.fillWidth: true
                implicitHeight: Math.min(outputText.implicitHeight + 12, 200)
                radius: 6
                color: Qt.rgba(Theme.window.r, Theme.window.g, Theme.window.b, 0.7)
                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    TextEdit {
                        id: outputText
                        objectName: "commandOutput"
                        text: root.row.output
                        readOnly: true
                        selectByMouse: true
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: Theme.text
                    }
                }
            }
            Label {
                objectName: "commandExit"
                visible: root.row.exitText.length > 0
                text: root.row.exitText
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            RowLayout {
                visible: root.row.active
                Button {
                    objectName: "commandOpen"
                    visible: root.row.openURL.length > 0
                    text: root.row.openLabel
                    onClicked: root.list.openInBrowser(root.row.id)
                }
                Button {
                    objectName: "commandStop"
                    text: root.row.stopLabel
                    onClicked: root.list.stop(root.row.id)
                }
            }
        }
    }
}
