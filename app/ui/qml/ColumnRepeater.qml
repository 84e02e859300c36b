import QtQuick
import QtQuick.Layouts

// Rows made from a model, for a place inside a ColumnLayout. Qt 6.4's
// layouts can read a row the Repeater has just freed when its model changes
// during a layout pass (a crash under a real window system), so the rows sit
// in this column, which the layout sees as one item. A row's
// Layout.fillWidth, preferred size, margins and horizontal alignment still
// apply; the column keeps a ColumnLayout's spacing.
Column {
    id: rows

    property alias model: repeater.model
    default property alias delegate: repeater.delegate
    readonly property alias count: repeater.count
    signal itemAdded(int index, Item item)
    signal itemRemoved(int index, Item item)
    function itemAt(index) { return repeater.itemAt(index) }

    Layout.fillWidth: true
    spacing: 5
    visible: repeater.count > 0

    Repeater {
        id: repeater
        onItemAdded: (index, item) => {
            rows.place(item)
            rows.itemAdded(index, item)
        }
        onItemRemoved: (index, item) => rows.itemRemoved(index, item)
    }

    // The alignments a row may ask for are Qt.AlignHCenter (4) and
    // Qt.AlignRight (2), written as their values: looked up in the placing
    // below, Qt's enumerations were read anew for every row made, and kept
    // as properties here they were two more of each column's bindings.

    function place(item) {
        const layout = item.Layout
        // Until the layout has given the column its width, a filling row
        // keeps its own: a column does not place rows without a width, and a
        // layout does not size a column without any placed.
        if (layout.fillWidth)
            item.width = Qt.binding(() => rows.width > 0
                                    ? Math.min(rows.width - layout.leftMargin - layout.rightMargin, layout.maximumWidth)
                                    : item.implicitWidth)
        else if (layout.preferredWidth >= 0)
            item.width = Qt.binding(() => layout.preferredWidth)
        if (layout.preferredHeight >= 0)
            item.height = Qt.binding(() => layout.preferredHeight)
        item.x = Qt.binding(() => {
            if (layout.alignment & 4)
                return (rows.width - item.width) / 2
            if (layout.alignment & 2)
                return rows.width - item.width - layout.rightMargin
            return layout.leftMargin
        })
    }
}
