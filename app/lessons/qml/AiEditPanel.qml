import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The conversation through which the teacher asks the AI to change what
// the window holds: heading, hint, the messages so far, a bar while a
// request runs (with its stop button) and the last error, then the request
// field and its send button. The window's model owns all of it.
Rectangle {
    id: panel
    objectName: "aiEditPanel"
    required property QtObject model
    property string title: ""
    property string hint: ""
    implicitWidth: 320
    color: Theme.surface
    Accessible.name: title

    function send() {
        if (panel.model.sendAiEdit(request.text))
            request.text = ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: 12
            spacing: 6
            Icon { name: "wand.and.stars"; size: 16; color: Theme.text }
            Label {
                text: panel.title
                font.bold: true
                color: Theme.text
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        ListView {
            id: messages
            objectName: "aiEditMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            model: panel.model.aiMessages
            onCountChanged: Qt.callLater(() => messages.positionViewAtEnd())
            header: Label {
                width: messages.width
                padding: 12
                text: panel.hint
                wrapMode: Text.Wrap
                color: Theme.secondaryText
            }
            footer: ColumnLayout {
                width: messages.width
                spacing: 6
                RowLayout {
                    visible: panel.model.aiBusy
                    Layout.margins: 12
                    ProgressBar {
                        objectName: "aiEditProgress"
                        Layout.fillWidth: true
                        indeterminate: true
                    }
                    Button {
                        objectName: "aiEditStop"
                        text: L10n.t("ASSISTANTS.AI_EDIT.STOP")
                        onClicked: panel.model.stopAiEdit()
                    }
                }
                RowLayout {
                    visible: panel.model.aiError !== ""
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    spacing: 6
                    Icon { name: "exclamationmark.triangle"; size: 14; color: Theme.danger }
                    Label {
                        objectName: "aiEditError"
                        Layout.fillWidth: true
                        text: panel.model.aiError
                        color: Theme.danger
                        wrapMode: Text.Wrap
                    }
                }
            }
            delegate: Rectangle {
                id: bubble
                required property var modelData
                required property int index
                readonly property bool mine: modelData.role === "user"
                objectName: "aiEditMessage-" + index
                x: 12
                width: messages.width - 24
                height: row.implicitHeight + 16
                radius: 8
                color: mine ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : Qt.rgba(0.14, 0.39, 0.92, 0.08)
                RowLayout {
                    id: row
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 6
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: bubble.mine ? "person" : "sparkles"
                        size: 14
                        color: bubble.mine ? Theme.secondaryText : Theme.accent
                    }
                    TextEdit {
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: bubble.modelData.text !== undefined ? bubble.modelData.text : ""
                        color: Theme.text
                        font.pixelSize: Theme.bodySize
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                TextBox {
                    id: request
                    objectName: "aiEditRequest"
                    wrapMode: TextEdit.Wrap
                    enabled: !panel.model.aiBusy
                    placeholderText: L10n.t("ASSISTANTS.AI_EDIT.REQUEST")
                    onTextChanged: {
                        const limited = panel.model.limitRequest(text)
                        if (limited !== text) text = limited
                    }
                }
            }
            Button {
                objectName: "aiEditSend"
                Layout.alignment: Qt.AlignRight
                text: L10n.t("ASSISTANTS.AI_EDIT.GENERATE")
                enabled: !panel.model.aiBusy && request.text.trim() !== ""
                onClicked: panel.send()
            }
        }
    }
}
