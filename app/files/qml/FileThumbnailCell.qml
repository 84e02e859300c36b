import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// A picture's cell in the file table: its thumbnail (the sized copy, else
// the original), and the picture larger beside it while the pointer rests
// on it.
Item {
    id: cell
    property var files: null
    property string storagePath
    property string fallbackPath

    implicitWidth: 40
    implicitHeight: 30

    StoredImageModel {
        id: small
        files: cell.files
        reference: cell.storagePath
        fallback: cell.fallbackPath
        maxShortEdge: 60
    }
    // Loaded the first time the pointer rests on the thumbnail.
    StoredImageModel {
        id: large
        files: hover.hovered || large.hasImage ? cell.files : null
        reference: cell.storagePath
        fallback: cell.fallbackPath
        maxShortEdge: 800
    }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.separator
        visible: !small.hasImage
        Icon { anchors.centerIn: parent; name: "photo"; size: 16; color: Theme.secondaryText }
    }
    ImageCanvas {
        objectName: "thumbnailImage"
        anchors.fill: parent
        visible: small.hasImage
        image: small.image
        crop: true
        radius: 4
    }
    HoverHandler { id: hover }

    Popup {
        id: popover
        objectName: "thumbnailPopover"
        // Scaled to fit 400 × 400, the picture's shape kept.
        readonly property real aspect: Math.max(0.01, large.aspectRatio)
        visible: hover.hovered && large.hasImage
        x: cell.width + 6
        y: (cell.height - height) / 2
        width: Math.round(aspect >= 1 ? 400 : 400 * aspect) + 16
        height: Math.round(aspect >= 1 ? 400 / aspect : 400) + 16
        padding: 8
        closePolicy: Popup.NoAutoClose
        contentItem: ImageCanvas { image: large.image }
    }
}
