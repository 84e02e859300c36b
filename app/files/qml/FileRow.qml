import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One record of the file table: kind, name with its processing state or
// note, source, expiry and date.
Rectangle {
    id: row
    objectName: "fileRow"
    required property var files
    required property string fileId
    required property string name
    required property string extension
    required property bool isImage
    required property bool isGenerated
    required property string sourceText
    required property string expiresText
    required property bool hasExpiry
    required property string symbol
    required property string createdText
    required property string statusText
    required property bool statusIsError
    required property bool processing
    required property string progressText
    required property bool audioDeleted
    required property bool selected
    required property string thumbnailPath
    required property string originalPath
    // The window's stored files (downloads and their cache); may be null.
    property var storedFiles: null
    signal menuRequested(Item item, real x, real y)
    signal openRequested()
    signal deleteRequested()

    implicitHeight: Math.max(44, content.implicitHeight + 12)
    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : (hover.hovered ? Theme.surface : "transparent")

    HoverHandler { id: hover }
    // On the Tab round (a click gives it the focus too). Space previews the
    // row, as a double click does; Delete asks to delete the selection.
    activeFocusOnTab: true
    border.color: Theme.accent
    border.width: activeFocus ? 1 : 0
    Keys.onSpacePressed: if (!row.audioDeleted) row.openRequested()
    Keys.onDeletePressed: row.deleteRequested()
    // The menu key (or Shift+F10) opens the row's menu, as the right button
    // does (on the row itself when it is not chosen yet).
    Keys.onPressed: (event) => {
        if (MenuKeys.opensMenu(event)) {
            if (!row.selected) row.files.toggleSelected(row.fileId, false)
            row.menuRequested(row, row.width / 2, row.height / 2)
            event.accepted = true
        }
    }

    // Dragging the row out hands a private copy of the file to the
    // receiver. The platform drag starts once the copy is there (fetched
    // first when needed) and the pointer still holds the row.
    property url dragUrl: ""
    property bool dragWaiting: false
    function beginDragOut() {
        const url = row.files.dragCopy(row.fileId)
        if (url.toString().length === 0) { row.dragWaiting = true; return }
        row.dragWaiting = false
        row.dragUrl = url
        dragPayload.Drag.active = true
    }
    Connections {
        target: row.files
        enabled: row.dragWaiting
        function onOperationFinished(operation) {
            if (operation === "dragCopy" && dragOut.active) row.beginDragOut()
        }
    }
    Item {
        id: dragPayload
        objectName: "fileDragPayload"
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.proposedAction: Qt.CopyAction
        Drag.mimeData: ({ "text/uri-list": row.dragUrl.toString() })
        Drag.onDragFinished: function(dropAction) {
            row.files.dragFinished(dropAction !== Qt.IgnoreAction)
            row.dragUrl = ""
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton) {
                if (!row.selected) row.files.toggleSelected(row.fileId, false)
                row.menuRequested(row, mouse.x, mouse.y)
            } else {
                row.files.toggleSelected(row.fileId, (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) !== 0)
                row.forceActiveFocus()
            }
        }
        onDoubleClicked: if (!row.audioDeleted) row.openRequested()
        // Inside the mouse area, so it sees the press first and takes the
        // pointer over once it moves far enough.
        DragHandler {
            id: dragOut
            objectName: "fileDragHandler"
            target: null
            acceptedButtons: Qt.LeftButton
            onActiveChanged: {
                if (active) {
                    row.beginDragOut()
                } else if (row.dragWaiting) {
                    // Let go before the copy came: no drag, and the fetch stops.
                    row.dragWaiting = false
                    row.files.dragAbandoned(row.fileId)
                }
            }
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        Item {
            Layout.preferredWidth: row.files.kind === "images" ? 56 : 40
            Layout.preferredHeight: 30
            Rectangle {
                anchors.centerIn: parent
                visible: !thumbnail.active
                width: row.isImage ? 40 : 24
                height: row.isImage ? 30 : 24
                radius: 4
                color: row.isImage ? Theme.separator : "transparent"
                Icon { objectName: "fileKindSymbol"; anchors.centerIn: parent; name: row.isImage ? "photo" : row.symbol; size: row.isImage ? 16 : 20; color: Theme.secondaryText }
            }
            Loader {
                id: thumbnail
                objectName: "fileThumbnail"
                anchors.centerIn: parent
                active: row.thumbnailPath.length > 0 && row.storedFiles !== null
                sourceComponent: FileThumbnailCell {
                    files: row.storedFiles
                    storagePath: row.thumbnailPath
                    fallbackPath: row.originalPath
                }
            }
            Accessible.name: row.extension
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 200
            spacing: 2
            Label {
                objectName: "fileName"
                text: row.name
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                color: row.audioDeleted ? Theme.secondaryText : Theme.text
            }
            RowLayout {
                visible: row.processing
                spacing: 4
                BusyIndicator { running: parent.visible; implicitWidth: 12; implicitHeight: 12 }
                Label { objectName: "fileProgress"; text: row.progressText; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 3 }
            }
            RowLayout {
                visible: !row.processing && row.statusText.length > 0
                spacing: 4
                Icon { name: row.statusIsError ? "exclamationmark.circle" : "info.circle"; size: 12; color: row.statusIsError ? Theme.danger : Theme.secondaryText }
                Label {
                    objectName: "fileStatus"
                    text: row.statusText
                    color: row.statusIsError ? Theme.danger : Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 3
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    ToolTip.visible: statusHover.hovered
                    ToolTip.text: row.statusText
                    HoverHandler { id: statusHover }
                }
            }
        }
        Icon {
            objectName: "fileSource"
            Layout.preferredWidth: 56
            name: row.isGenerated ? "sparkles" : "person"
            color: Theme.secondaryText
            size: 16
            Accessible.name: row.sourceText
            ToolTip.visible: sourceHover.hovered
            ToolTip.text: row.sourceText
            HoverHandler { id: sourceHover }
        }
        // A date, or the symbol that the file is kept for good.
        Item {
            Layout.preferredWidth: 110
            Layout.preferredHeight: expires.implicitHeight
            Label {
                id: expires
                objectName: "fileExpires"
                anchors.fill: parent
                visible: row.hasExpiry
                text: row.expiresText
                color: Theme.secondaryText
                elide: Text.ElideRight
            }
            Icon {
                objectName: "fileNeverExpires"
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.hasExpiry
                name: "infinity"
                size: 16
                color: Theme.secondaryText
                Accessible.name: row.expiresText
                ToolTip.visible: neverHover.hovered
                ToolTip.text: row.expiresText
                HoverHandler { id: neverHover }
            }
        }
        Label {
            objectName: "fileDate"
            Layout.preferredWidth: 150
            text: row.createdText
            color: Theme.secondaryText
        }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator; opacity: 0.6 }
}
