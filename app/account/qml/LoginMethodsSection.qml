import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The login methods: for e-mail, Google and Microsoft whether the account
// has it and the one action that fits, and the password-reset mail.
AccountSection {
    id: section
    objectName: "accountLoginMethods"
    required property QtObject model
    header: model.t("SHARED.ACCOUNT.LOGIN_METHODS")
    footer: model.t("SHARED.ACCOUNT.LOGIN_METHODS_DESC") + " " + model.t("NATIVE.ACCOUNT.LINK_IN_BROWSER")

    Repeater {
        model: section.model.loginMethods
        RowLayout {
            id: row
            required property var modelData
            objectName: "loginMethod_" + modelData.provider
            spacing: 10
            Icon { name: row.modelData.symbol; color: Theme.secondaryText }
            Label { text: row.modelData.title; color: Theme.text; Layout.fillWidth: true }
            Label {
                objectName: "loginMethodStatus_" + row.modelData.provider
                text: section.model.t(row.modelData.linked ? "SHARED.ACCOUNT.LINKED" : "SHARED.ACCOUNT.NOT_LINKED")
                color: row.modelData.linked ? "#1a7f37" : Theme.secondaryText
            }
            Button {
                objectName: "loginMethodSendLink_" + row.modelData.provider
                visible: row.modelData.action === "sendLink"
                text: section.model.t("SHARED.ACCOUNT.SEND_LINK")
                onClicked: section.model.sendLoginEmail(true)
            }
            Button {
                objectName: "loginMethodLink_" + row.modelData.provider
                visible: row.modelData.action === "link"
                text: section.model.t("SHARED.ACCOUNT.LINK") + "\u2026"
                ToolTip.visible: hovered
                ToolTip.text: section.model.t("NATIVE.ACCOUNT.LINK_IN_BROWSER")
                onClicked: section.model.openWebAccountPage()
            }
            Button {
                objectName: "loginMethodUnlink_" + row.modelData.provider
                visible: row.modelData.action === "unlink"
                text: section.model.t("SHARED.ACCOUNT.UNLINK")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: section.model.unlink(row.modelData.provider)
            }
            Label {
                visible: row.modelData.action === "onlyMethod"
                text: section.model.t("SHARED.ACCOUNT.ONLY_LOGIN_METHOD")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
            }
        }
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

    RowLayout {
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { text: section.model.t("SHARED.ACCOUNT.PASSWORD_SECTION_TITLE"); color: Theme.text }
            Label {
                Layout.fillWidth: true
                text: section.model.t("SHARED.ACCOUNT.PASSWORD_EMAIL_DESC")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.WordWrap
            }
        }
        Button {
            objectName: "accountPasswordReset"
            text: section.model.t("SHARED.ACCOUNT.SEND_LINK")
            onClicked: section.model.sendLoginEmail(false)
        }
    }
}
