import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One personal note: its title, the start of its text and its tags, with
// its edit and delete buttons. A double click shows it.
Rectangle {
    id: row
    required property var note
    required property QtObject model
    signal opened()
    signal editRequested()
    signal deleteRequested()
    objectName: "knowledgeNote-" + row.note.id
    implicitHeight: content.implicitHeight + 16
    radius: Theme.radius
    color: Theme.surface

    MouseArea {
        anchors.fill: parent
        onDoubleClicked: row.opened()
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: Theme.spacing
        Icon { name: "note.text"; size: 20; color: Theme.accent; Layout.alignment: Qt.AlignTop }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "knowledgeNoteTitle"
                Layout.fillWidth: true
                text: row.note.title
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: row.note.content
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: row.note.tagsText.length > 0
                text: row.note.tagsText
                color: Theme.accent
                font.pixelSize: Theme.bodySize - 2
            }
        }
        ToolButton {
            objectName: "editNote-" + row.note.id
            contentItem: Icon { name: "pencil"; color: Theme.secondaryText }
            onClicked: row.editRequested()
        }
        ToolButton {
            objectName: "deleteNote-" + row.note.id
            contentItem: Icon { name: "trash"; color: Theme.secondaryText }
            onClicked: row.deleteRequested()
        }
    }
}
