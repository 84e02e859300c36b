import QtQuick
import Corvane.Ui
import Corvane.Rendering

// A square thumbnail of a stored image: the image filling the square
// (cropped), or the photo symbol until it has loaded or when it is no image.
Item {
    id: root
    property StoredFiles files
    property string storagePath
    property int size: 28

    implicitWidth: size
    implicitHeight: size

    StoredImageModel {
        id: stored
        files: root.files
        reference: root.storagePath
        maxShortEdge: root.size * 2
    }

    ImageCanvas {
        objectName: "thumbnailImage"
        anchors.fill: parent
        visible: stored.hasImage
        image: stored.image
        crop: true
        radius: 4
    }

    Icon {
        objectName: "thumbnailPlaceholder"
        anchors.centerIn: parent
        visible: !stored.hasImage
        name: "photo"
        size: Math.min(16, root.size)
        color: Theme.secondaryText
    }
}
