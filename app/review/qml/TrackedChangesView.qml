import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Corvane.Ui

// The tracked-changes editor of a chat: one version of the answer at a
// time, with the changes against the version before marked word by word;
// stepping through the versions, quick edits and a restore to an older one.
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
                    visible: root.model.changesMarked
                    font.pixelSize: 13
                    color: Theme.accent
                    text: root.model.text("CHAT.TRACKED_CHANGES.CHANGES_MARKED")
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "trackedPrevious"
                    enabled: root.model.canGoBack
                    text: "\u2039"
                    Accessible.name: root.model.text("CHAT.TRACKED_CHANGES.PREVIOUS_VERSION")
                    onClicked: root.model.previous()
                }
                ToolButton {
                    objectName: "trackedNext"
                    enabled: root.model.canGoForward
                    text: "\u203A"
                    Accessible.name: root.model.text("CHAT.TRACKED_CHANGES.NEXT_VERSION")
                    onClicked: root.model.next()
                }
                ToolButton {
                    objectName: "trackedLatest"
                    text: "\u21E5"
                    Accessible.name: root.model.text("CHAT.TRACKED_CHANGES.GO_TO_LATEST_VERSION")
                    onClicked: root.model.latest()
                }
                ToolButton {
                    objectName: "trackedClose"
                    contentItem: Icon { name: "xmark"; size: 14 }
                    Accessible.name: root.model.text("COMMON.CLOSE")
                    onClicked: root.closeRequested()
                }
            }
            Text {
                objectName: "trackedPrompt"
                Layout.fillWidth: true
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Theme.secondaryText
                font.pixelSize: 13
                text: root.model.prompt
            }
            RowLayout {
                spacing: 12
                Button {
                    objectName: "trackedToggleChanges"
                    checkable: true
                    checked: root.model.showChanges
                    enabled: !root.model.busy
                    text: root.model.text("CHAT.TRACKED_CHANGES.CHANGES")
                    onToggled: root.model.showChanges = checked
                }
                Button {
                    id: quickEditButton
                    objectName: "trackedQuickEdits"
                    enabled: !root.model.busy
                    text: root.model.text("CHAT.TRACKED_CHANGES.QUICK_EDITS")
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
                    onClicked: root.model.restoreHere()
                }
                Item { Layout.fillWidth: true }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            Item {
                width: parent.width
                implicitHeight: answer.implicitHeight + 48
                TextEdit {
                    id: answer
                    objectName: "trackedAnswer"
                    x: Math.max(24, (parent.width - width) / 2)
                    y: 24
                    width: Math.min(860, parent.width - 48)
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.bodySize
                    textFormat: root.model.inProgress ? TextEdit.PlainText
                              : root.model.changesMarked ? TextEdit.RichText : TextEdit.MarkdownText
                    text: root.model.inProgress ? root.model.text("CHAT.TRACKED_CHANGES.GENERATING_RESPONSE")
                        : root.model.changesMarked ? root.model.markedText : root.model.response
                }
            }
        }
    }
}
