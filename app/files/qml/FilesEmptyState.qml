import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// No records of the chosen kind yet: an invitation to drop or choose files.
ColumnLayout {
    id: empty
    required property var files
    signal chooseFiles()
    spacing: 10

    Icon {
        objectName: "emptyIcon"
        name: empty.files.kind === "images" ? "photo.on.rectangle" : "doc.on.doc"
        size: 40
        color: Theme.secondaryText
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        text: empty.files.text("MEDIA.DROP_FILES_TITLE")
        font.pixelSize: Theme.titleSize
        font.bold: true
        color: Theme.text
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        text: empty.files.text("MEDIA.DROP_FILES_HINT") + "\n" + empty.files.text("MEDIA.CENTRAL_STORAGE_DESCRIPTION")
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        Layout.fillWidth: true
    }
    Button {
        objectName: "chooseFilesButton"
        text: empty.files.text("MEDIA.CHOOSE_FILES")
        highlighted: true
        Layout.alignment: Qt.AlignHCenter
        onClicked: empty.chooseFiles()
    }
}
