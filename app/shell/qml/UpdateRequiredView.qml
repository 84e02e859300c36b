import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// Shown instead of the window's content while the backend requires a newer
// version: the versions, checking again, and the way to the new version.
Rectangle {
    id: screen
    objectName: "updateRequired"
    property QtObject gate
    property QtObject updater
    property QtObject app
    property bool preparing: false
    readonly property bool isUpdating: preparing || (updater !== null && updater.state === "downloading")
    readonly property string appName: (app ? app.productName : "Velmora") + " Desktop"
    color: Theme.window

    // The update button is the screen's default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: updateNow.enabled
        onActivated: updateNow.clicked()
    }

    Connections {
        target: screen.updater
        function onCheckFinished() {
            if (!screen.preparing) return
            if (screen.updater.state === "available") {
                screen.updater.install()
            } else if (screen.app) {
                screen.app.openAddress(screen.app.webAppAddress)
            }
            screen.preparing = false
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 460)
        spacing: 18

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 96
            height: 96
            radius: 22
            color: Theme.accent
            Label {
                anchors.centerIn: parent
                text: screen.appName.charAt(0)
                color: "white"
                font.pixelSize: 48
                font.bold: true
            }
        }
        Label {
            objectName: "requiredTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: L10n.t("NATIVE.UPDATE.REQUIRED_TITLE")
            color: Theme.text
            font.pixelSize: 24
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        Label {
            objectName: "requiredBody"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: L10n.t("NATIVE.UPDATE.REQUIRED_BODY", { appName: screen.appName })
            color: Theme.text
            font.pixelSize: Theme.bodySize
        }
        Label {
            objectName: "requiredVersions"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: screen.gate ? L10n.t("NATIVE.UPDATE.REQUIRED_VERSIONS",
                                       { current: screen.gate.currentVersion, minimum: screen.gate.minimumVersion }) : ""
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
        }
        ProgressBar {
            visible: screen.updater !== null && screen.updater.state === "downloading"
            Layout.fillWidth: true
            indeterminate: screen.updater !== null && !screen.updater.hasProgress
            value: screen.updater ? screen.updater.progress : 0
        }
        Label {
            visible: text.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: {
                if (!screen.updater) return ""
                if (screen.updater.state === "installerOpened") return L10n.t("DESKTOP_PREMIUM.OPEN_INSTALLER")
                if (screen.updater.state === "error") return screen.updater.error
                return ""
            }
            color: screen.updater && screen.updater.state === "error" ? Theme.danger : Theme.text
            font.pixelSize: Theme.bodySize - 1
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            spacing: 12
            Button {
                objectName: "checkAgain"
                text: L10n.t("NATIVE.UPDATE.REQUIRED_CHECK_AGAIN")
                enabled: screen.gate !== null && !screen.gate.isChecking
                onClicked: screen.gate.check(true)
            }
            Button {
                id: updateNow
                objectName: "updateNow"
                highlighted: true
                text: L10n.t("NATIVE.UPDATE.REQUIRED_UPDATE")
                enabled: !screen.isUpdating
                onClicked: {
                    // The backend's download address: the button does
                    // not show it, so the window asks first.
                    if (screen.gate.downloadURL.length > 0) {
                        WebLinks.ask(screen.gate.downloadURL, updateNow)
                        return
                    }
                    screen.preparing = true
                    screen.updater.check(true)
                }
            }
        }
    }
}
