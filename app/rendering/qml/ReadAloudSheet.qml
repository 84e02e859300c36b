import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// Speaks an answer and shows the text, with pause, resume and cancel.
Rectangle {
    id: root
    property string markdown
    property string languageCode: "nl"
    property ReadAloudPlayer player
    property string title
    property string pauseText
    property string resumeText
    property string cancelText
    // Shown when the system's speech could not be had.
    property string unavailableText
    signal closed()

    readonly property string spokenText: player.preparedText(markdown)

    implicitWidth: 560
    implicitHeight: column.implicitHeight + 40
    color: Theme.surface

    Component.onCompleted: player.speak(spokenText, languageCode)
    Component.onDestruction: player.stop()
    Connections {
        target: root.player
        function onFinished() { root.closed() }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label { text: root.title; font.pixelSize: 16; font.weight: Font.DemiBold; color: Theme.text }

        Label {
            objectName: "unavailableMessage"
            visible: root.player.unavailable
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.unavailableText
            color: Theme.danger
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.minimumHeight: 160
            Layout.maximumHeight: 360
            TextEdit {
                objectName: "spokenText"
                width: root.width - 40
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                color: Theme.text
                text: (root.player.spokenStart, root.player.markedText(root.spokenText, Theme.accent))
            }
        }

        RowLayout {
            Button {
                objectName: "pauseButton"
                text: root.player.paused ? root.resumeText : root.pauseText
                icon.source: Icons.source(root.player.paused ? "play.fill" : "pause.fill", Theme.text)
                enabled: root.player.speaking
                onClicked: root.player.togglePause()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "readAloudCancel"
                text: root.cancelText
                onClicked: { root.player.stop(); root.closed() }
            }
        }
    }
}
