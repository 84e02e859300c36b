import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A Markdown text on its own page, scrolling: for previews and tests.
Rectangle {
    id: root
    property alias source: view.source
    color: Theme.window

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: view.implicitHeight
        clip: true
        MarkdownView {
            id: view
            width: parent.width
        }
    }
}
