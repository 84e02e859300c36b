import QtQuick
import Corvane.Ui

// Entries as cards in as many columns of 240 to 340 pixels as fit, 16
// apart, centred; the cards of one row share the tallest one's height, so
// their open buttons line up at the bottom.
Item {
    id: grid
    required property QtObject model
    property var entries: []
    signal opened(string key)
    signal pinToggled(string key)
    readonly property int columns: Math.max(1, Math.floor((grid.width + 16) / (240 + 16)))
    readonly property real cardWidth: Math.min(340, (grid.width - 16 * (grid.columns - 1)) / grid.columns)
    readonly property alias count: cards.count
    implicitHeight: positioner.implicitHeight

    function rowHeight(row) {
        let tallest = 0
        for (let i = row * grid.columns; i < Math.min(cards.count, (row + 1) * grid.columns); ++i) {
            const item = cards.itemAt(i)
            if (item !== null) tallest = Math.max(tallest, item.implicitHeight)
        }
        return tallest
    }

    Grid {
        id: positioner
        anchors.horizontalCenter: parent.horizontalCenter
        columns: grid.columns
        columnSpacing: 16
        rowSpacing: 16
        Repeater {
            id: cards
            model: grid.entries
            KnowledgeEntryCard {
                required property var modelData
                required property int index
                entry: modelData
                model: grid.model
                width: grid.cardWidth
                height: cards.count >= 0 ? grid.rowHeight(Math.floor(index / grid.columns)) : implicitHeight
                onOpened: grid.opened(modelData.key)
                onPinToggled: grid.pinToggled(modelData.key)
            }
        }
    }
}
