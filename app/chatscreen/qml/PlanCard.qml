import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// A plan the agent proposed (PlanCardModel), with the ways forward when it
// is the newest plan of the chat.
Rectangle {
    id: root
    required property var card
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Qt.rgba(Theme.separator.r, Theme.separator.g, Theme.separator.b, 0.35)

    // Laid out from the top, so a card given more room than it needs keeps
    // its sections together.
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10
        RowLayout {
            spacing: 6
            SymbolGlyph { symbol: "list.bullet.clipboard"; color: Theme.text }
            Label {
                objectName: "planTitle"
                text: root.card.title
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
                color: Theme.text
            }
        }
        ColumnRepeater {
            spacing: 10
            objectName: "planSections"
            model: root.card.sections
            delegate: ColumnLayout {
                required property var modelData
                spacing: 4
                Layout.fillWidth: true
                Label {
                    objectName: "planHeading"
                    text: modelData.heading
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Theme.bodySize - 1
                    color: Theme.text
                }
                ColumnRepeater {
                    spacing: 4
                    model: modelData.rows
                    delegate: RowLayout {
                        required property var modelData
                        spacing: 6
                        Layout.fillWidth: true
                        Label {
                            text: modelData.marker
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font.family: "monospace"
                            font.pixelSize: Theme.bodySize
                            Layout.alignment: Qt.AlignTop
                        }
                        TextEdit {
                            text: modelData.text
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            font.pixelSize: Theme.bodySize
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
        RowLayout {
            objectName: "planActions"
            visible: root.card.interactive
            Layout.alignment: Qt.AlignHCenter
            Button {
                objectName: "planExecute"
                text: root.card.text("DESKTOP_PLAN_GOAL.EXECUTE")
                highlighted: true
                onClicked: root.card.execute()
            }
            Button {
                objectName: "planEdit"
                text: root.card.text("DESKTOP_PLAN_GOAL.EDIT_PLAN")
                onClicked: root.card.edit()
            }
            Button {
                objectName: "planDiscuss"
                text: root.card.text("DESKTOP_PLAN_GOAL.DISCUSS")
                onClicked: root.card.discuss()
            }
        }
    }

    // The editor sheet lives while the card has an editor; it is made with
    // that editor, so it never sees the card's editor turn null.
    Popup {
        id: sheet
        objectName: "planEditorSheet"
        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.card.editor !== null) root.card.editor.cancel()
        contentItem: Loader { id: editorLoader }
    }
    Connections {
        target: root.card
        function onEditorChanged() {
            if (root.card.editor !== null) {
                editorLoader.setSource("PlanEditor.qml", {"editor": root.card.editor})
                sheet.open()
            } else {
                sheet.close()
                editorLoader.source = ""
            }
        }
    }
}
