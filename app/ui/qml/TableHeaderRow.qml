import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The column headers over a list of rows: each column's title, the sorted
// column's with the sort's arrow; a click on a title asks for a sort by its
// column. Each column is its base width wide plus an even share of what the
// header's width leaves; `widths` and `offsets` place the rows' cells under
// their titles, and `shift` moves the titles with a list scrolled sideways.
Rectangle {
    id: header

    property var titles: []
    property var baseWidths: []
    property int sortColumn: -1
    property bool sortAscending: true
    // A title's objectName: this and its column.
    property string namePrefix: ""
    // How far the rows below are scrolled sideways.
    property real shift: 0
    signal sortRequested(int column)

    readonly property var widths: {
        const base = header.baseWidths
        let fixed = 0
        for (let i = 0; i < base.length; ++i)
            fixed += base[i]
        const extra = base.length > 0 ? Math.max(0, (header.width - fixed) / base.length) : 0
        return base.map(width => width + extra)
    }
    readonly property var offsets: {
        let x = 0
        return header.widths.map(width => {
            const at = x
            x += width
            return at
        })
    }
    readonly property real totalWidth: header.widths.reduce((sum, width) => sum + width, 0)

    implicitHeight: 32
    color: Theme.window
    clip: true

    Repeater {
        model: header.titles
        delegate: Item {
            id: title
            required property int index
            required property string modelData
            objectName: header.namePrefix + index
            x: (header.offsets[index] ?? 0) - header.shift
            width: header.widths[index] ?? 0
            height: header.height
            // On the Tab round: Space or Enter sorts by the column.
            activeFocusOnTab: true
            Keys.onSpacePressed: header.sortRequested(title.index)
            Keys.onReturnPressed: header.sortRequested(title.index)
            Keys.onEnterPressed: header.sortRequested(title.index)
            Accessible.role: Accessible.ColumnHeader
            Accessible.name: title.modelData
            Accessible.focusable: true
            Accessible.onPressAction: header.sortRequested(title.index)

            Rectangle {
                anchors.fill: parent
                visible: title.activeFocus
                color: "transparent"
                border.color: Theme.accent
                border.width: 1
            }
            Label {
                anchors.fill: parent
                anchors.leftMargin: 8
                verticalAlignment: Text.AlignVCenter
                text: title.modelData + (header.sortColumn === title.index
                                         ? (header.sortAscending ? "  ▲" : "  ▼") : "")
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            MouseArea {
                anchors.fill: parent
                onClicked: header.sortRequested(title.index)
            }
        }
    }
}
