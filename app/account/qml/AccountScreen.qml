import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The account form: header, profile, login methods with the password,
// migration, the model's messages and signing out. It starts the model's
// load each time it appears; everything is disabled while an action runs.
Item {
    id: screen
    objectName: "accountScreen"
    required property QtObject model
    // The migration options sheet is open while a source is picked.
    property string migrationSource: ""
    property var choices: ({ "profiel": true, "chats": true, "bestanden": true, "assistenten": true })

    Component.onCompleted: screen.model.load()

    function openMigrationOptions(tenant) {
        screen.choices = { "profiel": true, "chats": true, "bestanden": true, "assistenten": true }
        screen.migrationSource = tenant
        optionsSheet.open()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    ScrollView {
        id: scroll
        objectName: "accountScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: form
            objectName: "accountForm"
            enabled: !screen.model.busy
            x: Math.max(24, (scroll.availableWidth - width) / 2)
            width: Math.min(scroll.availableWidth - 48, 720)
            spacing: 18

            Item { implicitHeight: 8 }

            Label {
                objectName: "accountTitle"
                text: screen.model.t("SHARED.NAVIGATION.ACCOUNT")
                color: Theme.text
                font.pixelSize: Theme.titleSize + 4
                font.bold: true
            }

            // Header: picture or initials, name and address.
            RowLayout {
                spacing: 16
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                Rectangle {
                    id: avatar
                    objectName: "accountAvatar"
                    width: 64
                    height: 64
                    radius: 32
                    clip: true
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Qt.lighter(Theme.accent, 1.25) }
                        GradientStop { position: 1.0; color: Theme.accent }
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: picture.status !== Image.Ready
                        text: screen.model.profile.initials
                        color: "white"
                        font.pixelSize: Theme.titleSize + 2
                        font.weight: Font.DemiBold
                    }
                    Image {
                        id: picture
                        anchors.fill: parent
                        visible: status === Image.Ready
                        source: screen.model.profile.photoURL
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                    }
                }
                ColumnLayout {
                    spacing: 3
                    Label {
                        objectName: "accountHeaderName"
                        text: screen.model.profile.name
                        color: Theme.text
                        font.pixelSize: Theme.titleSize
                        font.weight: Font.DemiBold
                    }
                    Label {
                        visible: screen.model.profile.email.length > 0
                        text: screen.model.profile.email
                        color: Theme.secondaryText
                    }
                }
            }

            ProfileSection { model: screen.model }

            LoginMethodsSection {
                visible: screen.model.isEmailAccount
                model: screen.model
            }

            PasswordSection {
                visible: screen.model.isEmailAccount
                model: screen.model
            }

            MigrationSection {
                visible: screen.model.showsMigration
                model: screen.model
                onStartRequested: (tenant) => screen.openMigrationOptions(tenant)
            }

            RowLayout {
                objectName: "accountSuccess"
                visible: screen.model.success.length > 0
                spacing: 6
                Icon { name: "checkmark.circle"; color: "#1a7f37" }
                Label {
                    objectName: "accountSuccessText"
                    Layout.fillWidth: true
                    text: screen.model.success
                    color: "#1a7f37"
                    wrapMode: Text.WordWrap
                }
            }
            RowLayout {
                objectName: "accountError"
                visible: screen.model.error.length > 0
                spacing: 6
                Icon { name: "exclamationmark.triangle"; color: Theme.danger }
                Label {
                    objectName: "accountErrorText"
                    Layout.fillWidth: true
                    text: screen.model.error
                    color: Theme.danger
                    wrapMode: Text.WordWrap
                }
            }

            RowLayout {
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "accountSignOut"
                    text: screen.model.t("SHARED.ACCOUNT.LOG_OUT")
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    onClicked: signOutConfirmation.open()
                }
            }

            Item { implicitHeight: 16 }
        }
    }

    // Progress of the load along the top edge; the form stays usable.
    BusyIndicator {
        objectName: "accountLoading"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 6
        width: 28
        height: 28
        visible: screen.model.loading
        running: visible
    }

    Dialog {
        id: signOutConfirmation
        objectName: "accountSignOutConfirmation"
        modal: true
        anchors.centerIn: parent
        title: screen.model.t("SHARED.ACCOUNT.LOG_OUT") + "?"
        footer: DialogButtonBox {
            Button {
                objectName: "accountSignOutConfirm"
                text: screen.model.t("SHARED.ACCOUNT.LOG_OUT")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: screen.model.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: screen.model.signOut()
    }

    MigrationOptionsSheet {
        id: optionsSheet
        model: screen.model
        source: screen.migrationSource
        choices: screen.choices
        anchors.centerIn: parent
        onChoiceChanged: (key, value) => {
            const next = Object.assign({}, screen.choices)
            next[key] = value
            screen.choices = next
        }
        onClosed: screen.migrationSource = ""
    }
}
