import QtQuick
import QtQuick.Controls.Basic
import Corvane.Review

// The change review tab of a chat: a new review each time it is shown or
// its chat changes, with a progress indicator until the review exists. The
// inspector's changes slot gives it the chat's inspector; elsewhere it is
// given the chat id.
Item {
    id: root
    objectName: "changeReviewHost"
    property var inspector: null
    property string chatId: root.inspector !== null ? root.inspector.chatId : ""
    property var review: null

    function open() { root.review = Review.available ? Review.open(root.chatId) : null }
    onChatIdChanged: open()
    Component.onCompleted: open()
    Connections {
        target: Review
        function onServiceChanged() { root.open() }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.review === null
        running: visible
    }
    Loader {
        objectName: "changeReviewLoader"
        anchors.fill: parent
        active: root.review !== null
        sourceComponent: ChangeReviewPanel {
            objectName: "changeReviewPanel"
            model: root.review
        }
    }
}
