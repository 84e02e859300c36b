import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Every local command of a chat, newest first, under the command safety of
// its work folder: with the chat's inspector, the chat's own folder ("" when
// the chat has none); without it, the list's folder.
ScrollView {
    id: root
    required property var list
    property var inspector: null
    property string folder: inspector ? inspector.folder : list.folder
    clip: true
    contentWidth: availableWidth

    ColumnLayout {
        width: root.availableWidth
        spacing: 10

        CommandSettingsSection {
            objectName: "commandSafetySection"
            coordinator: root.list.coordinator
            folder: root.folder
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.bottomMargin: 0
        }
        Label {
            objectName: "commandsEmpty"
            visible: root.list.count === 0
            text: root.list.emptyText
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.topMargin: 20
            color: Theme.secondaryText
        }
        ColumnRepeater {
            spacing: 10
            model: root.list.rows
            CommandRow {
                required property var modelData
                objectName: "commandRow"
                row: modelData
                list: root.list
                inspector: root.inspector
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
            }
        }
        Item { implicitHeight: 4 }
    }
}
