import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Whether offline mode can answer: the local model server and its models.
Rectangle {
    id: root
    required property var start
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.rgba(0.14, 0.39, 0.92, 0.08)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4
        Label {
            text: root.start.offlineTitle
            font.bold: true
            color: Theme.text
        }
        Label {
            objectName: "offlineStatus"
            text: root.start.offlineStatusText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            color: Theme.secondaryText
        }
        Button {
            objectName: "offlineRetry"
            visible: root.start.offlineShowsRetry
            enabled: !root.start.checking
            text: root.start.text("OFFLINE_MODE.RETRY")
            onClicked: root.start.retry()
        }
    }
}
