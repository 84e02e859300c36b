import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// Starts or ends a live voice conversation; on the start screen with a
// choice of voice chatbots a click starts the default one and the menu
// offers the others. Both buttons have the composer's own look.
ComposerIconButton {
    id: root
    required property var voice

    objectName: "liveVoiceButton"
    text: root.voice.isThisChat ? "◉" : "∿"
    font.pixelSize: 17
    palette.buttonText: root.voice.isThisChat ? Theme.accent : Theme.text
    ToolTip.text: root.voice.tooltip
    ToolTip.visible: hovered
    Accessible.name: root.voice.text
    onClicked: root.voice.toggle()
    onPressAndHold: if (root.voice.menuForm) chatbotMenu.open()

    ComposerIconButton {
        objectName: "chatbotMenuButton"
        visible: root.voice.menuForm
        anchors.left: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? implicitWidth : 0
        text: "▾"
        Accessible.name: root.voice.text
        onClicked: chatbotMenu.open()
    }
    MenuOnDemand {
        id: chatbotMenu
        objectName: "chatbotMenu"
        anchor: root
        menu: Menu {
            id: chatbotPopup
            Instantiator {
                model: root.voice.chatbots
                delegate: MenuItem {
                    required property var modelData
                    required property int index
                    text: modelData
                    onTriggered: root.voice.startWithChatbot(index)
                }
                onObjectAdded: (index, object) => chatbotPopup.insertItem(index, object)
                onObjectRemoved: (index, object) => chatbotPopup.removeItem(object)
            }
        }
    }
}
