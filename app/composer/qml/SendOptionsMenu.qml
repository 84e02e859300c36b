import QtQuick
import QtQuick.Controls.Basic

// What the text typed during a run does, whatever the follow-up behaviour
// says: steer the running request now, or wait and go after it. Its file is
// read when it first opens.
Menu {
    id: sendOptionsPopup
    // The composer whose text it sends.
    required property Item composer
    MenuItem {
        objectName: "steerNowItem"
        text: sendOptionsPopup.composer.texts.text("DESKTOP_COMPOSER.STEER_NOW")
        onTriggered: sendOptionsPopup.composer.model.steerNow()
    }
    MenuItem {
        objectName: "queueNextItem"
        text: sendOptionsPopup.composer.texts.text("DESKTOP_COMPOSER.QUEUE_NEXT")
        onTriggered: sendOptionsPopup.composer.model.queueNext()
    }
}
