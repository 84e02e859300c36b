import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One personal note: the symbol of where it came from, its title, the
// start of its text without Markdown marks, the day of its last change,
// its tags as chips (a click on one lists the notes with that tag), and
// its edit and delete buttons. A click shows it; the right button offers
// Open, Edit and Delete.
Rectangle {
    id: row
    required property var note
    required property QtObject model
    signal opened()
    signal editRequested()
    signal deleteRequested()
    signal tagChosen(string tag)
    objectName: "knowledgeNote-" + row.note.id
    implicitHeight: content.implicitHeight + 16
    radius: Theme.radius
    color: row.activeFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : Theme.surface
    Accessible.role: Accessible.ListItem
    Accessible.name: row.note.title
    // On the Tab round; Return or Space opens it, as a click does.
    activeFocusOnTab: true
    Keys.onReturnPressed: row.opened()
    Keys.onEnterPressed: row.opened()
    Keys.onSpacePressed: row.opened()
    // The menu key (or Shift+F10) opens the note's menu, as the right button does.
    Keys.onPressed: (event) => {
        if (MenuKeys.opensMenu(event)) {
            noteMenu.open()
            event.accepted = true
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) noteMenu.open()
            else row.opened()
        }
    }
    MenuOnDemand {
        id: noteMenu
        anchor: row
        menu: Component {
            Menu {
                objectName: "knowledgeNoteMenu"
                MenuItem { objectName: "noteMenuOpen"; text: row.model.t("COMMON.OPEN"); onTriggered: row.opened() }
                MenuItem { objectName: "noteMenuEdit"; text: row.model.t("COMMON.EDIT"); onTriggered: row.editRequested() }
                MenuItem {
                    objectName: "noteMenuDelete"
                    text: row.model.t("COMMON.DELETE")
                    palette.windowText: Theme.danger
                    onTriggered: row.deleteRequested()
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
            objectName: "noteSource-" + row.note.id
            name: row.note.sourceIcon
            size: 20
            color: Theme.accent
            Layout.preferredWidth: 26
            Layout.alignment: Qt.AlignTop
            ToolTip.text: row.note.sourceHelp
            ToolTip.visible: sourceHover.hovered
            HoverHandler { id: sourceHover }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "knowledgeNoteTitle"
                Layout.fillWidth: true
                text: row.note.title
                textFormat: Text.PlainText
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            Label {
                objectName: "knowledgeNotePreview"
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.note.preview
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Label {
                objectName: "knowledgeNoteMeta"
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.note.meta
                color: Theme.secondaryText
                opacity: 0.8
                font.pixelSize: Theme.bodySize - 2
                elide: Text.ElideRight
            }
            Flow {
                objectName: "knowledgeNoteTags"
                Layout.fillWidth: true
                visible: row.note.tags.length > 0
                spacing: 4
                Repeater {
                    model: row.note.tags
                    AbstractButton {
                        id: chip
                        required property string modelData
                        objectName: "noteTag-" + modelData
                        Accessible.name: modelData
                        padding: 2
                        leftPadding: 8
                        rightPadding: 8
                        contentItem: Label {
                            text: chip.modelData
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.bodySize - 2
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: chip.hovered ? Theme.separator : Theme.control
                            border.color: Theme.separator
                        }
                        onClicked: row.tagChosen(chip.modelData)
                    }
                }
            }
        }
        ToolButton {
            objectName: "editNote-" + row.note.id
            Accessible.name: row.model.t("COMMON.EDIT") + " " + row.note.title
            ToolTip.text: row.model.t("COMMON.EDIT")
            ToolTip.visible: hovered
            contentItem: Icon { name: "pencil"; color: Theme.secondaryText }
            onClicked: row.editRequested()
        }
        ToolButton {
            objectName: "deleteNote-" + row.note.id
            Accessible.name: row.model.t("COMMON.DELETE") + " " + row.note.title
            ToolTip.text: row.model.t("COMMON.DELETE")
            ToolTip.visible: hovered
            contentItem: Icon { name: "trash"; color: Theme.secondaryText }
            onClicked: row.deleteRequested()
        }
    }
}
