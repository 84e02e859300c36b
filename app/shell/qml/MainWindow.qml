import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The signed-in main window: the sidebar, and beside it the update card
// over the detail screen, the notice banner over the bottom edge and the
// first-run onboarding sheet.
Rectangle {
    id: mainWindow
    objectName: "signedInMainWindow"
    property QtObject app
    color: Theme.window

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidebar"
            Layout.preferredWidth: 260
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.separator

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                Label {
                    text: mainWindow.app ? mainWindow.app.productName : ""
                    color: Theme.text
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.t("SHARED.NAVIGATION.NEW_CHAT")
                    color: Theme.accent
                    font.pixelSize: Theme.bodySize
                }
                Label {
                    Layout.fillWidth: true
                    text: L10n.t("SHARED.NAVIGATION.GESCHIEDENIS")
                    color: Theme.text
                    font.pixelSize: Theme.bodySize
                }
                Item { Layout.fillHeight: true }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            UpdateCard {
                Layout.fillWidth: true
                updater: mainWindow.app ? mainWindow.app.updater : null
            }
            DetailView {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    NoticeBanner {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        notice: mainWindow.app ? mainWindow.app.notice : null
    }

    OnboardingSheet {
        objectName: "onboardingSheet"
        model: mainWindow.app ? mainWindow.app.onboarding : null
    }
}
