import QtQuick
import QtQuick.Controls

// The pages of a PDF file, about as wide as the view, scrolling on. Each
// page is a plain image of the file: the image reader opens and draws it
// on its own thread with a decoder of its own, so nothing that drawing
// reads belongs to the view, and the view may go (closed, or replaced by
// the next document) while pages are still being drawn. The PDF image
// plugin loads with the first page drawn.
ListView {
    id: root
    // The PDF file.
    property url source: ""
    // The pages of the file; 0 until its first page has been read.
    readonly property int pageCount: counter.status === Image.Ready ? counter.frameCount : 0
    readonly property real pageWidth: Math.max(1, width - 24)

    clip: true
    spacing: 12
    topMargin: 12
    bottomMargin: 12
    boundsBehavior: Flickable.StopAtBounds
    model: pageCount
    ScrollBar.vertical: ScrollBar {}

    // Reads how many pages there are, drawing the first one small.
    Image {
        id: counter
        visible: false
        source: root.source
        sourceSize.width: 32
        asynchronous: true
        cache: false
    }

    delegate: Item {
        required property int index
        width: root.width
        height: page.height
        Rectangle {
            anchors.fill: page
            color: "white"
        }
        Image {
            id: page
            objectName: "pdfPage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.pageWidth
            // A4 until the page has been read.
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : width * 1.414
            source: root.source
            currentFrame: index
            // Drawn at the screen's pixels (at 1 until the page is on a screen).
            sourceSize.width: Math.round(width * Math.max(1, Screen.devicePixelRatio))
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
    }
}
