import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants

// The opening card of a chat that belongs to a library item: its name and
// symbol, its description, its suggested first question (handed to the
// host) and how many documents it brings. Nothing for a chat of no item.
Rectangle {
    id: root
    objectName: "assistantChatIntro"
    property string chatId
    signal suggestion(string text)

    readonly property var model: Assistants.model
    readonly property var info: model !== null && model.introRevision >= 0 ? model.intro(chatId) : ({})
    readonly property bool shown: info.name !== undefined

    onChatIdChanged: if (model !== null) model.loadIntro(chatId)
    Component.onCompleted: if (model !== null) model.loadIntro(chatId)

    visible: shown
    implicitHeight: shown ? card.implicitHeight + 32 : 0
    radius: 12
    color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.12)

    ColumnLayout {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        RowLayout {
            spacing: 8
            Icon {
                name: root.info.workflow === true ? "point.3.connected.trianglepath.dotted" : "sparkles"
                size: 20
                color: Theme.text
            }
            Label {
                objectName: "assistantChatIntroTitle"
                Layout.fillWidth: true
                text: root.info.name !== undefined ? root.info.name : ""
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.info.summary !== undefined ? root.info.summary : ""
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "assistantChatIntroSuggestion"
            readonly property string question: root.info.firstPrompt !== undefined ? root.info.firstPrompt : ""
            visible: question.length > 0
            text: question
            ToolTip.visible: hovered
            ToolTip.text: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_START_QUESTION_HINT")
            onClicked: root.suggestion(question)
        }
        RowLayout {
            visible: (root.info.documents !== undefined ? root.info.documents : 0) > 0
            spacing: 6
            Icon {
                name: "doc.on.doc"
                size: 14
                color: Theme.secondaryText
            }
            Label {
                objectName: "assistantChatIntroDocuments"
                text: L10n.t("ASSISTANTS.NUMBER_OF_DOCUMENTS") + ": " + (root.info.documents !== undefined ? root.info.documents : 0)
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
            }
        }
    }
}
