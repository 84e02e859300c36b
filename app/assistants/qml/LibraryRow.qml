import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants

// One item of the library: its drag handle (where the list may be
// reordered), favourite star, name, summary, badges and file count, start
// button and its commands. `library` is the screen that owns the model,
// the confirmations and the sheets.
Rectangle {
    id: card
    property var row: ({})
    property Item library: null
    property int rowIndex: -1
    property bool dropTarget: false
    readonly property var model: library !== null ? library.model : null
    // The place of a section without items (a collection's "nothing yet").
    readonly property bool placeholder: row.placeholder === true

    objectName: placeholder ? "librarySectionEmpty-" + card.row.section : "assistantRow-" + card.row.id
    height: placeholder ? emptyText.implicitHeight + 8 : content.implicitHeight + 24
    radius: 12
    color: placeholder ? "transparent" : Theme.surface
    readonly property bool selected: library !== null && !placeholder && library.selection === row.key
    border.color: dropTarget || selected || activeFocus ? Theme.accent : Theme.separator
    border.width: placeholder ? 0 : dropTarget || selected || activeFocus ? 2 : 1
    // On the Tab round: Space selects the item, Enter starts a chat with it
    // (as a click and a double click do).
    activeFocusOnTab: !placeholder
    Keys.onSpacePressed: if (card.library !== null) card.library.selection = card.row.key
    Keys.onReturnPressed: card.startChat()
    Keys.onEnterPressed: card.startChat()
    // The menu key (or Shift+F10) selects the item and opens its menu, as the
    // right button does.
    Keys.onPressed: (event) => {
        if (MenuKeys.opensMenu(event)) {
            if (card.library !== null) card.library.selection = card.row.key
            itemMenu.popup(card, card.width / 2, card.height / 2)
            event.accepted = true
        }
    }
    function startChat() {
        if (card.model !== null && !card.model.starting) card.model.startKey(card.row.key)
    }

    Label {
        id: emptyText
        visible: card.placeholder
        anchors.verticalCenter: parent.verticalCenter
        text: card.row.text !== undefined ? card.row.text : ""
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 1
    }
    opacity: handle.pressed ? 0.6 : 1

    // A click selects the item (its details show beside the list); a
    // double click starts a chat with it, as its start button does; the
    // right button opens its menu.
    TapHandler {
        enabled: !card.placeholder
        onTapped: if (card.library !== null) card.library.selection = card.row.key
        onDoubleTapped: card.startChat()
    }
    TapHandler {
        enabled: !card.placeholder
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => {
            if (card.library !== null) card.library.selection = card.row.key
            itemMenu.popup(card, eventPoint.position.x, eventPoint.position.y)
        }
    }

    RowLayout {
        id: content
        visible: !card.placeholder
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        MouseArea {
            id: handle
            objectName: "assistantDragHandle-" + card.row.id
            visible: card.library !== null && (card.library.reorderable || card.row.draggable === true) && card.rowIndex >= 0
            Layout.preferredWidth: 18
            Layout.fillHeight: true
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            preventStealing: true
            onPositionChanged: (mouse) => card.library.dragMoved(card.rowIndex, mapToItem(null, mouse.x, mouse.y).y)
            onReleased: (mouse) => card.library.dragEnded(card.rowIndex, mapToItem(null, mouse.x, mouse.y).y)
            Label {
                anchors.centerIn: parent
                text: "⋮⋮"
                color: Theme.secondaryText
            }
        }
        ToolButton {
            objectName: "assistantFavorite-" + card.row.id
            text: card.row.favorite ? "★" : "☆"
            font.pixelSize: Theme.bodySize + 4
            palette.buttonText: card.row.favorite ? "#e0a100" : Theme.secondaryText
            Accessible.name: L10n.t("ASSISTANTS.FAVORITE")
            onClicked: card.model.toggleFavorite(card.row.key)
        }
        Icon {
            name: card.row.symbol !== undefined ? card.row.symbol : "sparkles"
            size: 22
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                Label {
                    objectName: "assistantName-" + card.row.id
                    Layout.fillWidth: true
                    text: card.row.name !== undefined ? card.row.name : ""
                    color: Theme.text
                    font.pixelSize: Theme.bodySize + 1
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.row.summary !== undefined ? card.row.summary : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            // The item's state at a glance; the number of its files.
            Row {
                objectName: "assistantBadges-" + card.row.id
                spacing: 6
                Repeater {
                    model: card.row.badges !== undefined ? card.row.badges : []
                    delegate: LibraryBadge {
                        required property var modelData
                        objectName: "assistantBadge-" + card.row.id + "-" + modelData.key
                        text: modelData.text
                        tone: modelData.tone
                    }
                }
                RowLayout {
                    objectName: "assistantFileCount-" + card.row.id
                    visible: card.row.fileCount !== undefined && card.row.fileCount > 0
                    spacing: 3
                    Icon { name: "doc"; size: 11; color: Theme.secondaryText }
                    Label {
                        text: card.row.fileCount !== undefined ? String(card.row.fileCount) : ""
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                }
            }
        }
        Button {
            objectName: "assistantStart-" + card.row.id
            text: L10n.t("ASSISTANTS.START_CHAT")
            enabled: card.model !== null && !card.model.starting
            onClicked: card.model.startKey(card.row.key)
        }
        ToolButton {
            id: more
            objectName: "assistantMenuButton-" + card.row.id
            text: "⋯"
            Accessible.name: L10n.t("COMMON.MANAGE")
            onClicked: itemMenu.open()
            LibraryItemMenu {
                id: itemMenu
                y: more.height
                model: card.model
                key: card.row.key !== undefined ? card.row.key : ""
                actions: card.library !== null ? card.library.itemActions : null
                extraEntries: [{ id: "details", text: L10n.t("ASSISTANTS.DETAILS.OPEN"), enabled: true, separator: false }]
            }
        }
    }
}
