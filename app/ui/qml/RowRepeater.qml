import QtQuick
import QtQuick.Layouts

// Items made from a model, for a place inside a RowLayout: the row form of
// ColumnRepeater (Qt 6.4's layouts can read an item the Repeater has just
// freed). An item's preferred size, margins and vertical alignment still
// apply (centred, as in a RowLayout); the row keeps a RowLayout's spacing.
// Items with Layout.fillWidth share out evenly what the others leave of the
// row's width: give the row Layout.fillWidth then.
Row {
    id: items

    property alias model: repeater.model
    default property alias delegate: repeater.delegate
    readonly property alias count: repeater.count
    signal itemAdded(int index, Item item)
    signal itemRemoved(int index, Item item)
    function itemAt(index) { return repeater.itemAt(index) }

    spacing: 5
    visible: repeater.count > 0

    Repeater {
        id: repeater
        onItemAdded: (index, item) => {
            items.place(item)
            items.itemAdded(index, item)
        }
        onItemRemoved: (index, item) => items.itemRemoved(index, item)
    }

    // What a filling item gets: an even share of the width the others leave.
    function share(item) {
        let fixed = 0
        let filling = 0
        let shown = 0
        for (let i = 0; i < repeater.count; ++i) {
            const other = repeater.itemAt(i)
            if (other === null || !other.visible)
                continue
            shown += 1
            if (other.Layout.fillWidth)
                filling += 1
            else
                fixed += other.width
        }
        // Until the layout has given the row its width an item keeps its
        // own: a row does not place items without a width.
        if (items.width <= 0)
            return item.implicitWidth
        const left = items.width - fixed - Math.max(0, shown - 1) * items.spacing
        return Math.max(item.Layout.minimumWidth, filling > 0 ? left / filling : 0)
    }

    // The alignments an item may ask for, read once here: looked up in the
    // placing below, Qt's enumerations were read anew for every item made.
    readonly property int alignTop: Qt.AlignTop
    readonly property int alignBottom: Qt.AlignBottom

    function place(item) {
        const layout = item.Layout
        if (layout.fillWidth)
            item.width = Qt.binding(() => items.share(item))
        else if (layout.preferredWidth >= 0)
            item.width = Qt.binding(() => layout.preferredWidth)
        if (layout.preferredHeight >= 0)
            item.height = Qt.binding(() => layout.preferredHeight)
        item.y = Qt.binding(() => {
            if (layout.alignment & items.alignTop)
                return layout.topMargin
            if (layout.alignment & items.alignBottom)
                return items.height - item.height - layout.bottomMargin
            return (items.height - item.height) / 2
        })
    }
}
