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

    Item {
        anchors.fill: parent
        visible: root.model.hasDetail
        clip: true
        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            y: 8
            height: Math.max(revertFile.visible ? revertFile.implicitHeight : 0, detailPath.implicitHeight)
            Text {
                id: detailPath
                objectName: "reviewDetailPath"
                anchors.left: parent.left
                anchors.right: revertFile.visible ? revertFile.left : parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideMiddle
                font.family: "monospace"
                font.pixelSize: 13
                color: Theme.text
                text: root.detail.path ?? ""
                textFormat: Text.PlainText
            }
            Button {
                id: revertFile
                objectName: "reviewRevertFile"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.detail.revertible ?? false
                text: root.detail.fileButton ?? ""
                onClicked: root.model.revertShownFile()
            }
        }
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            spacing: 0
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
                Repeater {
                    model: root.detail.hunks ?? []
                    Column {
                        id: hunkBlock
                        required property var modelData
                        required property int index
                        Rectangle {
                            width: scroller.width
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
                                    textFormat: Text.PlainText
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
                                Rectangle {
                                    objectName: "reviewRow"
                                    width: Math.max(scroller.width, rowLine.implicitWidth + 8)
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
                                    sourceComponent: Column {
                                        width: scroller.width
                                        padding: 6
                                        spacing: 6
                                        TextBox {
                                            objectName: "reviewCommentInput"
                                            width: parent.width - 12
                                            wrapMode: TextEdit.Wrap
                                            placeholderText: root.model.text("DESKTOP_CHANGE_REVIEW.COMMENT_LABEL", {
                                                location: root.model.text("DESKTOP_CHANGE_REVIEW.LINE", { line: String(rowView.modelData.line) })
                                            })
                                            text: root.panel.commentText
                                            onTextChanged: root.panel.commentText = text
                                            Component.onCompleted: forceActiveFocus()
                                        }
                                        Row {
                                            anchors.right: parent.right
                                            anchors.rightMargin: 6
                                            spacing: 6
                                            Button {
                                                objectName: "reviewCancelComment"
                                                text: root.model.text("COMMON.CANCEL")
                                                onClicked: root.panel.commentLine = null
                                            }
                                            Button {
                                                objectName: "reviewAddComment"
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
        }
        Text {
            Layout.margins: 6
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            visible: (root.detail.hunks ?? []).length > 0
            font.pixelSize: 11
            color: Theme.secondaryText
            text: root.model.text("DESKTOP_CHANGE_REVIEW.COMMENT_HINT")
        }
    }
    }
}
