import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// An entry's picture, read once through the knowledge model's media cache
// and cropped to fill; the placeholder symbol while there is none, or when
// it cannot be loaded.
Rectangle {
    id: frame
    required property QtObject model
    required property string entryKey
    property string placeholder: "play.rectangle"
    objectName: "knowledgePicture-" + frame.entryKey
    color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
    clip: true
    readonly property bool ready: picture.status === Image.Ready

    Image {
        id: picture
        anchors.fill: parent
        visible: status === Image.Ready
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(840, 472)
        source: frame.model.pictureRevision >= 0 ? frame.model.picture(frame.entryKey) : ""
    }
    Icon {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        name: frame.placeholder
        size: 40
        color: Theme.secondaryText
    }
}
