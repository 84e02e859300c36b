import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// A question to the AI: the kind of help, the question (at most 2000
// characters) and 1 to 20 messages of the chat as context. Ask hands the
// draft to the model and closes at once; the outcome shows in the chat.
Popup {
    id: root
    objectName: "groupChatAiSheet"
    required property var model
    property string question: ""
    property string help: "question"
    property var contextIds: []
    readonly property int count: model.characterCount(question)
    readonly property bool canAsk: model.canAsk(question, contextIds) && model.canRequestAI
    anchors.centerIn: T.Overlay.overlay
    modal: true
    width: 580
    height: 600
    padding: 0

    // Each showing starts from the model's draft: the failed one, or a fresh one.
    function openWith(draft) {
        question = draft.question
        help = draft.help
        contextIds = draft.contextIds
        open()
    }
    function ask() {
        if (!canAsk)
            return
        const draft = { "question": question, "help": help, "contextIds": contextIds }
        close()
        model.askAI(draft)
    }

    contentItem: ColumnLayout {
        spacing: 0
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: 580 - 40
                x: 20
                spacing: 10
                Item { Layout.preferredHeight: 6 }
                Label { text: root.model.text("GROUP_CHAT.ASK_AI"); color: Theme.text; font.bold: true; font.pixelSize: Theme.bodySize + 1 }
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: root.model.text("GROUP_CHAT.HELP"); color: Theme.text }
                    Item { Layout.fillWidth: true }
                    ComboBox {
                        objectName: "groupChatAiHelp"
                        Layout.preferredWidth: 220
                        model: root.model.helpKinds
                        displayText: root.model.text("GROUP_CHAT.HELP_" + root.help)
                        currentIndex: Math.max(0, root.model.helpKinds.indexOf(root.help))
                        delegate: ItemDelegate {
                            required property string modelData
                            width: ListView.view ? ListView.view.width : 220
                            text: root.model.text("GROUP_CHAT.HELP_" + modelData)
                        }
                        onActivated: index => root.help = root.model.helpKinds[index]
                    }
                }
                Label { text: root.model.text("GROUP_CHAT.QUESTION"); color: Theme.text }
                TextBox {
                    objectName: "groupChatAiQuestion"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 70
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    Accessible.name: root.model.text("GROUP_CHAT.QUESTION")
                    text: root.question
                    onTextChanged: if (text !== root.question) root.question = text
                }
                Label {
                    objectName: "groupChatAiCounter"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: root.count + " / 2000"
                    color: root.count > 2000 ? Theme.danger : Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
                Label { text: root.model.text("GROUP_CHAT.CONTEXT"); color: Theme.secondaryText; font.bold: true; font.pixelSize: Theme.bodySize - 2 }
                ColumnRepeater {
                    spacing: 10
                    model: root.model.messages
                    delegate: RowLayout {
                        id: contextRow
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 6
                        CheckBox {
                            objectName: "groupChatAiContext-" + contextRow.modelData.id
                            Layout.alignment: Qt.AlignTop
                            checked: root.contextIds.indexOf(contextRow.modelData.id) >= 0
                            Accessible.name: contextRow.modelData.author
                            onToggled: root.contextIds = root.model.toggled(root.contextIds, contextRow.modelData.id, checked)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Label {
                                text: contextRow.modelData.author
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.weight: Font.DemiBold
                            }
                            Label {
                                Layout.fillWidth: true
                                text: contextRow.modelData.text
                                textFormat: Text.PlainText
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
                Label {
                    objectName: "groupChatAiContextHint"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.model.text("GROUP_CHAT.CONTEXT_HINT")
                    color: root.contextIds.length > 20 ? Theme.danger : Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
                Item { Layout.preferredHeight: 6 }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Item { Layout.fillWidth: true }
            Button { objectName: "groupChatAiCancel"; text: root.model.text("GROUP_CHAT.CANCEL"); onClicked: root.close() }
            Button {
                objectName: "groupChatAiAsk"
                text: root.model.text("GROUP_CHAT.ASK_AI")
                highlighted: true
                enabled: root.canAsk
                onClicked: root.ask()
            }
        }
    }
}
