import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Changing the password: the current one and the new one twice. The fields
// are emptied once the change has gone through; after a refusal they keep
// what the user typed. The model holds none of them.
AccountSection {
    id: section
    objectName: "accountPassword"
    required property QtObject model
    header: model.t("NATIVE.ACCOUNT.CHANGE_PASSWORD")
    footer: model.t("NATIVE.ACCOUNT.CHANGE_PASSWORD_DESC")

    Connections {
        target: section.model
        function onPasswordChangeFinished(changed) {
            if (!changed) return
            currentRow.clear()
            newRow.clear()
            confirmRow.clear()
        }
    }

    component PasswordRow: RowLayout {
        id: passwordRow
        property alias text: input.text
        property alias fieldName: input.objectName
        property string label
        signal accepted()
        function clear() { input.clear() }
        spacing: 12
        Label { text: passwordRow.label; color: Theme.text; Layout.preferredWidth: 200 }
        TextField {
            id: input
            Layout.fillWidth: true
            echoMode: TextInput.Password
            passwordMaskDelay: 0
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: passwordRow.accepted()
        }
    }

    PasswordRow {
        id: currentRow
        label: section.model.t("NATIVE.ACCOUNT.CURRENT_PASSWORD")
        fieldName: "accountCurrentPassword"
    }
    PasswordRow {
        id: newRow
        label: section.model.t("NATIVE.ACCOUNT.NEW_PASSWORD")
        fieldName: "accountNewPassword"
    }
    PasswordRow {
        id: confirmRow
        label: section.model.t("NATIVE.ACCOUNT.CONFIRM_PASSWORD")
        fieldName: "accountConfirmPassword"
        onAccepted: if (changeButton.enabled) changeButton.clicked()
    }

    RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            id: changeButton
            objectName: "accountChangePassword"
            text: section.model.t("NATIVE.ACCOUNT.CHANGE_PASSWORD")
            enabled: currentRow.text.length > 0 && newRow.text.length > 0 && confirmRow.text.length > 0
            onClicked: section.model.changePassword(currentRow.text, newRow.text, confirmRow.text)
        }
    }
}
