import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The page of a chat that does not exist yet: the greeting, the offline
// status card in offline mode, the place picker and the composer.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
Rectangle {
    id: root
    required property var start
    // The composer view, supplied by the page's host.
    property Component composer: null
    color: Theme.window

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        spacing: Theme.spacing * 2
        T.Label {
            text: root.start.text("DESKTOP_NEW_CHAT.TITLE")
            font.pixelSize: Theme.titleSize + 6
            font.bold: true
            color: Theme.text
            Layout.alignment: Qt.AlignHCenter
        }
        // Made while offline mode is on; its file is read then.
        Loader {
            active: root.start.offlineMode
            visible: active
            Layout.fillWidth: true
            Component.onCompleted: setSource("qrc:/Corvane/ChatScreen/OfflineStatusCard.qml",
                                             { objectName: "offlineStatusCard", start: root.start })
        }
        PlacePicker {
            start: root.start
        }
        Loader {
            sourceComponent: root.composer
            active: root.composer !== null
            Layout.fillWidth: true
            // The column's width from the start, so the composer is made
            // at the width the column then gives it (made at none, it was
            // all laid out again at its width).
            width: parent.width
        }
    }
}
