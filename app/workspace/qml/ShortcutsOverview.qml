import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Workspace

// The searchable table of the application's keyboard shortcuts.
Rectangle {
    id: root
    objectName: "shortcutsOverview"
    required property var workspace
    property alias query: shortcuts.query
    width: 560
    height: 480
    radius: Theme.radius * 1.5
    color: Theme.surface
    border.color: Theme.separator

    ShortcutsModel {
        id: shortcuts
        objectName: "shortcutsModel"
        workspace: root.workspace
    }

    Keys.onEscapePressed: root.workspace.showsShortcuts = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Label {
                text: root.workspace.text("DESKTOP_COMMAND_PALETTE.OVERVIEW_TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "shortcutsClose"
                text: root.workspace.text("DESKTOP_COMMAND_PALETTE.CLOSE")
                onClicked: root.workspace.showsShortcuts = false
            }
        }

        TextField {
            objectName: "shortcutsQuery"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: root.workspace.text("DESKTOP_COMMAND_PALETTE.OVERVIEW_SEARCH")
            text: shortcuts.query
            onTextEdited: shortcuts.query = text
            Keys.onEscapePressed: root.workspace.showsShortcuts = false
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Label {
                Layout.fillWidth: true
                text: root.workspace.text("DESKTOP_COMMAND_PALETTE.OVERVIEW_ACTION")
                color: Theme.secondaryText
                font.bold: true
            }
            Label {
                Layout.preferredWidth: 110
                text: root.workspace.text("DESKTOP_COMMAND_PALETTE.OVERVIEW_KEYS")
                color: Theme.secondaryText
                font.bold: true
            }
        }

        ListView {
            id: table
            objectName: "shortcutRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            clip: true
            model: shortcuts.rows
            delegate: RowLayout {
                required property var modelData
                width: table.width
                height: modelData.scope.length > 0 ? 44 : 30
                Column {
                    Layout.fillWidth: true
                    Label {
                        width: parent.width
                        text: modelData.description
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Label {
                        visible: modelData.scope.length > 0
                        text: modelData.scope
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 3
                    }
                }
                Label {
                    Layout.preferredWidth: 110
                    text: modelData.keys
                    color: Theme.text
                    font.family: "monospace"
                }
            }

            Label {
                objectName: "shortcutsEmpty"
                anchors.centerIn: parent
                visible: table.count === 0
                text: root.workspace.text("DESKTOP_COMMAND_PALETTE.OVERVIEW_EMPTY")
                color: Theme.secondaryText
            }
        }
    }
}
