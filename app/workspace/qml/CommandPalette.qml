import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Workspace

// The keyboard sheet over the window: type, move with the arrows, run with
// Return or a double-click; Escape closes it.
Rectangle {
    id: root
    objectName: "commandPalette"
    required property var workspace
    width: 600
    height: 440
    radius: Theme.radius * 1.5
    color: Theme.surface
    border.color: Theme.separator

    CommandPaletteModel {
        id: commands
        objectName: "paletteModel"
        workspace: root.workspace
        onDismissRequested: root.workspace.showsCommandPalette = false
    }

    Component.onCompleted: {
        commands.shown()
        field.forceActiveFocus()
    }

    Keys.onUpPressed: commands.moveSelection(-1)
    Keys.onDownPressed: commands.moveSelection(1)
    Keys.onEscapePressed: root.workspace.showsCommandPalette = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            Label {
                text: "\u2315"
                color: Theme.secondaryText
                font.pixelSize: Theme.titleSize
            }
            TextField {
                id: field
                objectName: "paletteQuery"
                Layout.fillWidth: true
                placeholderText: root.workspace.text("DESKTOP_COMMAND_PALETTE.PLACEHOLDER")
                Accessible.name: root.workspace.text("DESKTOP_COMMAND_PALETTE.SEARCH_LABEL")
                font.pixelSize: Theme.titleSize - 2
                background: null
                text: commands.query
                onTextEdited: commands.query = text
                Keys.onUpPressed: commands.moveSelection(-1)
                Keys.onDownPressed: commands.moveSelection(1)
                Keys.onEscapePressed: root.workspace.showsCommandPalette = false
                Keys.onReturnPressed: commands.submit()
                Keys.onEnterPressed: commands.submit()
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        ListView {
            id: list
            objectName: "paletteRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: commands.rows
            currentIndex: -1
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool selected: modelData.id.length > 0 && modelData.id === commands.selection
                objectName: modelData.id.length > 0 ? modelData.id : "row-" + index
                width: list.width
                height: modelData.kind === "header" ? 28 : 34
                // Once the list has its size: asked while the palette is still being
                // laid out, it would scroll the first rows out of sight.
                onSelectedChanged: if (selected) Qt.callLater(list.positionViewAtIndex, index, ListView.Contain)

                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    radius: Theme.radius
                    visible: row.selected
                    color: Theme.accent
                    opacity: 0.16
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: Theme.spacing

                    Icon {
                        objectName: "paletteRowIcon"
                        visible: row.modelData.kind === "chat" || row.modelData.kind === "action"
                        name: visible ? row.modelData.icon : ""
                        size: 16
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        elide: Text.ElideRight
                        color: row.modelData.kind === "header" || row.modelData.kind === "empty" ? Theme.secondaryText : Theme.text
                        font.pixelSize: row.modelData.kind === "header" ? Theme.bodySize - 2 : Theme.bodySize
                        font.bold: row.modelData.kind === "header"
                    }
                    Label {
                        visible: row.modelData.kind === "chat" && row.modelData.folder.length > 0
                        text: row.modelData.kind === "chat" ? row.modelData.folder : ""
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                    Label {
                        visible: row.modelData.kind === "chat"
                        text: row.modelData.kind === "chat" ? row.modelData.modified : ""
                        color: Theme.secondaryText
                        opacity: 0.7
                    }
                    Label {
                        visible: row.modelData.kind === "action" && row.modelData.shortcut.length > 0
                        text: row.modelData.kind === "action" ? row.modelData.shortcut : ""
                        color: Theme.secondaryText
                        font.family: "monospace"
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: row.modelData.id.length > 0
                    onClicked: commands.selection = row.modelData.id
                    onDoubleClicked: commands.runItem(row.modelData.id)
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        Label {
            Layout.fillWidth: true
            Layout.margins: 8
            text: root.workspace.text("DESKTOP_COMMAND_PALETTE.FOOTER_HINT")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
    }
}
