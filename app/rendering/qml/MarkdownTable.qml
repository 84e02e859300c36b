import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// A table: header row tinted, striped rows, a line between rows, each column
// as wide as its widest cell; wider than the view it scrolls sideways.
Item {
    id: root
    property var block
    signal linkActivated(string link)

    implicitHeight: scroller.height

    Flickable {
        id: scroller
        width: root.width
        height: grid.implicitHeight + (scroller.contentWidth > root.width ? bar.height : 0)
        contentWidth: grid.implicitWidth
        contentHeight: grid.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        ScrollBar.horizontal: ScrollBar { id: bar; policy: scroller.contentWidth > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

        GridLayout {
            id: grid
            columns: root.block.columns || 1
            columnSpacing: 0
            rowSpacing: 0

            Repeater {
                // The table's cells, kept by the Markdown model and
                // updated cell by cell as the table streams in.
                model: root.block.cellList || null
                delegate: Rectangle {
                    id: cell
                    objectName: "tableCell"
                    // The cell's map, made a script value once each time
                    // the cell changes (every read of `modelData` makes
                    // another).
                    readonly property var cellData: modelData
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitWidth: Math.max(60, cellText.implicitWidth + 20)
                    implicitHeight: cellText.implicitHeight + 12
                    color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, cell.cellData.tint)

                    InlineText {
                        id: cellText
                        // The column's alignment from the separator line.
                        x: cell.cellData.align === "right" ? parent.width - width - 10
                           : cell.cellData.align === "center" ? (parent.width - width) / 2 : 10
                        y: 6
                        html: cell.cellData.html
                        hasDisplayMath: cell.cellData.hasDisplayMath
                        wraps: false
                        weight: cell.cellData.header ? Font.DemiBold : Font.Normal
                        onLinkActivated: (link) => root.linkActivated(link)
                    }
                    Rectangle {
                        visible: !cell.cellData.lastRow
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.separator
                    }
                }
            }
        }

        Rectangle {
            width: grid.implicitWidth
            height: grid.implicitHeight
            color: "transparent"
            radius: 6
            border.color: Theme.separator
            border.width: 1
        }
    }
}
