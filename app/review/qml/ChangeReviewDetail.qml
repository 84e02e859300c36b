import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The selected file's net change as a unified diff: revert the file or one
// hunk, and open a comment editor under any line.
Item {
    id: root
    required property var panel
    readonly property var model: panel.model
    readonly property var detail: model.detail

    ReviewPlaceholder {
        anchors.fill: parent
        visible: !root.model.hasDetail
        symbol: "doc.text.magnifyingglass"
        title: root.model.text("LOCAL_CHANGES.NO_PREVIEW")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.model.hasDetail
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            Text {
                objectName: "reviewDetailPath"
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                font.family: "monospace"
                font.pixelSize: 13
                color: Theme.text
                text: root.detail.path ?? ""
            }
            Button {
                objectName: "reviewRevertFile"
                visible: root.detail.revertible ?? false
                text: root.detail.fileButton ?? ""
                onClicked: root.model.revertShownFile()
            }
        }
        Text {
            objectName: "reviewRevertedNote"
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            visible: (root.detail.note ?? "").length > 0
            font.pixelSize: 11
            color: Theme.secondaryText
            text: root.detail.note ?? ""
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        ReviewPlaceholder {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: (root.detail.hunks ?? []).length === 0
            symbol: "doc.text.magnifyingglass"
            title: root.model.text("LOCAL_CHANGES.NO_PREVIEW")
        }
        Flickable {
            id: scroller
            objectName: "reviewHunks"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: (root.detail.hunks ?? []).length > 0
            clip: true
            contentWidth: Math.max(width, hunkColumn.implicitWidth)
            contentHeight: hunkColumn.implicitHeight + 12
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}
            Column {
                id: hunkColumn
                width: scroller.contentWidth
                Repeater {
                    model: root.detail.hunks ?? []
                    Column {
                        id: hunkBlock
                        required property var modelData
                        required property int index
                        width: hunkColumn.width
                        Rectangle {
                            width: parent.width
                            implicitHeight: hunkHeader.implicitHeight + 6
                            color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
                            RowLayout {
                                id: hunkHeader
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                Text {
                                    objectName: "reviewHunkHeader"
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    color: Theme.secondaryText
                                    text: hunkBlock.modelData.header
                                }
                                Item { Layout.fillWidth: true }
                                ToolButton {
                                    objectName: "reviewRevertHunk"
                                    visible: root.detail.revertible ?? false
                                    contentItem: Icon { name: "clock.arrow.circlepath"; size: 14 }
                                    Accessible.name: hunkBlock.modelData.label
                                    ToolTip.visible: hovered
                                    ToolTip.text: root.model.text("DESKTOP_CHANGE_REVIEW.REVERT_HUNK")
                                    onClicked: root.model.revertShownHunk(hunkBlock.index)
                                }
                            }
                        }
                        Repeater {
                            model: hunkBlock.modelData.rows
                            Column {
                                id: rowView
                                required property var modelData
                                required property int index
                                readonly property bool editing: root.panel.commentLine !== null
                                    && root.panel.commentLine.hunk === hunkBlock.index
                                    && root.panel.commentLine.line === rowView.index
                                width: hunkColumn.width
                                Rectangle {
                                    objectName: "reviewRow"
                                    width: parent.width
                                    implicitHeight: rowLine.implicitHeight + 2
                                    color: rowView.modelData.kind === "+" ? Qt.rgba(0.2, 0.78, 0.35, 0.13)
                                         : rowView.modelData.kind === "-" ? Qt.rgba(1, 0.23, 0.19, 0.13) : "transparent"
                                    Row {
                                        id: rowLine
                                        anchors.verticalCenter: parent.verticalCenter
                                        AbstractButton {
                                            objectName: "reviewLineButton"
                                            implicitWidth: 72
                                            implicitHeight: gutter.implicitHeight
                                            ToolTip.visible: hovered
                                            ToolTip.text: rowView.modelData.tooltip
                                            onClicked: root.panel.openComment(hunkBlock.index, rowView.index)
                                            contentItem: Row {
                                                id: gutter
                                                Text {
                                                    width: 34
                                                    horizontalAlignment: Text.AlignRight
                                                    font.family: "monospace"
                                                    font.pixelSize: 12
                                                    color: Theme.secondaryText
                                                    text: rowView.modelData.old
                                                }
                                                Text {
                                                    width: 34
                                                    horizontalAlignment: Text.AlignRight
                                                    font.family: "monospace"
                                                    font.pixelSize: 12
                                                    color: Theme.secondaryText
                                                    text: rowView.modelData["new"]
                                                }
                                            }
                                        }
                                        Text {
                                            objectName: "reviewRowText"
                                            font.family: "monospace"
                                            font.pixelSize: 12
                                            color: Theme.text
                                            textFormat: Text.PlainText
                                            text: " " + rowView.modelData.text
                                        }
                                    }
                                }
                                Loader {
                                    active: rowView.editing
                                    visible: active
                                    width: parent.width
                                    sourceComponent: RowLayout {
                                        width: rowView.width
                                        TextArea {
                                            objectName: "reviewCommentInput"
                                            Layout.fillWidth: true
                                            Layout.margins: 6
                                            wrapMode: TextEdit.Wrap
                                            placeholderText: root.model.text("DESKTOP_CHANGE_REVIEW.COMMENT_LABEL", {
                                                location: root.model.text("DESKTOP_CHANGE_REVIEW.LINE", { line: String(rowView.modelData.line) })
                                            })
                                            text: root.panel.commentText
                                            onTextChanged: root.panel.commentText = text
                                            Component.onCompleted: forceActiveFocus()
                                        }
                                        Button {
                                            objectName: "reviewCancelComment"
                                            text: root.model.text("COMMON.CANCEL")
                                            onClicked: root.panel.commentLine = null
                                        }
                                        Button {
                                            objectName: "reviewAddComment"
                                            Layout.rightMargin: 6
                                            enabled: root.model.canAddComment(root.panel.commentText)
                                            text: root.model.text("DESKTOP_CHANGE_REVIEW.ADD_COMMENT")
                                            onClicked: {
                                                root.model.addComment(hunkBlock.index, rowView.index, root.panel.commentText)
                                                root.panel.commentLine = null
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Text {
            Layout.margins: 6
            visible: (root.detail.hunks ?? []).length > 0
            font.pixelSize: 11
            color: Theme.secondaryText
            text: root.model.text("DESKTOP_CHANGE_REVIEW.COMMENT_HINT")
        }
    }
}
