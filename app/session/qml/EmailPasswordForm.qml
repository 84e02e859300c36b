import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The e-mail and password form of the selected environment.
ColumnLayout {
    id: form
    required property var login
    spacing: 10

    TextField {
        id: emailField
        objectName: "emailField"
        Layout.fillWidth: true
        placeholderText: form.login.text("LOGIN.EMAIL", form.login.language)
        text: form.login.email
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        focus: form.login.focusField === "email"
        onActiveFocusChanged: if (activeFocus) form.login.focusField = "email"
        onTextEdited: form.login.email = text
        onAccepted: form.login.moveFocusToPassword()
    }
    TextField {
        id: passwordField
        objectName: "passwordField"
        Layout.fillWidth: true
        placeholderText: form.login.text("LOGIN.PASSWORD", form.login.language)
        echoMode: TextInput.Password
        text: form.login.password
        focus: form.login.focusField === "password"
        onActiveFocusChanged: if (activeFocus) form.login.focusField = "password"
        onTextEdited: form.login.password = text
        onAccepted: form.login.submitPasswordSignIn()
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: form.login.selectedIsAdmin ? "browserLink" : "backLink"
            flat: true
            text: form.login.selectedIsAdmin ? form.login.text("LOGIN.DESKTOP.LOGIN_WITH_BROWSER", form.login.language)
                                             : form.login.text("LOGIN.BACK_TO_LOGIN", form.login.language)
            onClicked: form.login.selectedIsAdmin ? form.login.startBrowserSignIn() : form.login.backToSignInChoice()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "forgotPassword"
            flat: true
            enabled: form.login.canRequestReset
            text: form.login.text("LOGIN.FORGOT_PASSWORD", form.login.language)
            onClicked: form.login.requestPasswordReset()
        }
    }
    Label {
        objectName: "resetSent"
        visible: form.login.resetSent
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.secondaryText
        text: form.login.text("LOGIN.PASSWORD_RESET_SENT", form.login.language)
    }
    Button {
        objectName: "passwordSignIn"
        Layout.fillWidth: true
        highlighted: true
        enabled: form.login.canSubmit
        text: form.login.text("LOGIN.LOGIN_WITH_PASSWORD", form.login.language)
        onClicked: form.login.submitPasswordSignIn()
    }
}
