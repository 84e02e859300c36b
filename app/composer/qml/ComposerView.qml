import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The message input of the chat and start screens: attachment chips,
// passage comments, the text and the control row. The chat screen hosts it
// with its ComposerModel and texts and connects the model's signals.
Rectangle {
    id: composer
    required property var model
    required property var texts

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Flow {
            objectName: "attachmentStrip"
            Layout.fillWidth: true
            visible: composer.model.attachments.length > 0
            spacing: 6
            Repeater {
                model: composer.model.visibleAttachments
                delegate: AttachmentChip {
                    required property var modelData
                    attachment: modelData
                    model: composer.model
                    texts: composer.texts
                }
            }
            Button {
                objectName: "overflowChip"
                visible: composer.model.overflowCount > 0
                text: composer.texts.overflowLabel(composer.model.overflowCount)
                flat: true
                height: 36
                ToolTip.text: composer.texts.text("CHAT.INPUT.MORE_FILES")
                ToolTip.visible: hovered
                onClicked: composer.model.stripExpanded = true
            }
        }

        Repeater {
            objectName: "annotationRows"
            model: composer.model.annotations
            delegate: AnnotationRow {
                required property var modelData
                Layout.fillWidth: true
                annotation: modelData
                model: composer.model
                texts: composer.texts
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(input.implicitHeight, 44), 200)
            TextArea {
                id: input
                objectName: "composerInput"
                wrapMode: TextEdit.Wrap
                placeholderText: composer.texts.text("CHAT.INPUT.PLACEHOLDER_QUESTION")
                text: composer.model.text
                font.pixelSize: Theme.bodySize
                color: Theme.text
                background: null
                onTextChanged: if (text !== composer.model.text) composer.model.text = text
                Keys.onReturnPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                    composer.model.send(true)
                }
                Keys.onTabPressed: (event) => {
                    if (composer.model.running) composer.model.send(false)
                    else event.accepted = false
                }
            }
        }

        RowLayout {
            objectName: "controlRow"
            Layout.fillWidth: true
            spacing: 6
            ToolButton {
                objectName: "attachButton"
                text: "+"
                font.pixelSize: 20
                ToolTip.text: composer.texts.text("CHAT.UPLOAD_FILES")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
            }
            ToolButton {
                objectName: "dictateButton"
                visible: composer.model.canDictate || composer.model.dictating
                text: composer.model.dictating ? "■" : "●"
                font.pixelSize: 16
                ToolTip.text: composer.texts.text(composer.model.dictating ? "CHAT.STOP_RECORDING" : "CHAT.START_VOICE_RECORDING")
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: composer.model.dictating ? composer.model.stopDictation(false) : composer.model.startDictation()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "stopButton"
                visible: composer.model.running
                text: composer.texts.text("PENDING_MESSAGE.STOP_GENERATION")
                onClicked: composer.model.stopRun()
            }
            Button {
                objectName: "sendButton"
                enabled: composer.model.canSend || composer.model.dictating
                highlighted: composer.model.canSend
                text: composer.texts.text(composer.model.running ? "LOCAL.STEER" : "CHAT.SEND_PROMPT")
                ToolTip.text: composer.texts.text(composer.model.sendHintKey)
                ToolTip.visible: hovered
                Accessible.name: text
                onClicked: composer.model.dictating ? composer.model.stopDictation(true) : composer.model.send(true)
            }
        }
    }
}
