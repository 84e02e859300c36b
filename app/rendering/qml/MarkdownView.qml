import QtQuick
import QtQuick.Controls
import Corvane.Ui
import Corvane.Rendering

// The one Markdown renderer: blocks stacked 10 px apart, each drawn by its
// kind. Links go through the model (web links open, others ask first,
// work-folder files open only inside the approved folders).
Item {
    id: root
    property string source
    property bool canOpenFiles: false
    property var approvedFolders: []
    readonly property alias model: markdown
    signal openWorkspaceFile(string path)

    implicitHeight: column.implicitHeight

    MarkdownModel {
        id: markdown
        source: root.source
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

                // The views are declared here so that they see this block's
                // modelData.
                readonly property var views: ({
                    paragraph: paragraphView,
                    heading: headingView,
                    code: codeView,
                    quote: quoteView,
                    listItem: listItemView,
                    table: tableView,
                    divider: dividerView
                })


                Loader {
                    id: loader
                    width: parent.width
                    sourceComponent: blockItem.views[modelData.kind]
                }

                Component {
                    id: paragraphView
                    InlineText {
                        html: modelData.html
                        hasDisplayMath: modelData.hasDisplayMath
                        onLinkActivated: (link) => markdown.activateLink(link)
                    }
                }

                Component {
                    id: headingView
                    Item {
                        implicitHeight: heading.implicitHeight + modelData.topPadding
                        Accessible.role: Accessible.Heading
                        InlineText {
                            id: heading
                            y: modelData.topPadding
                            width: parent.width
                            html: modelData.html
                            hasDisplayMath: modelData.hasDisplayMath
                            pixelSize: modelData.fontSize
                            weight: Font.DemiBold
                            onLinkActivated: (link) => markdown.activateLink(link)
                        }
                    }
                }

                Component {
                    id: codeView
                    CodeBlockView {
                        language: modelData.language
                        code: modelData.code
                    }
                }

                Component {
                    id: quoteView
                    Item {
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
                            html: modelData.html
                            hasDisplayMath: modelData.hasDisplayMath
                            color: Theme.secondaryText
                            onLinkActivated: (link) => markdown.activateLink(link)
                        }
                    }
                }

                Component {
                    id: listItemView
                    Item {
                        implicitHeight: Math.max(marker.implicitHeight, itemText.implicitHeight)
                        Text {
                            id: marker
                            x: modelData.indent
                            text: modelData.marker
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize
                        }
                        InlineText {
                            id: itemText
                            x: marker.x + marker.implicitWidth + 6
                            width: parent.width - x
                            html: modelData.html
                            hasDisplayMath: modelData.hasDisplayMath
                            onLinkActivated: (link) => markdown.activateLink(link)
                        }
                    }
                }

                Component {
                    id: tableView
                    MarkdownTable {
                        block: modelData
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

            }
        }
    }

    Dialog {
        id: confirmLink
        objectName: "confirmLinkDialog"
        visible: markdown.pendingLink.length > 0
        modal: true
        anchors.centerIn: Overlay.overlay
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
