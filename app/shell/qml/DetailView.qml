import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui

// The screen of the current destination. Until the workspace's screens are
// installed it shows the start screen's heading.
Item {
    objectName: "detailView"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 560)
        spacing: 10

        T.Label {
            objectName: "startTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: L10n.t("NATIVE.SHELL.START_TITLE")
            color: Theme.text
            font.pixelSize: 24
            font.bold: true
        }
        T.Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: L10n.t("NATIVE.SHELL.START_BODY")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
        }
    }
}
