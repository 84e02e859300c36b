import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The banner that offers a new version; a view over the updater only.
Item {
    id: card
    objectName: "updateCard"
    property QtObject updater
    readonly property string state_: updater ? updater.state : "idle"
    visible: updater !== null && updater.shouldShowCard
    implicitHeight: visible ? frame.implicitHeight + 10 : 0

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        implicitHeight: content.implicitHeight + 24
        radius: 10
        color: Theme.surface
        border.color: Theme.separator
        border.width: 1

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            Label {
                Layout.alignment: Qt.AlignTop
                text: "\u2B07"
                color: Theme.accent
                font.pixelSize: 22
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                Label {
                    objectName: "updateTitle"
                    text: L10n.t("LOCAL.DESKTOP.UPDATE.TITLE")
                    color: Theme.text
                    font.pixelSize: Theme.bodySize + 1
                    font.bold: true
                }
                Label {
                    objectName: "updateVersion"
                    visible: card.updater !== null && card.updater.latestVersion.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: card.updater ? L10n.t("LOCAL.DESKTOP.UPDATE.VERSION_AVAILABLE",
                                                { current: card.updater.currentVersion,
                                                  latest: card.updater.latestVersion }) : ""
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 1
                }
                Label {
                    objectName: "updateStatus"
                    visible: text.length > 0 || card.state_ === "error"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: {
                        switch (card.state_) {
                        case "available": return L10n.t("LOCAL.DESKTOP.UPDATE.DESCRIPTION")
                        case "downloading": return L10n.t("LOCAL.DESKTOP.UPDATE.DOWNLOADING")
                        case "installerOpened": return L10n.t("DESKTOP_PREMIUM.OPEN_INSTALLER")
                        case "error": return card.updater.error
                        default: return ""
                        }
                    }
                    color: card.state_ === "error" ? Theme.danger : Theme.text
                    font.pixelSize: Theme.bodySize - 1
                }
                ProgressBar {
                    visible: card.state_ === "downloading"
                    Layout.fillWidth: true
                    indeterminate: card.updater !== null && !card.updater.hasProgress
                    from: 0
                    to: 1
                    value: card.updater ? card.updater.progress : 0
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8
                Button {
                    objectName: "updateLater"
                    visible: card.state_ !== "downloading"
                    text: L10n.t("LOCAL.DESKTOP.UPDATE.LATER")
                    onClicked: card.updater.later()
                }
                Button {
                    objectName: "updateInstall"
                    visible: card.state_ === "available"
                    highlighted: true
                    text: L10n.t("LOCAL.DESKTOP.UPDATE.INSTALL")
                    onClicked: card.updater.install()
                }
                Button {
                    objectName: "updateRetry"
                    visible: card.state_ === "error"
                    text: L10n.t("LOCAL.DESKTOP.UPDATE.RETRY")
                    onClicked: card.updater.check(true)
                }
                Button {
                    objectName: "updateCancel"
                    visible: card.state_ === "downloading"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: card.updater.cancelDownload()
                }
            }
        }
    }
}
