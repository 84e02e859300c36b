import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// How much of each source document the run read: one chip per document,
// wrapping, and a warning line for files that could not be used.
Column {
    id: root
    property SourcesModel sources
    spacing: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: root.sources.usageTitle

    Label {
        text: root.sources.usageTitle
        font.pixelSize: 11
        font.bold: true
        color: Theme.secondaryText
    }

    Flow {
        width: root.width
        spacing: 6

        Repeater {
            model: root.sources.chips
            delegate: Rectangle {
                id: chip
                objectName: "usageChip"
                width: chipRow.implicitWidth + 16
                height: chipRow.implicitHeight + 6
                radius: height / 2
                color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.6)
                Accessible.name: modelData.label
                Accessible.description: modelData.help

                HoverHandler { id: hover }
                ToolTip.visible: hover.hovered
                ToolTip.text: modelData.help

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        name: modelData.symbol
                        size: 12
                        color: Theme.text
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.text
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    Row {
        objectName: "usageWarning"
        visible: root.sources.warningLine.length > 0
        spacing: 4
        Icon {
            name: "exclamationmark.triangle"
            size: 12
            color: "orange"
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: root.sources.warningLine
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "orange"
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, root.width - 16)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
