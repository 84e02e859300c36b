import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Corvane.Ui
import Corvane.Rendering

// The answer's generated images in a grid of columns 220 to 360 wide; a tile
// opens its image, saves a copy or copies it.
Item {
    id: root
    property StoredFiles files
    property var images: []

    readonly property int columns: Math.max(1, Math.floor((width + 10) / (220 + 10)))
    readonly property real columnWidth: Math.min(360, (width - (columns - 1) * 10) / columns)

    implicitHeight: grid.implicitHeight

    Flow {
        id: grid
        width: root.width
        spacing: 10

        Repeater {
            model: root.images
            delegate: Item {
                id: tile
                objectName: "imageTile"
                width: root.columnWidth
                height: stored.hasImage ? width / stored.aspectRatio : (stored.status === "failed" ? failure.implicitHeight : 200)

                StoredImageModel {
                    id: stored
                    files: root.files
                    reference: modelData
                    resolveReference: true
                    maxShortEdge: 720
                }

                ImageCanvas {
                    objectName: "tileImage"
                    anchors.fill: parent
                    visible: stored.hasImage
                    image: stored.image
                    crop: false
                    radius: 10
                    Accessible.role: Accessible.Graphic
                    Accessible.name: stored.accessibleName

                    HoverHandler { id: hover }
                    ToolTip.visible: hover.hovered
                    ToolTip.text: stored.openText
                    TapHandler { onTapped: stored.open() }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: menu.popup()
                    }
                    Menu {
                        id: menu
                        MenuItem { text: stored.openText; onTriggered: stored.open() }
                        MenuItem { text: stored.downloadText; onTriggered: saveDialog.open() }
                        MenuItem { text: stored.copyText; onTriggered: stored.copyImage() }
                    }
                    FileDialog {
                        id: saveDialog
                        fileMode: FileDialog.SaveFile
                        currentFile: stored.fileName
                        onAccepted: stored.saveCopy(selectedFile)
                    }
                }

                Row {
                    id: failure
                    objectName: "tileFailure"
                    visible: !stored.hasImage && stored.status === "failed"
                    spacing: 6
                    Icon {
                        name: "photo.badge.exclamationmark"
                        color: Theme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: stored.failedText
                        color: Theme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                // Why the click did not open the image, on the tile itself.
                Rectangle {
                    objectName: "tileNotice"
                    visible: stored.notice.length > 0
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    implicitHeight: noticeText.implicitHeight + 12
                    radius: 6
                    color: Theme.surface
                    border.color: Theme.danger
                    Label {
                        id: noticeText
                        objectName: "tileNoticeText"
                        anchors.fill: parent
                        anchors.margins: 6
                        text: stored.notice
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                    // Takes the click, so the picture under it is not opened again.
                    MouseArea { anchors.fill: parent; onClicked: stored.notice = "" }
                }

                Rectangle {
                    objectName: "tilePlaceholder"
                    anchors.fill: parent
                    visible: !stored.hasImage && stored.status === "loading"
                    radius: 10
                    color: Theme.separator
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                    }
                }
            }
        }
    }
}
