import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Rendering

// The one Markdown renderer: blocks stacked 10 px apart (the items of one
// tight list 4 px), each drawn by its kind, with a bar for each quote it
// lies in. Links go through the model (web and mail links open, work-folder
// files open only inside the approved folders, any other target is text).
Item {
    id: root
    property string source
    // A MessageViewModel whose answer is shown instead of `source` (read in
    // C++; see MarkdownModel.answerOf).
    property var answerOf: null
    property bool canOpenFiles: false
    property var approvedFolders: []
    readonly property alias model: markdown
    // The view this one scrolls in, if any. Once the answer is several
    // viewports tall, blocks far outside what the viewport shows are taken
    // out of the scene, keeping the height they were laid out at: a long
    // answer then costs each frame only the part near sight. A short answer,
    // or one without a viewport, keeps every block made.
    property Flickable viewport: null
    signal openWorkspaceFile(string path)

    implicitHeight: column.implicitHeight

    // Whether blocks far out of sight are taken out: from three margins
    // tall, until the answer is under two again (a reused view given a
    // short answer).
    property bool thinning: false
    function followHeight() {
        const tall = viewport !== null && column.implicitHeight > 3 * bandMargin
        const low = viewport === null || column.implicitHeight < 2 * bandMargin
        if (!thinning && tall) {
            thinning = true
            updateBand()
            // Every block made so far is measured before it may go.
            for (let i = 0; i < blocks.count; ++i) {
                const block = blocks.itemAt(i)
                if (block && block.shown) remeasure(block)
            }
        } else if (thinning && low) {
            thinning = false
        }
    }
    onImplicitHeightChanged: followHeight()

    // The band of this view's own y that keeps its blocks made: what the
    // viewport shows and a margin on each side, moved only once sight comes
    // within half a margin of its edge.
    property real bandTop: -Infinity
    property real bandBottom: Infinity
    readonly property real bandMargin: viewport ? Math.max(viewport.height, 300) : 0
    function updateBand() {
        if (!thinning) {
            bandTop = -Infinity
            bandBottom = Infinity
            return
        }
        // A view set aside (a list's delegate kept for reuse) keeps its band.
        if (!root.visible || !root.parent || !viewport.contentItem) return
        const top = viewport.contentY - root.mapToItem(viewport.contentItem, 0, 0).y
        const bottom = top + viewport.height
        const m = bandMargin
        if (top - m / 2 >= bandTop && bottom + m / 2 <= bandBottom && bandBottom - bandTop <= bottom - top + 3 * m)
            return
        bandTop = top - m
        bandBottom = bottom + m
    }
    Connections {
        target: root.thinning ? root.viewport : null
        function onContentYChanged() { root.updateBand() }
        function onHeightChanged() { root.updateBand() }
        // Heights above this view settle after a layout pass.
        function onContentHeightChanged() { Qt.callLater(root.updateBand) }
    }
    onViewportChanged: followHeight()
    onVisibleChanged: updateBand()

    // The width blocks are measured at: it follows the view's width once a
    // resize has rested, so dragging a window's edge does not make every
    // block of a long answer again at each step.
    property real layoutWidth: width
    onWidthChanged: {
        if (!thinning || layoutWidth <= 0) layoutWidth = width
        else resizeRest.restart()
    }
    Timer {
        id: resizeRest
        interval: 200
        onTriggered: root.layoutWidth = root.width
    }

    // A block's height is known once its view has been through a frame's
    // layout (tables lay out their cells at polish): blocks made or changed
    // wait here, counted in frames, before they may be taken out.
    property int frame: 0
    property var unsettled: []
    property bool settling: false
    function remeasure(block) {
        block.changedAt = frame
        if (block.queued) return
        block.queued = true
        unsettled.push(block)
        settling = true
    }
    function settle() {
        frame += 1
        const waiting = unsettled
        unsettled = []
        for (let i = 0; i < waiting.length; ++i) {
            const block = waiting[i]
            if (!block || block.queued === undefined) continue  // gone with its row
            // A view taken out again before it settled was measured before
            // (a block still to be measured stays made).
            if (!block.shown) {
                block.queued = false
                continue
            }
            if (frame - block.changedAt < 2) {
                unsettled.push(block)
                continue
            }
            block.queued = false
            block.measuredWidth = layoutWidth
        }
        settling = unsettled.length > 0
        // The frames counted may not come by themselves once the scene is
        // still.
        if (settling && root.Window.window) root.Window.window.update()
    }
    Connections {
        target: root.settling ? root.Window.window : null
        function onFrameSwapped() { root.settle() }
    }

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
        spacing: 0

        Repeater {
            id: blocks
            // Row by row: a block's item stays while later blocks change.
            model: markdown.blockList
            delegate: Item {
                id: blockItem
                // The block's map, made a script value once each time the
                // block changes (every read of `modelData` makes another).
                readonly property var block: modelData
                objectName: "block_" + block.kind
                width: column.width
                // The height the block's view had when last laid out, kept
                // while the view is taken out.
                property real keptHeight: 0
                // The layout width keptHeight is right for; -1 until the
                // view has been measured with the block as it is now.
                property real measuredWidth: -1
                property int changedAt: 0
                property bool queued: false
                readonly property bool shown: loader.item !== null
                readonly property bool stale: measuredWidth !== root.layoutWidth
                readonly property bool near: y + height >= root.bandTop && y <= root.bandBottom
                // The space above the block (none above the first).
                readonly property real gap: index > 0 ? (block.gap || 0) : 0
                readonly property real contentHeight: loader.item ? loader.item.implicitHeight : keptHeight
                implicitHeight: gap + contentHeight
                height: implicitHeight
                onContentHeightChanged: if (loader.item) keptHeight = contentHeight
                onStaleChanged: if (stale && shown && root.thinning) root.remeasure(blockItem)

                // One bar per quote the block lies in; a bar the block
                // before also has runs on through the gap.
                Repeater {
                    model: blockItem.block.bars || []
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "quoteBar"
                        x: modelData.x
                        y: modelData.runsOn ? 0 : blockItem.gap
                        width: 3
                        height: blockItem.height - y
                        radius: 1.5
                        color: Theme.separator
                    }
                }

                // The block's view is one of the components below (made
                // once for the whole answer, not per block); it reads the
                // block through its Loader.
                Loader {
                    id: loader
                    objectName: "blockContent"
                    readonly property var block: blockItem.block
                    onBlockChanged: {
                        blockItem.measuredWidth = -1
                        if (blockItem.shown && root.thinning) root.remeasure(blockItem)
                    }
                    active: !root.thinning || blockItem.near || blockItem.stale
                    onLoaded: if (root.thinning) root.remeasure(blockItem)
                    // A block inside a list item stands under the item's
                    // text, a quoted one right of its bars.
                    y: blockItem.gap
                    x: blockItem.block.inset || 0
                    width: parent.width - x
                    sourceComponent: root.views[blockItem.block.kind]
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
            onLinkActivated: (link) => markdown.activateLink(link, root)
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
                onLinkActivated: (link) => markdown.activateLink(link, root)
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

    // Quoted text; its bar is the block's (see the delegate).
    Component {
        id: quoteView
        InlineText {
            readonly property var block: parent ? parent.block : ({})
            html: block.html || ""
            hasDisplayMath: block.hasDisplayMath || false
            color: Theme.secondaryText
            onLinkActivated: (link) => markdown.activateLink(link, root)
        }
    }

    Component {
        id: listItemView
        Item {
            id: listBlock
            readonly property var block: parent ? parent.block : ({})
            readonly property bool isTask: (block.task || "") !== ""
            implicitHeight: Math.max(marker.implicitHeight, itemText.implicitHeight)
            Text {
                id: marker
                x: listBlock.block.indent || 0
                visible: !listBlock.isTask
                text: listBlock.block.marker || ""
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
            // A task's check mark, read-only: the answer's, not a control.
            Rectangle {
                id: checkMark
                objectName: "taskMark"
                readonly property bool done: listBlock.block.task === "done"
                visible: listBlock.isTask
                x: marker.x
                y: Math.max(0, (marker.implicitHeight - height) / 2)
                width: 13
                height: 13
                radius: 3
                color: done ? Theme.accent : "transparent"
                border.width: done ? 0 : 1
                border.color: Theme.secondaryText
                Accessible.role: Accessible.CheckBox
                Accessible.checked: done
                Text {
                    anchors.centerIn: parent
                    visible: checkMark.done
                    text: "\u2713"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            InlineText {
                id: itemText
                x: marker.x + (listBlock.isTask ? checkMark.width : marker.implicitWidth) + 6
                width: parent.width - x
                html: listBlock.block.html || ""
                hasDisplayMath: listBlock.block.hasDisplayMath || false
                onLinkActivated: (link) => markdown.activateLink(link, root)
            }
        }
    }

    Component {
        id: tableView
        MarkdownTable {
            block: parent ? parent.block : ({})
            onLinkActivated: (link) => markdown.activateLink(link, root)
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
