import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One entry of a knowledge list: its icon, title, the meta line (the
// label, then the description, joined by a middle dot) and its pin. A
// double click opens it, the right button offers Open and Pin; the picture
// button shows its image.
Rectangle {
    id: row
    required property var entry
    required property QtObject model
    property string subtitle: ""
    readonly property string metaLine: [row.subtitle, row.entry.description].filter(t => t.length > 0).join(" \u00b7 ")
    // Chosen by a click or with Tab; Return then opens it, as a double click
    // does.
    readonly property bool selected: row.activeFocus
    activeFocusOnTab: true
    signal opened()
    signal pinToggled()
    signal imageRequested()
    objectName: "knowledgeEntry-" + row.entry.key
    implicitHeight: content.implicitHeight + 16
    radius: Theme.radius
    color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : Theme.surface

    Keys.onReturnPressed: row.opened()
    Keys.onEnterPressed: row.opened()
    // The menu key (or Shift+F10) opens the row's menu, as the right button does.
    Keys.onPressed: (event) => {
        if (MenuKeys.opensMenu(event)) {
            rowMenu.open()
            event.accepted = true
        }
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: row.entry.title
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            row.forceActiveFocus()
            if (mouse.button === Qt.RightButton) rowMenu.open()
        }
        onDoubleClicked: mouse => { if (mouse.button === Qt.LeftButton) row.opened() }
    }
    MenuOnDemand {
        id: rowMenu
        anchor: row
        menu: Component {
            Menu {
                objectName: "knowledgeEntryMenu"
                MenuItem {
                    objectName: "knowledgeEntryMenuOpen"
                    text: row.model.t("COMMON.OPEN")
                    onTriggered: row.opened()
                }
                MenuItem {
                    objectName: "knowledgeEntryMenuPin"
                    text: row.model.t(row.entry.pinned ? "KENNISBANK.UNPIN" : "KENNISBANK.PIN")
                    onTriggered: row.pinToggled()
                }
            }
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: Theme.spacing
        Icon {
            name: row.entry.icon
            size: 20
            color: Theme.accent
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "knowledgeEntryTitle"
                Layout.fillWidth: true
                text: row.entry.title
                textFormat: Text.PlainText
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            Label {
                objectName: "knowledgeEntryMeta"
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.metaLine
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ToolButton {
            objectName: "knowledgeImage-" + row.entry.key
            visible: row.entry.hasImage
            contentItem: Icon { name: "photo"; color: Theme.secondaryText }
            onClicked: row.imageRequested()
        }
        KnowledgePinButton {
            model: row.model
            entry: row.entry
            onToggled: row.pinToggled()
        }
    }
}
