import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Shown while the sign-in waits for the system browser.
ColumnLayout {
    id: wait
    required property var login
    spacing: 14

    WaitRing {
        objectName: "browserWaitProgress"
        Layout.alignment: Qt.AlignHCenter
        running: wait.visible
    }
    Label {
        objectName: "continueInBrowser"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.bodySize + 2
        font.weight: Font.DemiBold
        color: Theme.text
        text: wait.login.text("LOGIN.DESKTOP.CONTINUE_IN_BROWSER", wait.login.language)
    }
    Button {
        objectName: "cancelBrowser"
        Layout.alignment: Qt.AlignHCenter
        text: wait.login.text("LOGIN.CANCEL", wait.login.language)
        onClicked: wait.login.cancelBrowserSignIn()
    }
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: wait.visible
        onActivated: wait.login.cancelBrowserSignIn()
    }
}
