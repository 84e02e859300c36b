import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// What the answer preferences and the additional instructions do.
Popup {
    id: sheet
    objectName: "instructionsInfoSheet"
    modal: true
    width: 480
    padding: 20
    anchors.centerIn: parent
    background: Rectangle { color: Theme.surface; radius: Theme.radius; border.color: Theme.separator }

    ColumnLayout {
        width: sheet.availableWidth
        spacing: 14
        Label { text: L10n.t("NATIVE.SETTINGS.INSTRUCTIONS_INFO_TITLE"); font.bold: true; font.pixelSize: Theme.titleSize; color: Theme.text }
        Label {
            Layout.fillWidth: true
            text: L10n.t("NATIVE.SETTINGS.INSTRUCTIONS_INFO_BODY")
            wrapMode: Text.WordWrap
            color: Theme.text
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                objectName: "instructionsInfoClose"
                text: L10n.t("COMMON.CLOSE")
                onClicked: sheet.close()
            }
        }
    }
}
