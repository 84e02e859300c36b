import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui
import Corvane.Rendering

// The one Markdown renderer: blocks stacked 10 px apart, each drawn by its
// kind. Links go through the model (web links open, others ask first,
// work-folder files open only inside the approved folders).
Item {
    id: root
    property string source
    // A MessageViewModel whose answer is shown instead of `source` (read in
    // C++; see MarkdownModel.answerOf).
    property var answerOf: null
    property bool canOpenFiles: false
    property var approvedFolders: []
    readonly property alias model: markdown
    signal openWorkspaceFile(string path)

    implicitHeight: column.implicitHeight

    MarkdownModel {
        id: markdown
        source: root.source
        answerOf: root.answerOf
        dark: Theme.dark
        canOpenFiles: root.canOpenFiles
        approvedFolders: root.approvedFolders
        onWorkspaceFileRequested: (path) => root.openWorkspaceFile(path)
    }

    Column {
        id: column
        width: root.width
        spacing: 10

        Repeater {
            // Row by row: a block's item stays while later blocks change.
            model: markdown.blockList
            delegate: Item {
                id: blockItem
                objectName: "block_" + modelData.kind
                width: column.width
                implicitHeight: loader.item ? loader.item.implicitHeight : 0
                height: implicitHeight

                // The block's view is one of the components below (made
                // once for the whole answer, not per block); it reads the
                // block through its Loader.
                Loader {
                    id: loader
                    readonly property var block: modelData
                    width: parent.width
                    sourceComponent: root.views[modelData.kind]
                }
            }
        }
    }

    readonly property var views: ({
        paragraph: paragraphView,
        heading: headingView,
        code: codeView,
        quote: quoteView,
        listItem: listItemView,
        table: tableView,
        divider: dividerView
    })

    // Each view's `block` is its Loader's (the item's parent while shown).
    Component {
        id: paragraphView
        InlineText {
            readonly property var block: parent ? parent.block : ({})
            html: block.html || ""
            hasDisplayMath: block.hasDisplayMath || false
            onLinkActivated: (link) => markdown.activateLink(link)
        }
    }

    Component {
        id: headingView
        Item {
            id: headingBlock
            readonly property var block: parent ? parent.block : ({})
            implicitHeight: heading.implicitHeight + (block.topPadding || 0)
            Accessible.role: Accessible.Heading
            InlineText {
                id: heading
                y: headingBlock.block.topPadding || 0
                width: parent.width
                html: headingBlock.block.html || ""
                hasDisplayMath: headingBlock.block.hasDisplayMath || false
                pixelSize: headingBlock.block.fontSize || Theme.bodySize
                weight: Font.DemiBold
                onLinkActivated: (link) => markdown.activateLink(link)
            }
        }
    }

    Component {
        id: codeView
        CodeBlockView {
            readonly property var block: parent ? parent.block : ({})
            language: block.language || ""
            code: block.code || ""
        }
    }

    Component {
        id: quoteView
        Item {
            id: quoteBlock
            readonly property var block: parent ? parent.block : ({})
            implicitHeight: quoteText.implicitHeight
            Rectangle {
                width: 3
                height: quoteText.implicitHeight
                radius: 1.5
                color: Theme.separator
            }
            InlineText {
                id: quoteText
                x: 13
                width: parent.width - 13
                html: quoteBlock.block.html || ""
                hasDisplayMath: quoteBlock.block.hasDisplayMath || false
                color: Theme.secondaryText
                onLinkActivated: (link) => markdown.activateLink(link)
            }
        }
    }

    Component {
        id: listItemView
        Item {
            id: listBlock
            readonly property var block: parent ? parent.block : ({})
            implicitHeight: Math.max(marker.implicitHeight, itemText.implicitHeight)
            Text {
                id: marker
                x: listBlock.block.indent || 0
                text: listBlock.block.marker || ""
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
            InlineText {
                id: itemText
                x: marker.x + marker.implicitWidth + 6
                width: parent.width - x
                html: listBlock.block.html || ""
                hasDisplayMath: listBlock.block.hasDisplayMath || false
                onLinkActivated: (link) => markdown.activateLink(link)
            }
        }
    }

    Component {
        id: tableView
        MarkdownTable {
            block: parent ? parent.block : ({})
            onLinkActivated: (link) => markdown.activateLink(link)
        }
    }

    Component {
        id: dividerView
        Item {
            implicitHeight: 9
            Rectangle { y: 4; width: parent.width; height: 1; color: Theme.separator }
        }
    }

    Dialog {
        id: confirmLink
        objectName: "confirmLinkDialog"
        visible: markdown.pendingLink.length > 0
        modal: true
        anchors.centerIn: T.Overlay.overlay
        title: markdown.confirmTitle
        Label { text: markdown.pendingLink }
        footer: DialogButtonBox {
            Button { text: markdown.confirmOpen; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: markdown.confirmCancel; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: markdown.confirmPendingLink()
        onRejected: markdown.cancelPendingLink()
    }
}
