import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One entry of a knowledge list: its icon, title and texts, and its pin.
// A double click opens it; the picture button shows its image.
Rectangle {
    id: row
    required property var entry
    property string subtitle: ""
    property bool selected: false
    signal opened()
    signal pinToggled()
    signal imageRequested()
    objectName: "knowledgeEntry-" + row.entry.key
    implicitHeight: content.implicitHeight + 16
    radius: Theme.radius
    color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : Theme.surface

    MouseArea {
        anchors.fill: parent
        onClicked: row.selected = true
        onDoubleClicked: row.opened()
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
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.entry.description
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.subtitle
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
            }
        }
        ToolButton {
            objectName: "knowledgeImage-" + row.entry.key
            visible: row.entry.hasImage
            contentItem: Icon { name: "photo"; color: Theme.secondaryText }
            onClicked: row.imageRequested()
        }
        ToolButton {
            objectName: "knowledgePin-" + row.entry.key
            contentItem: Icon { name: row.entry.pinned ? "pin.fill" : "pin"; color: row.entry.pinned ? Theme.accent : Theme.secondaryText }
            onClicked: row.pinToggled()
        }
    }
}
