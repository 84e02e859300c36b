import QtQuick
import QtQuick.Controls
import Corvane.Ui
import Corvane.Composer
import Corvane.Rendering

// The page of the open chat, made for one chat: the chat stays this page's
// own until the page goes, so nothing here reads a chat that is changing.
ChatPage {
    id: root
    required property var chat
    required property var screens
    page: chat.page
    messageDelegate: messageView
    composer: chatComposer

    // One exchange of the chat, drawn by the message rendering.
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
            model: root.chat.composer
            texts: root.screens.composerTexts
        }
    }
}
