import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The running uploads, one row each: state, name, progress and status, and
// for a failed one Retry and Delete; a running one can be stopped.
Rectangle {
    id: list
    required property var files
    implicitHeight: rows.implicitHeight
    color: Theme.surface

    ColumnLayout {
        id: rows
        width: parent.width
        spacing: 0
        ColumnRepeater {
            spacing: 0
            model: list.files.uploads
            ColumnLayout {
                id: upload
                required property string uploadId
                required property string name
                required property real progress
                required property string state
                required property string statusText
                objectName: "uploadRow"
                Layout.fillWidth: true
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    spacing: 10
                    Icon {
                        name: upload.state === "done" ? "checkmark.circle.fill" : upload.state === "failed" ? "exclamationmark.circle.fill" : "arrow.up.circle"
                        color: upload.state === "done" ? "#2e9d4f" : upload.state === "failed" ? Theme.danger : Theme.accent
                        size: 16
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Label { text: upload.name; elide: Text.ElideMiddle; Layout.fillWidth: true; color: Theme.text }
                        ProgressBar {
                            Layout.fillWidth: true
                            visible: upload.state === "uploading" || upload.state === "processing"
                            indeterminate: upload.state === "processing"
                            from: 0
                            to: 1
                            value: upload.progress
                        }
                        Label {
                            objectName: "uploadStatus"
                            text: upload.statusText
                            color: upload.state === "failed" ? Theme.danger : Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 3
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Button {
                        objectName: "retryUpload"
                        visible: upload.state === "failed"
                        flat: true
                        text: list.files.text("COMMON.RETRY")
                        onClicked: list.files.retryUpload(upload.uploadId)
                    }
                    Button {
                        objectName: "discardUpload"
                        visible: upload.state === "failed" || upload.state === "uploading"
                        flat: true
                        text: list.files.text(upload.state === "failed" ? "COMMON.DELETE" : "COMMON.CANCEL")
                        onClicked: list.files.discardUpload(upload.uploadId)
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
            }
        }
    }
}
