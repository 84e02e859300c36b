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
    // No browser opened the sign-in page: its address, to open elsewhere
    // on this computer or to copy; the wait goes on until it expires.
    ColumnLayout {
        objectName: "browserAddressBox"
        visible: wait.login.session.browserAddress.length > 0
        Layout.fillWidth: true
        spacing: 8
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.secondaryText
            text: wait.login.text("LOGIN.DESKTOP.OPEN_ADDRESS", wait.login.language)
        }
        TextField {
            objectName: "browserAddress"
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            text: wait.login.session.browserAddress
            // The start of the address (where it leads) is what shows;
            // the rest scrolls into view when the field is clicked.
            onTextChanged: cursorPosition = 0
        }
        Button {
            objectName: "copyBrowserAddress"
            Layout.alignment: Qt.AlignHCenter
            text: wait.login.text("MESSAGE.COPY", wait.login.language)
            onClicked: wait.login.session.copyBrowserAddress()
        }
    }
    // When the wait came on screen (ms since the epoch); 0 before.
    property double shownAt: 0
    onVisibleChanged: if (visible) shownAt = Date.now()
    Component.onCompleted: if (visible) shownAt = Date.now()

    Button {
        objectName: "cancelBrowser"
        Layout.alignment: Qt.AlignHCenter
        text: wait.login.text("LOGIN.CANCEL", wait.login.language)
        // The button lies where the sign-in button was: a click within the
        // double-click time of the wait's coming is that button's second
        // click, not a cancel of the sign-in it has just started.
        onClicked: if (Date.now() - wait.shownAt >= Qt.styleHints.mouseDoubleClickInterval) wait.login.cancelBrowserSignIn()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: wait.visible
        onActivated: wait.login.cancelBrowserSignIn()
    }
}
