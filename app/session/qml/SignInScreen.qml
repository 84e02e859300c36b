import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The screen shown until the desktop session is signed in: environment,
// the browser button or the e-mail form, the error under the card, and the
// language and administration-environment buttons at the top.
Item {
    id: screen
    objectName: "signInScreen"
    required property var login
    readonly property var session: login.session
    readonly property bool signingIn: session.signingIn

    BrandBackdrop {
        anchors.fill: parent
        tint: screen.login.tint
    }

    Item {
        anchors.fill: parent
        enabled: !screen.signingIn

        RowLayout {
            objectName: "toolbar"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 12
            spacing: 8
            Button {
                id: languageButton
                objectName: "languageMenuButton"
                flat: true
                text: screen.login.text("COMMON.SWITCH_LANGUAGE", screen.login.language) + " (" + screen.login.language.toUpperCase() + ")"
                ToolTip.text: screen.login.text("COMMON.SWITCH_LANGUAGE", screen.login.language)
                ToolTip.visible: hovered
                // The menu of twenty languages, each named in its own
                // script, is made the first time it opens: a start that is
                // not choosing a language neither makes its items nor looks
                // up the fonts of their scripts.
                onClicked: {
                    languageMenuLoader.active = true
                    languageMenuLoader.item.popup(languageButton, 0, languageButton.height)
                }
                Loader {
                    id: languageMenuLoader
                    active: false
                    sourceComponent: Menu {
                        objectName: "languageMenu"
                        Repeater {
                            model: screen.login.languages
                            MenuItem {
                                required property var modelData
                                objectName: "language-" + modelData.code
                                text: modelData.name
                                checkable: true
                                checked: modelData.code === screen.login.language
                                onTriggered: screen.login.setLanguage(modelData.code)
                            }
                        }
                    }
                }
            }
            Button {
                objectName: "adminEnvironmentButton"
                visible: screen.session.adminTenant.tenant !== undefined
                flat: true
                text: screen.login.text("LOGIN.ADMIN_ENVIRONMENT", screen.login.language)
                onClicked: screen.login.selectAdminEnvironment()
            }
        }

        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(440, parent.width - 80)
            spacing: 22

            Label {
                objectName: "brandLogo"
                Layout.alignment: Qt.AlignHCenter
                text: screen.login.productName
                Accessible.name: screen.login.productName
                font.pixelSize: 40
                font.weight: Font.Bold
                color: Theme.accent
            }
            Label {
                objectName: "heading"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.login.heading
                font.pixelSize: Theme.titleSize + 2
                font.weight: Font.DemiBold
                color: Theme.text
            }

            Rectangle {
                objectName: "card"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 420
                implicitHeight: cardContent.implicitHeight + 48
                radius: 14
                color: Theme.surface
                border.color: Theme.separator
                border.width: 1

                ColumnLayout {
                    id: cardContent
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 16

                    BrowserWaitView {
                        objectName: "browserWaitView"
                        visible: screen.session.phase === "waitingForBrowser"
                        login: screen.login
                        Layout.fillWidth: true
                        Layout.minimumHeight: 120
                    }

                    RowLayout {
                        objectName: "signingInRow"
                        visible: screen.signingIn
                        Layout.fillWidth: true
                        Layout.minimumHeight: 80
                        spacing: 10
                        WaitRing { running: screen.signingIn; implicitWidth: 24; implicitHeight: 24 }
                        Label { text: screen.login.text("LOGIN.LOADING", screen.login.language); color: Theme.text }
                    }

                    ColumnLayout {
                        objectName: "signInChoices"
                        visible: screen.session.phase !== "waitingForBrowser" && !screen.signingIn
                        Layout.fillWidth: true
                        spacing: 16

                        EnvironmentSection {
                            login: screen.login
                            Layout.fillWidth: true
                        }
                        EmailPasswordForm {
                            objectName: "emailPasswordForm"
                            visible: screen.login.showsPasswordForm
                            login: screen.login
                            Layout.fillWidth: true
                        }
                        Button {
                            objectName: "browserButton"
                            visible: !screen.login.showsPasswordForm
                            Layout.fillWidth: true
                            highlighted: true
                            text: screen.login.text("LOGIN.DESKTOP.LOGIN_WITH_BROWSER", screen.login.language)
                            onClicked: screen.login.startBrowserSignIn()
                        }
                        Button {
                            objectName: "emailLink"
                            visible: !screen.login.showsPasswordForm && screen.login.offersEmailLink
                            Layout.alignment: Qt.AlignHCenter
                            flat: true
                            text: screen.login.text("LOGIN.LOGIN_WITH_EMAIL_PASSWORD", screen.login.language)
                            onClicked: screen.login.showPasswordForm()
                        }
                    }
                }
            }

            Label {
                objectName: "errorLabel"
                visible: screen.session.errorMessage !== ""
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 420
                wrapMode: Text.WordWrap
                color: Theme.danger
                text: screen.session.errorMessage
                Accessible.role: Accessible.StaticText
            }
        }
    }
}
