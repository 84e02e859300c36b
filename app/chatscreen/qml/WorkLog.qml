import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The notes of an agent run (WorkLogModel): every note while it runs, one
// folded line afterwards that opens on demand.
ColumnLayout {
    id: root
    required property var log
    spacing: 4

    ToolButton {
        objectName: "workLogTitle"
        visible: root.log.folded
        text: (root.log.expanded ? "\u25BE " : "\u25B8 ") + root.log.title
        font.pixelSize: Theme.bodySize - 1
        palette.buttonText: Theme.secondaryText
        onClicked: root.log.expanded = !root.log.expanded
    }
    ColumnRepeater {
        spacing: 4
        objectName: "workLogRows"
        model: !root.log.folded || root.log.expanded ? root.log.rows : []
        delegate: RowLayout {
            required property var modelData
            objectName: "workLogRow"
            property string symbol: modelData.symbol
            spacing: 6
            Layout.leftMargin: root.log.folded ? Theme.spacing * 2 : 0
            SymbolGlyph { symbol: modelData.symbol; font.pixelSize: Theme.bodySize - 1 }
            Label {
                text: modelData.label
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
            }
        }
    }
}
