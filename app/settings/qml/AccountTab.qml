import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The Account tab: who is signed in, in which environment and with which
// roles; the account page, the view-as switches and signing out.
ScrollView {
    id: tab
    objectName: "accountTab"
    property QtObject host: null
    property QtObject model: null
    readonly property var account: tab.host ? tab.host.account : ({})
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }
        SettingsSection {
            footer: L10n.t("SHARED.ACCOUNT.DATA_INCORRECT_DESC") + " " + L10n.t("SHARED.ACCOUNT.CONTACT_ADMIN")
            RowLayout {
                spacing: 12
                Rectangle {
                    width: 44; height: 44; radius: 22
                    color: Theme.accent
                    Accessible.ignored: true
                    Label { anchors.centerIn: parent; text: tab.account.initials || ""; color: "white"; font.bold: true; font.pixelSize: 18 }
                }
                ColumnLayout {
                    spacing: 2
                    Label {
                        objectName: "accountName"
                        text: (tab.account.displayName || "").length > 0 ? tab.account.displayName : L10n.t("SHARED.ACCOUNT.ANONYMOUS")
                        font.bold: true; color: Theme.text
                    }
                    TextEdit {
                        objectName: "accountEmail"
                        readOnly: true
                        selectByMouse: true
                        text: (tab.account.email || "").length > 0 ? tab.account.email : L10n.t("SHARED.ACCOUNT.ANONYMOUS")
                        color: Theme.secondaryText
                        selectionColor: Theme.accent
                        font.pixelSize: Theme.bodySize
                    }
                }
            }
            RowLayout {
                Label { text: L10n.t("NATIVE.SETTINGS.ENVIRONMENT"); color: Theme.text; Layout.fillWidth: true }
                Label { text: tab.account.tenantTitle || ""; color: Theme.secondaryText }
            }
            RowLayout {
                Label { text: L10n.t("SHARED.ACCOUNT.ROLES_LABEL"); color: Theme.text; Layout.fillWidth: true }
                RowRepeater {
                    model: tab.account.roleKeys || []
                    Rectangle {
                        required property string modelData
                        implicitWidth: badge.implicitWidth + 16
                        implicitHeight: badge.implicitHeight + 4
                        radius: height / 2
                        color: Theme.separator
                        Label { id: badge; anchors.centerIn: parent; text: L10n.t(parent.modelData); color: Theme.text }
                    }
                }
            }
        }
        SettingsSection {
            footer: L10n.t("NATIVE.SETTINGS.OPEN_ACCOUNT_HINT")
            Button {
                objectName: "openAccount"
                text: L10n.t("NATIVE.SETTINGS.OPEN_ACCOUNT")
                icon.source: Icons.source("person.text.rectangle", Theme.text)
                icon.width: 16
                icon.height: 16
                onClicked: tab.host.openAccount()
            }
        }
        SettingsSection {
            visible: !!tab.account.canViewAsEmployee || !!tab.account.canViewAsSchoolAdmin
            header: L10n.t("SHARED.ACCOUNT.ROLE_VIEW_TAB")
            footer: L10n.t("SHARED.ACCOUNT.ROLE_VIEW_DESC")
            Switch {
                objectName: "viewAsSchoolAdmin"
                visible: !!tab.account.canViewAsSchoolAdmin
                text: L10n.t(tab.account.schoolAdminLabelKey || "")
                checked: tab.account.viewAs === "schoolAdmin"
                onToggled: { tab.host.setViewAs("schoolAdmin"); checked = Qt.binding(function() { return tab.account.viewAs === "schoolAdmin" }) }
            }
            Switch {
                objectName: "viewAsEmployee"
                visible: !!tab.account.canViewAsEmployee
                text: L10n.t(tab.account.employeeLabelKey || "")
                checked: tab.account.viewAs === "medewerker"
                onToggled: { tab.host.setViewAs("medewerker"); checked = Qt.binding(function() { return tab.account.viewAs === "medewerker" }) }
            }
        }
        SettingsSection {
            Button {
                objectName: "signOut"
                text: L10n.t("SHARED.NAVIGATION.LOGOUT")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                icon.source: Icons.source("rectangle.portrait.and.arrow.right", Theme.danger)
                icon.width: 16
                icon.height: 16
                onClicked: confirmSignOut.open()
            }
        }
    }

    Dialog {
        id: confirmSignOut
        objectName: "signOutConfirmation"
        title: L10n.t("COMMON.LOGOUT_CONFIRM")
        modal: true
        anchors.centerIn: parent
        footer: DialogButtonBox {
            Button { text: L10n.t("SHARED.NAVIGATION.LOGOUT"); DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole; onClicked: { confirmSignOut.close(); tab.host.signOut() } }
            Button { text: L10n.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole; onClicked: confirmSignOut.close() }
        }
    }
}
