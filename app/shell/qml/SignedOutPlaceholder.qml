import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Shown while nobody is signed in and no sign-in screen is installed.
Rectangle {
    objectName: "signedOutPlaceholder"
    color: Theme.window

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 480)
        spacing: 12

        Label {
            objectName: "appTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: L10n.t("NATIVE.SHELL.SIGNED_OUT_TITLE")
            color: Theme.text
            font.pixelSize: 28
            font.bold: true
        }
        Label {
            objectName: "signedOutBody"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: L10n.t("NATIVE.SHELL.SIGNED_OUT_BODY")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
        }
    }
}
