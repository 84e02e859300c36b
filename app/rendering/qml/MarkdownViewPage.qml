import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// A Markdown text on its own page, scrolling: for previews and tests.
Rectangle {
    id: root
    property alias source: view.source
    // Whether the text takes what is far out of sight out of the scene, as
    // an answer in the chat list does.
    property bool followsSight: false
    readonly property alias flickable: flickable
    color: Theme.window

    Flickable {
        id: flickable
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: view.implicitHeight
        clip: true
        MarkdownView {
            id: view
            objectName: "pageMarkdown"
            width: parent.width
            viewport: root.followsSight ? flickable : null
        }
    }
}
