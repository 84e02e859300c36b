import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The status line of a running generation (RunProgressModel).
ColumnLayout {
    id: root
    required property var progress
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing
        BusyIndicator {
            running: true
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Label {
            objectName: "progressStatus"
            text: root.progress.statusText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
            font.pixelSize: Theme.bodySize - 1
            Layout.fillWidth: true
        }
        Label {
            objectName: "progressElapsed"
            text: root.progress.elapsedText
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
        }
    }
    RowLayout {
        objectName: "longWaitRow"
        visible: root.progress.longWait
        Label {
            text: root.progress.longWaitText
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
        }
        Label {
            objectName: "stopLink"
            text: root.progress.stopText
            color: Theme.accent
            font.pixelSize: Theme.bodySize - 1
            font.underline: true
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.progress.stop()
            }
        }
    }
}
