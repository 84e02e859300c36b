import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Composer
import Corvane.Rendering

// The detail area of the signed-in window for the chat destinations: the
// page of the open chat with its messages and composer, or the start view
// with the composer of a new chat.
Item {
    id: root
    objectName: "chatScreenView"
    required property var workspace
    required property var screens

    Loader {
        objectName: "chatScreenContent"
        anchors.fill: parent
        sourceComponent: root.screens.chat !== null ? chatPage : startPage
    }

    Component {
        id: chatPage
        ChatPage {
            page: root.screens.chat.page
            messageDelegate: messageView
            composer: chatComposer
        }
    }

    Component {
        id: startPage
        StartView {
            start: root.screens.start
            composer: startComposer
        }
    }

    // One exchange of the open chat, drawn by the message rendering.
    Component {
        id: messageView
        Item {
            id: exchange
            property var message
            implicitHeight: body.item !== null ? body.item.implicitHeight : 0
            Loader {
                id: body
                width: parent.width
                active: exchange.message !== undefined && exchange.message.view !== null
                sourceComponent: MessageView {
                    objectName: "messageView"
                    width: body.width
                    model: exchange.message.view
                }
            }
        }
    }

    Component {
        id: chatComposer
        ComposerView {
            objectName: "chatComposer"
            model: root.screens.chat.composer
            texts: root.screens.composerTexts
        }
    }

    Component {
        id: startComposer
        ComposerView {
            objectName: "startComposer"
            model: root.screens.startComposer
            texts: root.screens.composerTexts
        }
    }

    // What the last request left to say: its error, else a notice (still
    // stopping, a goal set, a full follow-up queue).
    Label {
        objectName: "chatScreenError"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Theme.spacing
        visible: text.length > 0
        text: root.screens.lastError.length > 0 ? root.screens.lastError : root.screens.notice
        color: root.screens.lastError.length > 0 ? Theme.danger : Theme.secondaryText
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, parent.width - 48)
        font.pixelSize: Theme.bodySize
    }
}
