import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The change review of one chat: the scope picker, refresh and revert-all
// over a summary; the selected file's diff beside the file list; the
// collected line comments; and the message bar with the undo. Everything
// shown and done is the model's (ChangesModel); the panel keeps only the
// open confirmation and the open comment editor.
Item {
    id: root
    required property var model
    // The diff row whose comment editor is open: {hunk, line}, or null.
    property var commentLine: null
    property string commentText: ""
    readonly property color green: "#248a3d"
    readonly property color red: "#d70015"

    implicitWidth: 720
    implicitHeight: 520

    function openComment(hunk, line) {
        root.commentLine = { hunk: hunk, line: line }
        root.commentText = ""
    }

    Keys.onPressed: (event) => {
        if (event.text === "j" || event.text === "k") event.accepted = root.model.moveSelection(event.text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !root.model.busy

        // Header: the controls and the summary.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 6
            // The controls: placed by anchors, which follow buttons that
            // come and go.
            Item {
                Layout.fillWidth: true
                implicitHeight: scopePicker.implicitHeight
                ComboBox {
                    id: scopePicker
                    objectName: "reviewScope"
                    anchors.left: parent.left
                    width: Math.min(implicitWidth, parent.width - actions.width - 4)
                    model: root.model.scopeOptions
                    textRole: "title"
                    valueRole: "key"
                    Accessible.name: root.model.text("DESKTOP_CHANGE_REVIEW.SCOPE")
                    implicitContentWidthPolicy: ComboBox.WidestText
                    currentIndex: {
                        const options = root.model.scopeOptions
                        for (let i = 0; i < options.length; ++i)
                            if (options[i].key === root.model.scopeKey) return i
                        return 0
                    }
                    onActivated: (index) => root.model.chooseScope(root.model.scopeOptions[index].key)
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    spacing: 6
                    ToolButton {
                        objectName: "reviewRefresh"
                        contentItem: Icon { name: "arrow.clockwise"; size: 16 }
                        ToolTip.visible: hovered
                        ToolTip.text: root.model.text("LOCAL_CHANGES.REFRESH")
                        onClicked: root.model.refresh()
                    }
                    Button {
                        objectName: "reviewRevertAll"
                        visible: root.model.revertibleCount > 0
                        text: root.model.text("DESKTOP_CHANGE_REVIEW.REVERT_ALL")
                        onClicked: confirmAll.open()
                    }
                }
            }
            Text {
                objectName: "reviewSummary"
                visible: root.model.hasResult
                textFormat: Text.StyledText
                color: Theme.text
                font.pixelSize: 13
                text: root.model.summary + " <font color=\"" + root.green + "\">+" + root.model.added
                      + "</font><font color=\"" + root.red + "\"> \u2212" + root.model.removed + "</font>"
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        // The review area.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "reviewLoading"
                anchors.centerIn: parent
                visible: root.model.loading && !root.model.hasResult
                running: visible
            }
            ReviewPlaceholder {
                objectName: "reviewEmpty"
                anchors.fill: parent
                visible: !(root.model.loading && !root.model.hasResult) && root.model.files.length === 0
                symbol: "plus.forwardslash.minus"
                title: root.model.text("DESKTOP_CHANGE_REVIEW.EMPTY")
            }
            // The detail beside the file list, the list 220 wide.
            Item {
                anchors.fill: parent
                visible: root.model.files.length > 0
                ChangeReviewDetail {
                    anchors.left: parent.left
                    anchors.right: divider.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    panel: root
                }
                Rectangle {
                    id: divider
                    anchors.right: fileList.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 1
                    color: Theme.separator
                }
                ChangeReviewFileList {
                    id: fileList
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 220
                    model: root.model
                }
            }
        }

        // The collected comments.
        Rectangle {
            objectName: "reviewFeedback"
            Layout.fillWidth: true
            visible: root.model.comments.length > 0
            implicitHeight: feedback.implicitHeight + 20
            color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
            ColumnLayout {
                id: feedback
                anchors.fill: parent
                anchors.margins: 10
                spacing: 4
                Text {
                    font.bold: true
                    font.pixelSize: 13
                    color: Theme.text
                    text: root.model.feedbackTitle
                }
                ColumnRepeater {
                    spacing: 4
                    model: root.model.comments
                    RowLayout {
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        Text {
                            objectName: "reviewComment"
                            Layout.fillWidth: true
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: Theme.text
                            text: modelData
                        }
                        ToolButton {
                            objectName: "reviewRemoveComment"
                            contentItem: Icon { name: "xmark"; size: 12 }
                            ToolTip.visible: hovered
                            ToolTip.text: root.model.text("DESKTOP_CHANGE_REVIEW.REMOVE_COMMENT")
                            onClicked: root.model.removeComment(index)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Button {
                        objectName: "reviewClearFeedback"
                        text: root.model.text("DESKTOP_CHANGE_REVIEW.CLEAR_FEEDBACK")
                        onClicked: root.model.clearComments()
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "reviewSendFeedback"
                        highlighted: true
                        text: root.model.text("DESKTOP_CHANGE_REVIEW.SEND_FEEDBACK")
                        onClicked: root.model.sendComments()
                    }
                }
            }
        }

        // The message bar.
        Rectangle {
            objectName: "reviewMessageBar"
            Layout.fillWidth: true
            visible: root.model.message.length > 0
            implicitHeight: bar.implicitHeight + 16
            color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.margins: 8
                Text {
                    objectName: "reviewMessage"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.text
                    text: root.model.message
                }
                Button {
                    objectName: "reviewUndo"
                    visible: root.model.canUndo
                    text: root.model.text("DESKTOP_CHANGE_REVIEW.UNDO")
                    onClicked: root.model.undoLastRevert()
                }
                ToolButton {
                    objectName: "reviewDismiss"
                    contentItem: Icon { name: "xmark"; size: 12 }
                    onClicked: root.model.dismissMessage()
                }
            }
        }
    }

    Dialog {
        id: confirmAll
        objectName: "reviewConfirmAll"
        anchors.centerIn: parent
        width: Math.min(420, root.width)
        modal: true
        title: root.model.text("DESKTOP_CHANGE_REVIEW.DIALOG_ALL_TITLE")
        standardButtons: Dialog.Cancel
        contentItem: ColumnLayout {
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.text
                text: root.model.text("DESKTOP_CHANGE_REVIEW.DIALOG_ALL_TEXT", { count: String(root.model.revertibleCount) })
            }
            Button {
                objectName: "reviewConfirmAllButton"
                Layout.alignment: Qt.AlignRight
                text: root.model.text("DESKTOP_CHANGE_REVIEW.DIALOG_ALL_CONFIRM")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: {
                    confirmAll.close()
                    root.model.revertAll()
                }
            }
        }
    }
}
