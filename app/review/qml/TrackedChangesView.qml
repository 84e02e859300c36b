import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QtQml.Models
import Corvane.Ui
import Corvane.Rendering

// The tracked-changes editor of a chat: one version of the answer at a
// time, with the changes against the version before marked word by word;
// stepping through the versions, the full prompt, copy and export, editing
// the answer by hand, quick edits and a restore to an older one.
Item {
    id: root
    required property var model
    signal closeRequested()

    ReviewPlaceholder {
        anchors.fill: parent
        visible: root.model.count === 0
        symbol: "text.badge.checkmark"
        title: root.model.text("CHAT.NEW_CHAT")
    }

    Shortcut {
        sequence: "Ctrl+["
        enabled: root.visible && root.model.canGoBack
        onActivated: root.model.previous()
    }
    Shortcut {
        sequence: "Ctrl+]"
        enabled: root.visible && root.model.canGoForward
        onActivated: root.model.next()
    }
    Shortcut {
        sequences: [StandardKey.Save]
        enabled: root.visible && root.model.editing && !root.model.saving
        onActivated: root.model.save()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.model.count > 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 8
            RowLayout {
                spacing: 6
                Text {
                    objectName: "trackedVersion"
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.text
                    text: root.model.versionText
                }
                Text {
                    objectName: "trackedChangesMarked"
                    visible: root.model.changesMarked && !root.model.editing
                    font.pixelSize: 13
                    color: Theme.accent
                    text: root.model.text("CHAT.TRACKED_CHANGES.CHANGES_MARKED")
                }
                Item { Layout.fillWidth: true }
                Icon {
                    objectName: "trackedCreated"
                    visible: root.model.createdText.length > 0
                    name: "clock"
                    size: 14
                    color: Theme.secondaryText
                    Accessible.name: root.model.createdText
                    HoverHandler { id: createdHover }
                    ToolTip.text: root.model.createdText
                    ToolTip.visible: createdHover.hovered
                }
                ToolButton {
                    objectName: "trackedPrevious"
                    enabled: root.model.canGoBack
                    text: "\u2039"
                    ToolTip.text: root.model.text("CHAT.TRACKED_CHANGES.PREVIOUS_VERSION")
                    ToolTip.visible: hovered
                    Accessible.name: ToolTip.text
                    onClicked: root.model.previous()
                }
                ToolButton {
                    objectName: "trackedNext"
                    enabled: root.model.canGoForward
                    text: "\u203A"
                    ToolTip.text: root.model.text("CHAT.TRACKED_CHANGES.NEXT_VERSION")
                    ToolTip.visible: hovered
                    Accessible.name: ToolTip.text
                    onClicked: root.model.next()
                }
                ToolButton {
                    objectName: "trackedLatest"
                    enabled: !root.model.editing
                    text: "\u21E5"
                    ToolTip.text: root.model.text("CHAT.TRACKED_CHANGES.GO_TO_LATEST_VERSION")
                    ToolTip.visible: hovered
                    Accessible.name: ToolTip.text
                    onClicked: root.model.latest()
                }
                ToolButton {
                    objectName: "trackedClose"
                    contentItem: Icon { name: "xmark"; size: 14 }
                    ToolTip.text: root.model.text("COMMON.CLOSE")
                    ToolTip.visible: hovered
                    Accessible.name: ToolTip.text
                    onClicked: root.closeRequested()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "trackedPrompt"
                    Layout.fillWidth: true
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                    font.pixelSize: 13
                    text: root.model.prompt
                    textFormat: Text.PlainText
                    HoverHandler { id: promptHover }
                    ToolTip.text: root.model.prompt
                    ToolTip.visible: promptHover.hovered && text.length > 0
                    ToolTip.delay: 600
                }
                ToolButton {
                    id: fullPromptButton
                    objectName: "trackedFullPrompt"
                    Layout.alignment: Qt.AlignTop
                    visible: root.model.longPrompt
                    // Two corner arrows: the prompt opened out.
                    text: "\u2922"
                    ToolTip.text: root.model.text("CHAT.TRACKED_CHANGES.VIEW_FULL_PROMPT")
                    ToolTip.visible: hovered
                    Accessible.name: ToolTip.text
                    onClicked: fullPrompt.open()
                    Popup {
                        id: fullPrompt
                        objectName: "trackedFullPromptPopup"
                        y: fullPromptButton.height
                        x: fullPromptButton.width - width
                        width: 480
                        height: 320
                        padding: 0
                        focus: true
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                        background: Rectangle {
                            color: Theme.surface
                            border.color: Theme.separator
                            radius: 8
                        }
                        ScrollView {
                            anchors.fill: parent
                            contentWidth: availableWidth
                            ColumnLayout {
                                width: parent.width
                                spacing: 8
                                Text {
                                    Layout.fillWidth: true
                                    Layout.topMargin: 16
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 16
                                    font.pixelSize: 15
                                    font.bold: true
                                    color: Theme.text
                                    text: root.model.text("CHAT.TRACKED_CHANGES.FULL_PROMPT")
                                }
                                TextEdit {
                                    objectName: "trackedFullPromptText"
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 16
                                    Layout.rightMargin: 16
                                    Layout.bottomMargin: 16
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                    textFormat: TextEdit.PlainText
                                    color: Theme.text
                                    font.pixelSize: Theme.bodySize
                                    text: root.model.prompt
                                }
                            }
                        }
                    }
                }
            }
            // While editing: save and cancel. Otherwise the answer's actions.
            RowLayout {
                spacing: 12
                visible: root.model.editing
                Button {
                    objectName: "trackedSave"
                    highlighted: true
                    enabled: !root.model.saving
                    text: root.model.saving ? root.model.text("CHAT.TRACKED_CHANGES.SAVING")
                                            : root.model.text("COMMON.SAVE")
                    onClicked: root.model.save()
                }
                Button {
                    objectName: "trackedCancelEdit"
                    enabled: !root.model.saving
                    text: root.model.text("COMMON.CANCEL")
                    onClicked: root.model.cancelEdit()
                }
                Item { Layout.fillWidth: true }
            }
            // A positioner, not a layout: the copy and export buttons come
            // when an answer finishes, and the row places them at once.
            Row {
                spacing: 12
                visible: !root.model.editing
                Button {
                    objectName: "trackedToggleChanges"
                    checkable: true
                    checked: root.model.showChanges
                    enabled: !root.model.busy
                    text: root.model.text("CHAT.TRACKED_CHANGES.CHANGES")
                    ToolTip.text: root.model.showChanges ? root.model.text("CHAT.TRACKED_CHANGES.HIDE_CHANGES")
                                                         : root.model.text("CHAT.TRACKED_CHANGES.SHOW_CHANGES")
                    ToolTip.visible: hovered
                    onToggled: root.model.showChanges = checked
                }
                Button {
                    objectName: "trackedCopy"
                    visible: root.model.completed
                    enabled: !root.model.busy
                    icon.width: 14
                    icon.height: 14
                    text: root.model.text("CHAT.TRACKED_CHANGES.COPY")
                    ToolTip.text: root.model.text("CHAT.TRACKED_CHANGES.COPY_RESPONSE")
                    ToolTip.visible: hovered
                    onClicked: root.model.copy()
                }
                Button {
                    id: exportButton
                    objectName: "trackedExport"
                    visible: root.model.completed
                    enabled: root.model.canExport
                    text: root.model.text("MESSAGE.EXPORT")
                    onClicked: exportMenu.open()
                    Menu {
                        id: exportMenu
                        objectName: "trackedExportMenu"
                        y: exportButton.height
                        Repeater {
                            model: root.model.exportFormats
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "trackedExport_" + modelData.id
                                text: modelData.text
                                onTriggered: root.model.exportAs(modelData.id)
                            }
                        }
                    }
                }
                Button {
                    objectName: "trackedEdit"
                    enabled: !root.model.busy
                    text: root.model.text("COMMON.EDIT")
                    onClicked: root.model.startEdit()
                }
                Button {
                    id: quickEditButton
                    objectName: "trackedQuickEdits"
                    enabled: !root.model.busy
                    text: root.model.text("CHAT.TRACKED_CHANGES.QUICK_EDITS")
                    ToolTip.text: text
                    ToolTip.visible: hovered
                    onClicked: quickEditMenu.open()
                    Menu {
                        id: quickEditMenu
                        objectName: "trackedQuickEditMenu"
                        y: quickEditButton.height
                        Instantiator {
                            model: root.model.quickEdits
                            delegate: Menu {
                                id: section
                                required property var modelData
                                title: modelData.title
                                Instantiator {
                                    model: section.modelData.entries
                                    delegate: MenuItem {
                                        required property var modelData
                                        text: modelData.title
                                        onTriggered: root.model.quickEdit(modelData.kind, modelData.option)
                                    }
                                    onObjectAdded: (index, object) => section.insertItem(index, object)
                                    onObjectRemoved: (index, object) => section.removeItem(object)
                                }
                            }
                            onObjectAdded: (index, object) => quickEditMenu.insertMenu(index, object)
                            onObjectRemoved: (index, object) => quickEditMenu.removeMenu(object)
                        }
                    }
                }
                Button {
                    objectName: "trackedRestore"
                    visible: root.model.canRestore
                    enabled: !root.model.busy
                    text: root.model.text("CHAT.TRACKED_CHANGES.RESTORE_HERE")
                    ToolTip.text: root.model.text("CHAT.TRACKED_CHANGES.RESTORE_TO_THIS_POINT")
                    ToolTip.visible: hovered
                    onClicked: root.model.restoreHere()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            Item {
                width: parent.width
                implicitHeight: (root.model.editing ? editor.height : answer.implicitHeight) + 48
                // The shown version: a progress line while it is generated,
                // the marked changes, or the answer through the app's own
                // Markdown renderer (formulas, code blocks with their copy).
                Item {
                    id: answer
                    objectName: "trackedAnswer"
                    visible: !root.model.editing
                    x: Math.max(24, (parent.width - width) / 2)
                    y: 24
                    width: Math.min(860, parent.width - 48)
                    implicitHeight: root.model.inProgress ? generating.implicitHeight
                                  : root.model.changesMarked ? marked.implicitHeight : markdown.implicitHeight
                    Row {
                        id: generating
                        objectName: "trackedGenerating"
                        visible: root.model.inProgress
                        spacing: 8
                        BusyIndicator {
                            objectName: "trackedGeneratingIndicator"
                            running: generating.visible
                            implicitWidth: 20
                            implicitHeight: 20
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: root.model.text("CHAT.TRACKED_CHANGES.GENERATING_RESPONSE")
                            color: Theme.secondaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    TextEdit {
                        id: marked
                        objectName: "trackedMarked"
                        visible: !root.model.inProgress && root.model.changesMarked
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.text
                        font.pixelSize: Theme.bodySize
                        textFormat: TextEdit.RichText
                        text: visible ? root.model.markedText : ""
                    }
                    MarkdownView {
                        id: markdown
                        objectName: "trackedMarkdown"
                        visible: !root.model.inProgress && !root.model.changesMarked
                        width: parent.width
                        source: visible ? root.model.response : ""
                    }
                }
                // The answer's Markdown source, edited by hand.
                Rectangle {
                    id: editor
                    visible: root.model.editing
                    x: Math.max(24, (parent.width - width) / 2)
                    y: 24
                    width: Math.min(860, parent.width - 48)
                    height: Math.max(420, editArea.contentHeight + 16)
                    radius: 6
                    color: "transparent"
                    border.color: Theme.separator
                    border.width: 1
                    TextEdit {
                        id: editArea
                        objectName: "trackedEditor"
                        anchors.fill: parent
                        anchors.margins: 8
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: Theme.text
                        font.family: "monospace"
                        font.pixelSize: Theme.bodySize
                        readOnly: root.model.saving
                        Accessible.name: root.model.text("CHAT.TRACKED_CHANGES.RESPONSE")
                        text: root.model.editText
                        onTextChanged: if (text !== root.model.editText) root.model.editText = text
                    }
                }
            }
        }
    }

    // The waiting export's options sheet, open while the model holds one.
    Loader {
        active: root.model.exportFormat.length > 0
        sourceComponent: Popup {
            objectName: "trackedExportPopup"
            parent: T.Overlay.overlay
            x: parent ? (parent.width - width) / 2 : 0
            y: parent ? (parent.height - height) / 3 : 0
            modal: true
            padding: 0
            visible: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: root.model.cancelExport()
            MessageExportSheet {
                objectName: "trackedExportSheet"
                format: root.model.exportFormat
                onExportChosen: (includeHeaders) => root.model.confirmExport(includeHeaders)
                onCancelled: root.model.cancelExport()
            }
        }
    }
}
