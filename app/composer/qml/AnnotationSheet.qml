import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Comment on a passage of an earlier message: select in the text, write
// the comment, add it to the composer.
Rectangle {
    id: sheet
    required property var sheet
    required property var texts

    objectName: "annotationSheet"
    implicitWidth: 620
    implicitHeight: column.implicitHeight + 40
    color: Theme.surface
    radius: Theme.radius

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            text: sheet.texts.text("MESSAGE.ANNOTATE")
            font.pixelSize: 17
            font.bold: true
            color: Theme.text
        }
        Label {
            Layout.fillWidth: true
            text: sheet.texts.text("NATIVE.CHAT.ANNOTATE_HINT")
            wrapMode: Text.Wrap
            color: Theme.secondaryText
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            Layout.minimumHeight: 220
            Layout.maximumHeight: 360
            radius: 6
            color: "transparent"
            border.color: Theme.separator
            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                TextArea {
                    objectName: "annotationSource"
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: sheet.sheet.shownText
                    color: Theme.text
                    background: null
                    onSelectionStartChanged: sheet.sheet.select(selectionStart, selectionEnd)
                    onSelectionEndChanged: sheet.sheet.select(selectionStart, selectionEnd)
                }
            }
        }
        ColumnLayout {
            objectName: "annotationPreview"
            visible: sheet.sheet.hasCandidate
            spacing: 4
            Label {
                text: sheet.texts.text("MESSAGE.ANNOTATION_TITLE")
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            RowLayout {
                spacing: 8
                Rectangle { Layout.preferredWidth: 2; Layout.fillHeight: true; color: Theme.accent }
                Label {
                    objectName: "annotationPreviewText"
                    Layout.maximumWidth: 560
                    text: sheet.sheet.passage
                    maximumLineCount: 3
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    font.italic: true
                    color: Theme.text
                }
            }
        }
        TextBox {
            id: commentField
            objectName: "annotationCommentField"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 48), 110)
            placeholderText: sheet.texts.text("MESSAGE.ANNOTATION_COMMENT")
            wrapMode: TextEdit.Wrap
            text: sheet.sheet.comment
            onTextChanged: if (text !== sheet.sheet.comment) sheet.sheet.comment = text
            Keys.onReturnPressed: (event) => {
                if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                sheet.sheet.add()
            }
            Connections {
                target: sheet.sheet
                function onCommentFocusRequestChanged() { commentField.forceActiveFocus() }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "annotationCancel"
                text: sheet.texts.text("COMMON.CANCEL")
                onClicked: sheet.sheet.cancel()
            }
            Button {
                objectName: "annotationAdd"
                highlighted: true
                enabled: sheet.sheet.canAdd
                text: sheet.texts.text("MESSAGE.ANNOTATE")
                onClicked: sheet.sheet.add()
            }
        }
    }
}
