import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The picture of an entry, fitted into the sheet; the placeholder symbol
// while there is none.
KnowledgeSheet {
    id: sheet
    objectName: "imageSheet"
    property string entryKey: ""
    property QtObject viewer: null
    heading: sheet.viewer ? sheet.viewer.title : ""
    Component.onCompleted: sheet.viewer = sheet.model.imageViewer(sheet.entryKey, sheet)

    Rectangle {
        anchors.fill: parent
        anchors.margins: 16
        color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
        Image {
            id: picture
            objectName: "imageSheetPicture"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: sheet.viewer ? sheet.viewer.imageUrl : ""
        }
        Icon {
            anchors.centerIn: parent
            name: "photo"
            size: 48
            color: Theme.secondaryText
            visible: picture.status !== Image.Ready
        }
        Label {
            objectName: "imageSheetError"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            visible: sheet.viewer !== null && sheet.viewer.error.length > 0
            text: sheet.viewer ? sheet.viewer.error : ""
            color: Theme.danger
        }
    }
}
