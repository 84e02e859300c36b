import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A route whose panel this version does not have yet: said plainly, with
// the way back (to the page below, or the overview).
Item {
    id: root
    objectName: "adminUnavailable"
    property var admin: null

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 520)
        spacing: 12
        Icon { Layout.alignment: Qt.AlignHCenter; name: "hammer"; size: 40; color: Theme.secondaryText }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.admin ? root.admin.text("ADMIN.TITLE") : ""
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.admin ? root.admin.text("NATIVE.ADMIN.NOT_AVAILABLE") : ""
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
        }
        Button {
            objectName: "adminUnavailableBack"
            Layout.alignment: Qt.AlignHCenter
            text: root.admin ? root.admin.text("ADMIN.BACK") : ""
            onClicked: root.admin.back()
        }
    }
}
